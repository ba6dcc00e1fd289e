// LoadImageFile: the reader chosen by extension (any case), the TIFF page by ImageIndex,
// unclaimed extensions, and the "Cannot open file" failures, on files ImageMagick and
// OpenJPEG's tools make.
#include "app/core/document_io.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_oracle.h"

namespace pagimo::app {
namespace {

namespace oracle = formats::oracle;
using formats::TIEBitmap;
using formats::TIOParamsVals;

// GoogleTest builds a new fixture for each test, so m_temp starts out empty and file names can be
// reused between tests.
class ImageLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running at all, so even MissingAndEmptyFiles,
        // which calls neither tool, is skipped when one is absent.
        if (!oracle::toolAvailable(oracle::kConvert) || !oracle::toolAvailable("/usr/bin/opj_compress")) {
            GTEST_SKIP() << "ImageMagick or OpenJPEG's tools are not installed";
        }
    }
    // Writes a 23x17 pattern as name with the tool's coder (empty: from the extension).
    std::string make(const std::string& name, const std::string& coder) {
        const std::string path = m_temp.file(name);
        const std::string source = " -seed 2 -size 23x17 plasma: -depth 8 ";
        // Here "j2k" is a marker and not an ImageMagick prefix: the pattern goes through a PPM to
        // opj_compress. The output gets the fixed name x.j2k and its bytes are then copied to
        // path, so an extension such as .J2C has no influence on the coding.
        if (coder == "j2k") {
            const std::string ppm = m_temp.file("source.ppm");
            EXPECT_TRUE(oracle::run(std::string(oracle::kConvert) + source + ppm));
            EXPECT_TRUE(oracle::run("/usr/bin/opj_compress -n 3 -i " + ppm + " -o " + m_temp.file("x.j2k")));
            oracle::writeBytes(path, oracle::readBytes(m_temp.file("x.j2k")));
        } else {
            // ImageMagick lets a prefix such as "TIFF:" override the extension, which is how c.fax
            // comes to hold TIFF data.
            EXPECT_TRUE(oracle::run(std::string(oracle::kConvert) + source + coder + path));
        }
        return path;
    }
    // The failure text of loading path, or "" when it loaded.
    static std::string failure(const std::string& path, TIEBitmap& bitmap, TIOParamsVals& params) {
        // The return value is dropped, so a load that returns false also yields "". An exception
        // of another type than Error leaves this function and fails the test.
        try {
            LoadImageFile(path, bitmap, params);
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }
    pagimo::test::TempFolder m_temp;
};

struct Extension {
    const char* name;
    const char* coder;
};

// Every pattern of the Open dialog's filter that has a reader, some in capitals.
const Extension kExtensions[] = {
    {"a.tif", "TIFF:"},  {"b.TIFF", "TIFF:"}, {"c.fax", "TIFF:"}, {"d.g3n", "TIFF:"}, {"e.g3f", "TIFF:"},
    {"f.jpg", "JPEG:"},  {"g.JPEG", "JPEG:"}, {"h.jpe", "JPEG:"}, {"i.pcx", "PCX:"},  {"j.Bmp", "BMP3:"},
    {"k.dib", "BMP3:"},  {"l.rle", "BMP3:"},  {"m.ico", "ICO:"},  {"n.cur", "ICO:"},  {"o.png", "PNG:"},
    {"p.tga", "TGA:"},   {"q.targa", "TGA:"}, {"r.vda", "TGA:"},  {"s.icb", "TGA:"},  {"t.VST", "TGA:"},
    {"u.pix", "PPM:"},   {"v.pxm", "PPM:"},   {"w.ppm", "PPM:"},  {"x.pgm", "PGM:"},  {"y.PBM", "PBM:"},
    {"z.wbmp", "WBMP:"}, {"a.j2k", "j2k"},    {"b.jpc", "j2k"},   {"c.J2C", "j2k"},
};

TEST_F(ImageLoad, EveryFilterExtensionHasAReader) {
    for (const auto& e : kExtensions) {
        SCOPED_TRACE(e.name);
        const std::string path = make(e.name, e.coder);
        TIEBitmap bitmap;
        TIOParamsVals params;
        // Nothing below means much for a file that did not load, so the first such extension ends
        // the whole test, with its name in the trace.
        ASSERT_TRUE(LoadImageFile(path, bitmap, params));
        EXPECT_EQ(bitmap.Width(), 23);
        EXPECT_EQ(bitmap.Height(), 17);
        EXPECT_EQ(params.Width, 23);
        EXPECT_EQ(params.Height, 17);
        EXPECT_EQ(params.FileName, path);
        // A resolution above zero is expected even from formats that store none, such as PPM, so
        // callers can divide by it.
        EXPECT_GT(params.DpiX, 0);
        EXPECT_GT(params.DpiY, 0);
    }
}

TEST_F(ImageLoad, TiffReadsThePageOfImageIndex) {
    const std::string path = m_temp.file("two.tif");
    // One command with two images writes a two-page TIFF: page 0 is 5x4 and page 1 is 9x7, so the
    // width alone tells which page was read.
    ASSERT_TRUE(oracle::run(std::string(oracle::kConvert) + " -size 5x4 xc:red -size 9x7 xc:blue " + path));
    TIEBitmap bitmap;
    TIOParamsVals params;
    // The index counts from zero and has to be set before the load, because params carries it in
    // as well as out.
    params.ImageIndex = 1;
    ASSERT_TRUE(LoadImageFile(path, bitmap, params));
    EXPECT_EQ(bitmap.Width(), 9);
    EXPECT_EQ(params.ImageIndex, 1);
}

TEST_F(ImageLoad, UnclaimedExtensionsLoadNothingAndRaiseNothing) {
    // The GIF exists while the other three paths name no file. That they raise nothing either
    // shows that the extension is judged before the file is opened.
    const std::string gif = make("a.gif", "GIF:");
    for (const std::string& path :
         {gif, m_temp.file("missing.txt"), m_temp.file("no_extension"), m_temp.file("trailing.")}) {
        SCOPED_TRACE(path);
        TIEBitmap bitmap;
        // Starting from a filled bitmap and an odd DpiX makes a reset visible; with default
        // objects, clearing them would look the same as leaving them alone.
        ASSERT_TRUE(bitmap.Allocate(2, 2, formats::TIEPixelFormat::ie8g));
        const TIEBitmap before = bitmap;
        TIOParamsVals params;
        params.DpiX = 77;
        EXPECT_FALSE(LoadImageFile(path, bitmap, params));
        EXPECT_EQ(bitmap, before);
        EXPECT_EQ(params.DpiX, 77);
    }
}

TEST_F(ImageLoad, FailuresNameThePathAndAReason) {
    struct Case {
        const char* name;
        const char* coder;
        std::size_t keep;
        const char* reason;
    };
    // keep: bytes of the tool's file kept (0 = none, the file is then garbage text).
    const Case cases[] = {
        {"cut.bmp", "BMP3:", 200, "The BMP data is truncated."},
        {"cut.png", "PNG:", 100, "The PNG data is truncated."},
        {"cut.jpg", "JPEG:", 300, "The JPEG data is truncated."},
        {"cut.pcx", "PCX:", 300, "The PCX data is truncated."},
        {"cut.tga", "TGA:", 300, "The Targa data is truncated."},
        {"cut.ppm", "PPM:", 300, "The portable pixmap data is truncated."},
        {"cut.wbmp", "WBMP:", 20, "The wireless bitmap data is truncated."},
        {"cut.ico", "ICO:", 300, "The icon data is truncated."},
        {"cut.j2k", "j2k", 300, "The JPEG 2000 data is truncated."},
        {"bad.bmp", nullptr, 0, "Not a valid BMP file."},
        {"bad.png", nullptr, 0, "Not a valid PNG file."},
        {"bad.jpeg", nullptr, 0, "Not a valid JPEG file."},
        {"bad.pcx", nullptr, 0, "Not a valid PCX file."},
        {"bad.pgm", nullptr, 0, "Not a valid portable grey map file."},
        {"bad.cur", nullptr, 0, "Not a valid cursor file."},
        {"bad.jpc", nullptr, 0, "Not a valid JPEG 2000 file."},
        {"bad.tif", nullptr, 0, ""},
        {"picture.wmf", nullptr, 0, "Windows and enhanced metafiles are not supported."},
        {"picture.EMF", nullptr, 0, "Windows and enhanced metafiles are not supported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = m_temp.file(c.name);
        if (c.coder != nullptr) {
            auto bytes = oracle::readBytes(make(c.name, c.coder));
            // Without this check, resize would lengthen a file shorter than keep with zero bytes
            // instead of cutting it, and the case would test something else.
            ASSERT_GT(bytes.size(), c.keep);
            bytes.resize(c.keep);
            oracle::writeBytes(path, bytes);
        } else {
            // The metafile cases get this text too. They still expect "not supported" and not a
            // complaint about the content, so the extension decides there.
            oracle::writeBytes(path,
                               {'t', 'h', 'i', 's', ' ', 'i', 's', ' ', 'n', 'o', 't', ' ', 'a', 'n', ' ',
                                'i', 'm', 'a', 'g', 'e', '.', '.', '.', '.', '.', '.', '.', '.', '.', '.'});
        }
        TIEBitmap bitmap;
        TIOParamsVals params;
        const std::string text = failure(path, bitmap, params);
        // Calling rfind with position 0 can match at the start only, so 0 means that the text
        // begins with this prefix.
        EXPECT_EQ(text.rfind("Cannot open file \"" + path + "\". ", 0), 0u) << text;
        // An empty reason, as for bad.tif, leaves just the prefix checked; otherwise the whole
        // text has to match.
        EXPECT_TRUE(*c.reason == '\0' || text == cannotOpenText(path, c.reason)) << text;
        EXPECT_TRUE(bitmap.Empty());
    }
}

TEST_F(ImageLoad, MissingAndEmptyFiles) {
    TIEBitmap bitmap;
    TIOParamsVals params;
    const std::string missing = m_temp.file("missing.png");
    // The reason is the system's own wording for a file that does not exist, so the path and that
    // wording make up the full text.
    EXPECT_EQ(failure(missing, bitmap, params), cannotOpenText(missing, "No such file or directory"));
    const std::string empty = m_temp.file("empty.pcx");
    // Zero bytes give a reason of their own, which names no format, unlike the truncated or
    // invalid PCX cases above.
    oracle::writeBytes(empty, {});
    EXPECT_EQ(failure(empty, bitmap, params), cannotOpenText(empty, "The file is empty."));
}

}  // namespace
}  // namespace pagimo::app
