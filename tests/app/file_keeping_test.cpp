// Every way the program replaces a user's file keeps what the user had: the mode, the
// owner where it can, and the link the file was reached through. And a failed write
// says why, in the system's words.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "app/core/save_scan.h"
#include "app/core/settings.h"
#include "app/core/text_export.h"
#include "platform/error.h"
#include "tests/app/cli_run.h"
#include "tests/support/child_run.h"
#include "tests/support/folder_contents.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace pagimo::app {
namespace {

using formats::TIEBitmap;
using formats::TIOParamsVals;
using testing::ShellQuote;

// One page: a bilevel page, or a colour page of noise that no coder makes small.
PageList onePage(bool colour) {
    TIEBitmap bitmap;
    EXPECT_TRUE(bitmap.Allocate(colour ? 300 : 64, colour ? 300 : 48,
                                colour ? formats::TIEPixelFormat::ie24RGB : formats::TIEPixelFormat::ie1g));
    std::mt19937 random(7);
    // The colour page takes 300 x 300 x 3 = 270000 bytes, far above the 16384 byte limit that
    // FailedSaveScanGivesTheSystemsReason sets. The bilevel page repeats four rows of 0xF0 and
    // four of 0xFF, which codes into a small file.
    for (int y = 0; y < bitmap.Height(); ++y)
        for (std::size_t i = 0; i < bitmap.RowLength(); ++i)
            bitmap.Row(y)[i] = static_cast<std::uint8_t>(colour ? random() : (y % 8 < 4 ? 0xF0 : 0xFF));
    TIOParamsVals params;
    params.BitsPerSample = colour ? 8 : 1;
    params.SamplesPerPixel = colour ? 3 : 1;
    // 1 stores the samples uncompressed and 4 is Group 4, so the colour page keeps its full size
    // in a TIFF.
    params.TIFFCompression = colour ? 1 : 4;
    PageList pages;
    pages.InsertImage(std::move(bitmap), std::move(params));
    return pages;
}

// "Save Scan" of one page, as TIFF or as PDF.
void saveScan(const std::string& path, bool pdf, bool colour) {
    // Nothing is caught here: an Error from either save reaches the caller, and the size limit
    // test depends on that for its message.
    PageList pages = onePage(colour);
    if (pdf) {
        PreparePdfPage(pages, 0);
        SavePdfDocument(pages, path);
    } else {
        SaveTiffDocument(pages, path);
    }
}

// Each test has a folder of its own with a small input.tif in it, and the program's settings are
// redirected there too. The folder members are initialised in order of declaration, so m_temp must
// stay ahead of m_base, which takes its path.
class FileKeepingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be in place before a test calls SaveReg, so that the settings land below config in
        // the test's folder and not among those of the user running the tests.
        m_config.emplace("XDG_CONFIG_HOME", (m_base / "config").c_str());
        m_input = (m_base / "input.tif").string();
        PageList pages = onePage(false);
        SaveTiffDocument(pages, m_input);
    }
    void TearDown() override { m_config.reset(); }

    // The captured error output goes to m_base, outside the docs folder, because the test later
    // requires the saved file to be alone in its folder.
    void convert(const std::string& out) const {
        const CliResult r = RunCli(PAGIMO_CLI_PATH, "convert " + ShellQuote(m_input) + " " + ShellQuote(out),
                                   (m_base / "stderr.txt").string());
        EXPECT_EQ(r.status, 0) << r.err;
    }

    pagimo::test::TempFolder m_temp{"file-keeping"};
    fs::path m_base = m_temp.path();
    std::string m_input;
    std::optional<test::ScopedEnv> m_config;
};

