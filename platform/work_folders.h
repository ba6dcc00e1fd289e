// The OCR engine's work folder below the temporary folder. The temporary folder may be
// shared by every user, and a temp cleaner may remove our folders while the program
// runs, so a work folder is held open by descriptor: it is checked through that
// descriptor, and every file in it is created, read and removed through it, so what
// was checked is what is used, whatever the path names meanwhile.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pagimo::platform {

// The base of the work folders: tempValue (the "TEMP" variable, may be null) with leading
// and trailing blanks removed; when that is empty, tmpdirValue ("TMPDIR"), else "/tmp".
// A relative value is made absolute against the current folder.
std::string tempBase(const char* tempValue, const char* tmpdirValue);

// folder resolved against the current folder when it is relative; an empty or absolute
// folder is returned as it is. The OCR run makes the work folder current, so a folder
// kept for the whole run is made absolute at start-up.
std::string absoluteFolder(const std::string& folder);

// True when nobody but root and owner can change folder or what it holds: every folder
// from "/" down to it belongs to root or owner and, unless sticky, neither group nor
// others can write it, and the folder itself no one else can write at all. Links in the
// path are resolved first.
bool trustedFolder(const std::string& folder, uid_t owner);

// An owned file descriptor, closed on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

private:
    int m_fd = -1;
};

// Where work folders may be made: the temporary base and the user's runtime folder
// ("XDG_RUNTIME_DIR", empty when unset or relative).
struct WorkFolderPlaces {
    std::string base;
    std::string runtimeDir;
};

// The places for the values of "TEMP", "TMPDIR" and "XDG_RUNTIME_DIR" (each may be null):
// base is tempBase(temp, tmpdir); a runtime folder that is not absolute is not used.
WorkFolderPlaces workFolderPlaces(const char* temp, const char* tmpdir, const char* runtimeDir);

// Whether folder (links resolved) is owned by owner, writable by neither group nor
// others, and below folders that only root, the owner or (sticky folders) nobody else can
// rename entries of: nobody else can add, replace or remove files in it.
bool isPrivateFolder(const std::string& folder, uid_t owner);

// What reading a work folder's file gave.
enum class ReadOutcome {
    Ok,
    Missing,     // no such file
    NotRegular,  // a link, FIFO, device or folder: refused without being opened for reading
    TooLarge,    // more bytes than the caller's bound
    Failed,      // another error; FileRead::error says which
};

struct FileRead {
    ReadOutcome outcome = ReadOutcome::Failed;
    std::vector<std::uint8_t> bytes;  // the whole file when Ok
    int error = 0;                    // errno when Missing or Failed
};

// Removes this owner's one-run work folders ("PGOCR-XXXXXX" in the folders that hold work
// folders) that no process holds any more: each one is opened without following links,
// checked to be the owner's private folder and removed only when its lock can be taken,
// all through descriptors. A folder in use by a running program is left. Returns how
// many were removed.
int removeStaleRunFolders(const WorkFolderPlaces& places, uid_t owner);

// An engine work folder private to its owner: a folder (not a link) owned by the
// owner that neither group nor others can write, below folders that only root, the
// owner or (sticky folders) nobody else can rename entries of.
class WorkFolder {
public:
    WorkFolder() = default;  // no folder
    ~WorkFolder();           // removes the folder when it was made for this use only
    WorkFolder(WorkFolder&& other) noexcept = default;
    WorkFolder& operator=(WorkFolder&& other) noexcept;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // The main program's folder: base + "/Tarnvik/PGOCR", locked (flock on its
    // "pagimo.lock") for this object's life. When base cannot be trusted, "Tarnvik"
    // there is not private, or it cannot be made, the per-user folder "Tarnvik-<uid>"
    // (in runtimeDir, else base, else "/tmp") takes its place and is reused while it
    // stays private. When "PGOCR" is locked by another process, a fresh "PGOCR-XXXXXX"
    // beside it is used and removed with this object. Invalid when nothing private
    // could be made.
    static WorkFolder forProgram(const WorkFolderPlaces& places, uid_t owner);
    // A fresh "PGOCR-XXXXXX" (mode 0700) in the same "Tarnvik" folder, for one run;
    // removed with this object, and locked while it lives so that removeStaleRunFolders
    // can tell it from one whose process is gone. (The second program's fresh folder of
    // forProgram is one of these too.)
    static WorkFolder forOneRun(const WorkFolderPlaces& places, uid_t owner);

    bool valid() const { return m_fd.valid(); }
    // True when this object holds the lock of the program's own "PGOCR": no other
    // instance was using it when this one started.
    bool holdsProgramLock() const { return m_lock.valid(); }
    // Full path of the work folder, no trailing "/"; empty when invalid.
    const std::string& path() const { return m_path; }
    // Full path of the "Tarnvik" folder the work folder is in.
    const std::string& parentPath() const { return m_parentPath; }
    int fd() const { return m_fd.get(); }

    // True when the held folder is still private to the owner, not removed, and still
    // the folder its path names.
    bool stillPrivate() const;
    // Keeps the folder when stillPrivate, else gives it up and makes a new one by the
    // same rules (the path may change). False when no private folder could be had, and
    // for a WorkFolder() that was never placed.
    bool reverify();
    // Makes the folder the process's current folder (by descriptor).
    bool makeCurrent() const;

    // Creates or truncates `name` in the folder (mode 0600, never through a link) and
    // writes bytes. Throws pagimo::Error "Cannot create file ..." on failure.
    void writeFile(const std::string& name, std::span<const std::uint8_t> bytes) const;
    // Reads the regular file `name` of the folder, at most maxBytes. It is opened without
    // blocking and never through a link, and anything but a regular file is refused.
    FileRead readRegularFile(const std::string& name, std::uint64_t maxBytes) const;
    // The same, throwing pagimo::Error "Cannot open file ..." on any outcome but Ok.
    std::vector<std::uint8_t> readFile(const std::string& name,
                                       std::uint64_t maxBytes = std::uint64_t{1} << 28) const;
    // Removes the file `name`; a missing file is no error.
    void removeFile(const std::string& name) const;
    // Makes the sub-folder `name` (mode 0700) when missing and checks it is private to
    // the owner; its full path, or empty when it is not (or this folder is invalid).
    std::string privateSubfolder(const std::string& name) const;

private:
    enum class Use { Program, OneRun };
    static WorkFolder make(Use use, const WorkFolderPlaces& places, uid_t owner);
    bool takeProgramFolder(const UniqueFd& parent);
    bool takeFreshFolder(const UniqueFd& parent, const char* prefix);
    void removeMadeFolder();

    Use m_use = Use::Program;
    WorkFolderPlaces m_places;
    uid_t m_owner = 0;
    std::string m_path;
    std::string m_parentPath;
    UniqueFd m_fd;
    UniqueFd m_lock;
    // The topmost folder made for this use only, removed at the end: its parent and name.
    UniqueFd m_madeParent;
    std::string m_madeName;
};

}  // namespace pagimo::platform
