// The OCR engine's work folders below the temporary folder, and the copy of the engine
// and its language data into them. The temporary folder may be shared by every user, so
// a folder is only used when it is private to the user (see isPrivateFolder).
#pragma once

#include <string>
#include <sys/types.h>

namespace pagimo::platform {

// The base of the work folders: tempValue (the "TEMP" variable, may be null) with leading
// and trailing blanks removed; when that is empty, tmpdirValue ("TMPDIR"), else "/tmp".
// A relative value is made absolute against the current folder.
std::string tempBase(const char* tempValue, const char* tmpdirValue);

// folder resolved against the current folder when it is relative; an empty or absolute
// folder is returned as it is. The OCR run makes the work folder current, so a folder
// kept for the whole run is made absolute at start-up.
std::string absoluteFolder(const std::string& folder);

// True when path names a folder itself (not a symbolic link to one), owned by owner,
// that neither its group nor others can write.
bool isPrivateFolder(const std::string& path, uid_t owner);

// The folders the engine runs in. All three are empty when no private folder could be
// made at all.
struct WorkFolders {
    std::string tarnvik;     // base + "/Tarnvik", or the private fallback folder
    std::string workFolder;  // tarnvik + "/PGOCR": the engine and its per-run files
    std::string tessdata;    // workFolder + "/tessdata": the language data
};

// Creates base + "/Tarnvik/PGOCR/tessdata" with mode 0700 where missing. When one of the
// three exists but is not private to owner, or cannot be made, a fresh folder made with
// mkdtemp (base + "/Tarnvik-XXXXXX", else in "/tmp") takes the place of "Tarnvik".
WorkFolders prepareWorkFolders(const std::string& base, uid_t owner);

// Copies file `from` to `to` keeping its mode and modification time, through a temporary
// file beside `to` renamed over it. A `to` of the same size and modification time is
// taken as already copied and left alone. Returns false (leaving `to` as it was) when
// `from` is not a regular file or the copy fails.
bool copyFileIfChanged(const std::string& from, const std::string& to);

// Copies engineFolder + "/tesseract" into folders.workFolder and every regular file of
// engineFolder + "/tessdata" whose name does not begin with "." into folders.tessdata.
// Sub-folders are not entered; every failure is passed over.
void copyEngine(const std::string& engineFolder, const WorkFolders& folders);

}  // namespace pagimo::platform
