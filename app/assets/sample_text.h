// The printed text of the sample document: three pages of plain prose, so that a first
// OCR run on the sample gives real words.
#pragma once

#include <array>

namespace pagimo::assets {

// One page of the sample: the heading and body that writeSample passes to renderTextPage. Both
// members point at string literals, so they stay valid for the whole run and nothing has to free
// them. They become QStrings at that call, which reads the bytes as UTF-8 up to the terminating
// zero.
struct SamplePage {
    // Drawn in bold 18-point type and wrapped between the margins. The body starts below the
    // height the heading really takes, so a heading that wraps onto a second line leaves less room
    // for the body.
    const char* heading;
    // The blank line is written as "\n\n". A single line break would also start a new line on the
    // page, so the text inside a paragraph has none and is left to wrap by itself.
    const char* body;  // paragraphs separated by blank lines
};

// Each entry becomes one page of the sample TIFF, in this order; text too long for a page is
// neither shrunk nor carried over to the next one. The literals of a paragraph are joined by the
// compiler with nothing in between, so each piece that continues must end in a space or two words
// run together. The count in the type must match the entries: a fourth page with the count left at
// 3 does not compile, while a count of 4 with three entries gives a last page with null pointers.
inline constexpr std::array<SamplePage, 3> kSamplePages{{
    {"A Short History of the Printed Page",
     "For most of recorded history, every copy of a book was made by hand. A scribe could "
     "spend months on a single volume, and a small library was worth a fortune. When movable "
     "type arrived in Europe in the middle of the fifteenth century, the cost of a page fell "
     "so quickly that within fifty years millions of printed books were in circulation.\n\n"
     "The early printers borrowed the look of the manuscripts they replaced. Their letters "
     "imitated the strokes of a broad pen, their pages kept wide margins for notes, and many "
     "left spaces for initials to be painted in by hand after the sheets came off the press. "
     "Only slowly did the printed page find a form of its own, with lighter roman letters, "
     "numbered pages, title pages and tables of contents.\n\n"
     "Paper itself changed as well. Rag paper, made from old linen and cotton, was strong "
     "and lasted for centuries. In the nineteenth century the demand for cheap paper led to "
     "pulp made from wood, which turned yellow and brittle within a few decades. Archives "
     "around the world still struggle to preserve the newspapers, letters and reports "
     "printed on it.\n\n"
     "Today a scanner and a few seconds of computing turn any page into a picture that can "
     "be stored, copied and sent anywhere. Recognising the letters on that picture makes the "
     "text searchable and lets it be edited again, closing a circle that began with the "
     "scribe and his pen."},
    {"Preparing Pages for Scanning",
     "Good results begin before the scanner lid is closed. Remove staples and paper clips, "
     "flatten folded corners and separate pages that stick together. A sheet fed at an angle "
     "produces slanted lines of text, which are harder to recognise than straight ones.\n\n"
     "Choose the resolution to suit the material. Three hundred dots per inch is enough for "
     "ordinary typed or printed text. Very small print, such as footnotes or the fine print "
     "of a contract, benefits from a higher resolution, while photographs often look best in "
     "colour at a moderate resolution.\n\n"
     "Black and white scanning keeps files small and text sharp. A page of text stored as a "
     "bilevel image with fax compression usually needs less than one tenth of the space of "
     "the same page in colour. Keep colour for pages where colour carries meaning: maps, "
     "charts, stamps and signatures in coloured ink.\n\n"
     "Dust and specks on the glass show up as small black dots on every page. Clean the "
     "glass with a soft cloth now and then. When old or dirty originals leave specks on the "
     "scanned pages anyway, a light clean-up before recognition removes most of them "
     "without harming the letters."},
    {"Keeping Documents in Order",
     "A scanned document is only useful when it can be found again. Give each file a name "
     "that says what it holds and when it was written, for example the sender, the subject "
     "and the date. A name such as insurance renewal March is easier to find than a number "
     "chosen by a machine.\n\n"
     "Keep related pages together in one file. A letter of four pages belongs in one "
     "document of four pages, in the order in which it is read. Blank pages, such as the "
     "empty backs of single sided sheets, can be removed before the document is saved.\n\n"
     "Store the recognised text beside the images. The picture of a page shows exactly what "
     "was on the paper, while the text allows searching and quoting. Together they make a "
     "record that is both faithful and convenient.\n\n"
     "Finally, keep more than one copy. Files on a single disk can be lost in a moment, "
     "while a second copy on another disk or in another building protects years of work. "
     "Check now and then that the copies can still be opened."},
}};

}  // namespace pagimo::assets
