/*
 * Checks what a TIFF will need once decoded, worked out from the file before its pages are read.
 * The first test writes three pages, sums the bytes their bitmaps really take and expects the same
 * figure, then sets the budget exactly at it and one byte below. The others pit a tiny file
 * against an enormous decoded size and try a path of another type and a missing one.
 */
#include "tools/core/document_size.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_test_files.h"
#include "tests/tools/pages.h"

namespace pagimo::tools {
namespace {

using namespace test;
using formats::test::FileBuilder;

TEST(DocumentSize, TheDecodedPagesOfADocument) {
    pagimo::test::TempFolder folder;
    const std::string path = folder.file("pages.tif");
    writeDocument(path, {whitePage(), whitePage(300, 200, TIEPixelFormat::ie24RGB), whitePage(1701, 10)});
    app::PageList pages;
    app::LoadDocument(pages, path);
    std::uint64_t decoded = 0;
    for (int i = 0; i < pages.ImageCount(); ++i) decoded += pages.Bitmap(i).Pixels().size();
    EXPECT_EQ(decodedDocumentBytes(path), decoded);
    // Rows are padded to four bytes: 2480 bilevel pixels take 310 bytes and are stored in 312,
    // 1701 take 213 and are stored in 216.
    EXPECT_EQ(decoded, 312u * 3508 + 900 * 200 + 216 * 10);

    EXPECT_NO_THROW(checkDocumentFits(path, decoded));
    try {
        // The total is 1,276,656 bytes, so need and budget, one byte apart, both round up to 2 MB
        // in the message.
        checkDocumentFits(path, decoded - 1);
        ADD_FAILURE() << "a document over the budget was accepted";
    } catch (const Error& refused) {
        EXPECT_EQ(std::string(refused.what()),
                  "Cannot open file \"" + path +
                      "\". The document needs 2 MB of memory, more than the 2 MB it may take.");
    }
}

TEST(DocumentSize, ManyHugePagesInASmallFileAreRefusedBeforeDecoding) {
    // 1000 directories of 16384 x 16384 bilevel pages sharing one Group 4 strip of blank
    // rows (one bit per row): 150 kB of file, 33.5 GB of pages.
    FileBuilder file;
    const std::uint32_t strip = file.data(std::vector<std::uint8_t>(2048, 0xFF));
    std::uint32_t previous = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t at = file.directory(formats::test::PageEntries(16384, 16384, 1, strip, 2048, 4));
        if (i > 0) file.link(previous, at);
        previous = at;
    }
    pagimo::test::TempFolder folder;
    const std::string path = folder.file("huge.tif");
    formats::test::WriteBytes(path, file.bytes());
    EXPECT_EQ(decodedDocumentBytes(path), 1000ull * 2048 * 16384);
    // The pages come to 33,554,432,000 bytes, about twice this budget of 17,179,869,184.
    EXPECT_THROW(checkDocumentFits(path, std::uint64_t{16} << 30), Error);
}

TEST(DocumentSize, OtherFilesAndMissingFiles) {
    pagimo::test::TempFolder folder;
    // The test writes neither file: the .png name gives 0 without an error, the .tif name throws.
    EXPECT_EQ(decodedDocumentBytes(folder.file("photo.png")), 0u);
    EXPECT_THROW(decodedDocumentBytes(folder.file("missing.tif")), Error);
    EXPECT_GT(documentMemoryBudget(), 0u);
}

}  // namespace
}  // namespace pagimo::tools