TEST_F(FileKeepingTest, EverySaveKeepsModeOwnerAndLink) {
    struct Case {
        const char* name;
        std::string where;  // the name the save is given, below the test's folder
        std::function<void(const std::string&)> save;
    };
    // Each save is called with the path in its second field. The settings write ignores that
    // argument, as SaveReg finds its file through XDG_CONFIG_HOME, so the path listed here has to
    // match the one the program arrives at.
    const Case cases[] = {
        {"Save Scan as TIFF", "docs/scan.tif", [](const std::string& path) { saveScan(path, false, false); }},
        {"Save Scan as PDF", "docs/scan.pdf", [](const std::string& path) { saveScan(path, true, false); }},
        {"Save Text", "docs/notes.txt",
         [](const std::string& path) {
             SaveTextFile(path, {"a", "b"});
         }},
        {"Export Text", "docs/Document.rtf", [](const std::string& path) { ExportRtfFile(path, {"a"}); }},
        {"convert to TIFF", "docs/converted.tif", [this](const std::string& path) { convert(path); }},
        {"convert to PDF", "docs/converted.pdf", [this](const std::string& path) { convert(path); }},
        {"settings write", "config/Tarnvik/pagimo/settings.conf",
         [](const std::string&) { SaveReg("disableSel", "yes"); }},
    };
    const std::string old = "old=string:1\n";
    // Only root may give a file to another user. In an ordinary run the files keep the test user's
    // ids, and the owner checks then show just that these stay the same.
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (linked ? " through a link" : ""));
            const fs::path where = m_base / c.where;
            // Through a link, docs/scan.tif is a symbolic link to real/scan.tif; without one, both
            // names are the same file. Keeping the two in different folders shows in which of them
            // a save leaves something behind.
            const fs::path real = linked ? m_base / "real" / where.filename() : where;
            fs::create_directories(where.parent_path());
            fs::create_directories(real.parent_path());
            std::ofstream(real) << old;
            if (root) {
                ASSERT_EQ(::chown(real.c_str(), test::kNobody, test::kNobody), 0);
            }
            // 0600 is narrower than what a new file gets under a common umask such as 022, so a
            // save that recreates the file with default permissions is noticed.
            ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
            if (linked) fs::create_symlink(real, where);
            struct stat before {};
            ASSERT_EQ(::stat(real.c_str(), &before), 0);

            c.save(where.string());

            struct stat after {};
            ASSERT_EQ(::stat(real.c_str(), &after), 0);
            // The mask drops the file type and keeps the permission, set-id and sticky bits.
            EXPECT_EQ(after.st_mode & 07777, 0600u);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            const std::string now = test::FileContents(real);
            EXPECT_TRUE(!now.empty() && now != old) << now;
            if (linked) {
                // Renaming a new file onto the link's own name would turn it into a plain file and
                // leave the target with its old content. The link must survive and still point to
                // the same place.
                EXPECT_TRUE(fs::is_symlink(where));
                EXPECT_EQ(fs::read_symlink(where), real);
            }
            // A temporary file left beside the target, or beside the link, would appear as a
            // second name.
            EXPECT_EQ(test::FolderNames(where.parent_path()),
                      std::vector<std::string>{where.filename().string()});
            EXPECT_EQ(test::FolderNames(real.parent_path()),
                      std::vector<std::string>{real.filename().string()});
            // Clears the way for the next round, which expects a folder without other files. For a
            // link this removes the link first and then its target; without one, the second call
            // finds nothing, which fs::remove does not treat as an error.
            fs::remove(where);
            fs::remove(real);
        }
    }
}

TEST_F(FileKeepingTest, FailedSaveScanGivesTheSystemsReason) {
    for (const bool pdf : {false, true}) {
        SCOPED_TRACE(pdf ? "PDF" : "TIFF");
        const std::string path = (m_base / (pdf ? "scan.pdf" : "scan.tif")).string();
        std::ofstream(path) << "old";
        // A file size limit with its signal ignored: writes past it fail with EFBIG.
        const auto result = test::RunInChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The hard limit is lowered too, and an unprivileged process cannot raise it again.
            // The save therefore runs in a child, which leaves the test program and its later
            // tests unlimited.
            const rlimit limit{16384, 16384};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // The exception cannot cross from the child to the parent, so its text is returned as
            // the result. "no failure" can never equal the expected message, so a save that
            // succeeds fails the test.
            try {
                saveScan(path, pdf, true);
            } catch (const Error& e) {
                return std::string(e.what());
            }
            return std::string("no failure");
        });
        ASSERT_TRUE(result.exited) << result.signal;
        EXPECT_EQ(result.text, "Cannot create file \"" + path + "\". File too large");
        EXPECT_EQ(test::FileContents(path), "old");
    }
}

// pagimo-cli convert into each format, with a file size limit below what the file needs:
// the system's reason, and the old file left whole.
TEST_F(FileKeepingTest, FailedConvertGivesTheSystemsReason) {
    // A bilevel page of noise: no format stores it in a few kilobytes.
    TIEBitmap noise;
    // 600 x 600 pixels at one bit are 45000 bytes of noise, well over the 8 KB limit even before a
    // coder adds to them.
    ASSERT_TRUE(noise.Allocate(600, 600, formats::TIEPixelFormat::ie1g));
    std::mt19937 random(3);
    for (std::uint8_t& b : noise.Pixels()) b = static_cast<std::uint8_t>(random());
    TIOParamsVals params;
    params.BitsPerSample = params.SamplesPerPixel = 1;
    params.TIFFCompression = 4;
    PageList pages;
    pages.InsertImage(std::move(noise), std::move(params));
    const std::string input = (m_base / "noise.tif").string();
    SaveTiffDocument(pages, input);
    for (const char* name : {"out.tif", "out.pdf", "out.bmp"}) {
        SCOPED_TRACE(name);
        const std::string out = (m_base / name).string();
        // The old content has to be written before the limited run, as it is what must still be
        // there afterwards.
        std::ofstream(out) << "old";
        // The shell ignores SIGXFSZ for the program, so writes past 8 KB fail with EFBIG.
        const CliResult r = RunCli(
            "/bin/sh",
            "-c " + ShellQuote("trap '' XFSZ; ulimit -f 16; exec " + ShellQuote(PAGIMO_CLI_PATH) + " convert " +
                               ShellQuote(input) + " " + ShellQuote(out)),
            (m_base / "stderr.txt").string());
        // exec replaces the shell with the program, so this is the program's own status. A signal
        // that is ignored stays ignored across exec, which is why the write returns an error
        // instead of killing the process.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "pagimo-cli: Cannot create file \"" + out + "\". File too large\n");
        EXPECT_EQ(test::FileContents(out), "old");
    }
}

}  // namespace
}  // namespace pagimo::app
