// The page tools' PDF: a page of grey only thresholded to a fax image as the rule says, or
// kept 8-bit grey when the user asks to keep grey pages grey.
#include "tools/core/document_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/pages.h"

namespace pagimo::tools {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

TEST(DocumentWriter, PdfKeepsGreyPagesGreyWhenAsked) {
    const pagimo::test::TempFolder folder("pagimo-document-writer");
    const struct {
        app::GreyPages grey;
        const char* image;  // pdfimages -list: colour, components, bits, coding
    } cases[] = {
        {app::GreyPages::Bilevel, "gray 1 1 ccitt"},
        {app::GreyPages::Keep, "gray 1 8 jpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        TIEBitmap grey = test::whitePage(400, 300, TIEPixelFormat::ie8g);
        for (int y = 0; y < grey.Height(); ++y)
            for (int x = 0; x < grey.Width(); ++x) grey.Row(y)[x] = static_cast<std::uint8_t>(x / 2);
        PageDocument document = test::documentOf({grey});
        const std::string pdf = folder.file("out.pdf");
        writePdfDocument(document, pdf, c.grey);
        const auto list = testing::RunTool("pdfimages -list " + testing::ShellQuote(pdf) +
                                           " | awk 'NR==3 {print $6, $7, $8, $9}'");
        EXPECT_EQ(list.output, std::string(c.image) + "\n");
    }
}

}  // namespace
}  // namespace pagimo::tools
