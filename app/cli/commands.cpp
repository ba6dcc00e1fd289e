/*
 * Picks a command from the table by the first argument, runs it and turns its return or exception
 * into an exit status and a message. info prints page headers, while convert streams pages from a
 * reader through per-page preparation into a TIFF or PDF writer, or writes a single page as BMP.
 * Option rows fill a ConvertOptions first; rules that depend on the output format are checked
 * later, once the extension is known. The help is built from the same tables as the parsing, so a
 * new option row shows up in both.
 */
#include "app/cli/commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <exception>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/cli/messages.h"
#include "app/cli/ocr_command.h"
#include "app/cli/pdf_info.h"
#include "app/cli/program_info.h"
#include "app/cli/scan_command.h"
#include "app/cli/standard_streams.h"
#include "app/core/document_io.h"
#include "app/core/file_kind.h"
#include "app/core/page_feed.h"
#include "app/core/page_list.h"
#include "app/core/pdf_load.h"
#include "app/core/save_scan.h"
#include "app/core/searchable_pdf.h"
#include "ocr/bmp_writer.h"
#include "ocr/skew.h"
#include "platform/error.h"

namespace pagimo::app::cli {

namespace {

// Compression names of the command line with their TIFFCompression and PDFCompression
// values (-1: not available for that format).
struct CompressionName {
    std::string_view name;
    int tiff;
    int pdf;
};

// The numbers differ between the two formats: g4 is 4 for TIFF but 2 for PDF, where 4 is jpeg.
// Take the column that belongs to the output.
constexpr std::array<CompressionName, 9> kCompressions{{
    {"none", 0, 0},
    {"mh", 1, -1},
    {"g3", 2, -1},
    {"g3-2d", 3, 3},
    {"g4", 4, 2},
    {"lzw", 5, 5},
    {"packbits", 8, 1},
    {"deflate", 9, -1},
    {"jpeg", 7, 4},
}};

// The position in the list is the enum value, so the names must stay in the order of
// TIEPixelFormat. A value past the end, or a negative one, which the cast makes huge, gives
// "unknown".
std::string_view PixelFormatName(formats::TIEPixelFormat format) {
    static constexpr std::array<std::string_view, 11> kNames = {"none",    "ie1g",     "ie8p",   "ie8g",
                                                                "ie16g",   "ie24RGB",  "ie32f",  "ieCMYK",
                                                                "ieRGB48", "ieCIELab", "ie32RGB"};
    const auto i = static_cast<std::size_t>(format);
    return i < kNames.size() ? kNames[i] : "unknown";
}

// Goes from a number back to a name. 6 and 10 are answered ahead of the table, which has no rows
// for them: convert cannot be asked for ojpeg, and 10 is a second number for deflate beside 9. A
// value found nowhere prints as "none", the same as 0.
std::string_view TiffCompressionName(int value) {
    if (value == 6) return "ojpeg";
    if (value == 10) return "deflate";
    for (const auto& c : kCompressions) {
        if (c.tiff == value) return c.name;
    }
    return "none";
}

const CompressionName& FindCompression(std::string_view name) {
    for (const auto& c : kCompressions) {
        if (c.name == name) return c;
    }
    throw UsageError(Tr("unknown compression \"%1\"", {name}));
}

int ParsePageNumber(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // All three tests are needed: ec catches text without digits or a number too large for int,
    // end catches trailing characters as in "3x", and the last refuses "0" and "-2", which parse
    // without error.
    if (ec != std::errc{} || end != text.data() + text.size() || value < 1) {
        throw UsageError(Tr("--page needs a page number from 1, not \"%1\"", {text}));
    }
    return value;
}

// One line of info: page number, size, pixel format, compression, resolution.
void PrintPageInfo(std::ostream& out, int index, const formats::TIOParamsVals& p, int width, int height,
                   formats::TIEPixelFormat format) {
    out << index + 1 << ' ' << width << ' ' << height << ' ' << PixelFormatName(format) << ' '
        << TiffCompressionName(p.TIFFCompression) << ' ' << p.DpiX << ' ' << p.DpiY << '\n';
}

// info takes no options but --help.
struct InfoOptions {};
constexpr std::array<Option<InfoOptions>, 0> kInfoOptions{};

// Every page is described from its headers alone; no pixel is decoded.
int PrintInfo(const std::string& path, std::ostream& out) {
    if (IsPdfName(path)) {
        PrintPdfInfo(path, out);
        return 0;
    }
    if (IsTiffFamily(path)) {
        const TiffDocument document(path);
        if (document.PageCount() == 0) throw Error(cannotOpenText(path, "No image could be read from it."));
        for (int i = 0; i < document.PageCount(); ++i) {
            formats::TIOParamsVals p;
            formats::TIEPixelFormat format{};
            document.ReadParams(i, p, format);
            // Lines of earlier pages are already in out when a later page fails here, so a file
            // with an unsupported third page gives two lines and then status 1.
            if (format == formats::TIEPixelFormat::None) {
                throw Error(cannotOpenText(path, "The page format is not supported."));
            }
            PrintPageInfo(out, i, p, p.Width, p.Height, format);
        }
        return 0;
    }
    formats::TIOParamsVals p;
    formats::TIEPixelFormat format{};
    if (!LoadImageInfo(path, p, format)) throw Error(cannotOpenText(path, "No image could be read from it."));
    PrintPageInfo(out, 0, p, p.Width, p.Height, format);
    return 0;
}

int RunInfo(const std::vector<std::string>& args, std::ostream& out) {
    InfoOptions none;
    const std::vector<std::string> files = ParseOptions(kInfoOptions, args, none);
    if (files.size() != 1) throw UsageError(Tr("info takes one file"));
    // Nothing is started meanwhile, and a closed standard output must not leave a copy.
    const BrokenPipeIgnored noSignal;
    // The flush happens inside the call, while noSignal and the input path are still in force.
    // With standard output closed, the write then fails in the stream instead of ending the
    // process, and RunCommandLine finds the failed stream and reports it.
    return WithInputFile(files[0], [&out](const std::string& path) {
        const int status = PrintInfo(path, out);
        out.flush();
        return status;
    });
}

struct ConvertOptions {
    std::string input;
    std::string output;
    // Kept as a name, because its number depends on the output format. Without one, the coding is
    // left to the page and its preparation.
    std::optional<std::string> compression;
    bool scanned = false;
    GreyPages grey = GreyPages::Bilevel;
    bool deskew = false;
    // Optional rather than defaulting to 1, so that an explicit --page 1 can still be refused for
    // TIFF and PDF output.
    std::optional<int> page;
};

// One row an option; the count follows the rows.
constexpr auto kConvertOptions = std::to_array<Option<ConvertOptions>>({
    {{"--compression", "C", N_("one coding for every page (TIFF and PDF output)")},
     [](ConvertOptions& o, const std::string& value) {
         // Called for its exception alone: a wrong name fails here, before the input is opened,
         // and later lookups of the same name succeed.
         FindCompression(value);
         o.compression = value;
     }},
    {{"--scanned", "", N_("TIFF output stored as a scan is")},
     [](ConvertOptions& o, const std::string&) { o.scanned = true; }},
    {{"--page", "N", N_("the page a BMP output gets, from 1 (default 1)")},
     [](ConvertOptions& o, const std::string& value) { o.page = ParsePageNumber(value); }},
    {{"--deskew", "", N_("turn each page so that its text lines are level")},
     [](ConvertOptions& o, const std::string&) { o.deskew = true; }},
    {{"--keep-grey", "", N_("with --scanned, grey pages stay 8-bit grey")},
     [](ConvertOptions& o, const std::string&) { o.grey = GreyPages::Keep; }},
});

ConvertOptions ParseConvert(const std::vector<std::string>& args) {
    ConvertOptions o;
    const std::vector<std::string> files = ParseOptions(kConvertOptions, args, o);
    if (files.size() != 2) throw UsageError(Tr("convert takes an input and an output file"));
    if (o.grey == GreyPages::Keep && !o.scanned) throw UsageError(Tr("--keep-grey applies with --scanned"));
    o.input = files[0];
    o.output = files[1];
    return o;
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    // The size test keeps the subtraction from wrapping round for a name shorter than the suffix.
    // The comparison is case-sensitive: "OUT.TIF" does not end in ".tif".
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What convert does to each page it writes before the format's own preparation.
void PreparePage(Page& page, const ConvertOptions& o) {
    if (o.deskew) ocr::straightenPage(page.bitmap);
}

// The pages are read, prepared and written one after the other, so a long document is
// never held whole.
void WriteTiff(DocumentPages& document, const ConvertOptions& o) {
    // Looked up once for the whole document but applied last on each page, so it overrides the
    // coding that PrepareScannedTiffPage picks: --scanned with --compression lzw writes a
    // thresholded page with 5 in place of Group 4.
    std::optional<std::uint8_t> code;
    if (o.compression) code = static_cast<std::uint8_t>(FindCompression(*o.compression).tiff);
    ReadingFeed pages(document, [&](int, Page& page) {
        PreparePage(page, o);
        if (o.scanned) PrepareScannedTiffPage(page, o.grey);
        if (code) page.params.TIFFCompression = *code;
    });
    SaveTiffPages(pages.feed(), o.output);
}

// Whether the PDF pages may be read as their stored fax strips only: nothing turns the
// pixels, and the coding asked for, if any, takes a stored strip as it stands (Group 4,
// Group 3 2-D, or JPEG, which a bilevel page stores as Group 3 2-D).
FeedRead PdfFeedRead(const ConvertOptions& o, std::optional<std::uint8_t> pdfValue) {
    // No requested coding counts as a strip coding too. With g4 the value is 2 and the stored data
    // may be used; with lzw it is 5 and the page is read as pixels, as it is with --deskew.
    const bool strip = !pdfValue || *pdfValue == 2 || *pdfValue == 3 || *pdfValue == 4;
    return !o.deskew && strip ? FeedRead::StoredFaxForPdf : FeedRead::Pixels;
}

void WritePdf(DocumentPages& document, const ConvertOptions& o) {
    if (o.scanned) throw UsageError(Tr("--scanned applies to TIFF output"));
    std::optional<std::uint8_t> pdfValue;
    if (o.compression) {
        // mh, g3 and deflate have -1 here. The test must come before the cast, which would turn -1
        // into 255.
        const int value = FindCompression(*o.compression).pdf;
        if (value < 0) throw UsageError(Tr("PDF pages cannot use %1", {*o.compression}));
        pdfValue = static_cast<std::uint8_t>(value);
    }
    ReadingFeed pages(
        document,
        [&](int, Page& page) {
            // The order matters: the page is turned first, then PreparePdfPage makes it ready and
            // picks its coding, and a requested coding replaces that choice last.
            PreparePage(page, o);
            PreparePdfPage(page);
            if (pdfValue) page.params.PDFCompression = *pdfValue;
        },
        PdfFeedRead(o, pdfValue));
    SavePdfPages(pages.feed(), o.output);
}

void WriteBmp(DocumentPages& document, const ConvertOptions& o) {
    if (o.compression || o.scanned) throw UsageError(Tr("BMP output takes no --compression or --scanned"));
    // ParsePageNumber lets nothing below 1 through, so index is at least 0 and just the upper end
    // needs a test. --page 4 on a three-page file gives index 3, and the error names page 4.
    const int index = o.page.value_or(1) - 1;
    if (index >= document.PageCount()) {
        throw Error(
            cannotOpenText(o.input, Tr("The file has no page %1 (it has %2).",
                                       {std::to_string(index + 1), std::to_string(document.PageCount())})));
    }
    Page page = document.Read(index);
    PreparePage(page, o);
    page.params.BitsPerSample = 1;
    page.params.SamplesPerPixel = 1;
    const formats::Status status = ocr::SaveBmpFile(o.output, page.bitmap, page.params);
    if (status != formats::Status::Ok) {
        throw Error(cannotCreateText(o.output, std::string(formats::statusText(status)) + '.'));
    }
}

// The extension and --page are judged before the input is opened. The option checks of WritePdf
// and WriteBmp come later, so an input without pages is reported ahead of them. The stream is
// unnamed because a conversion prints nothing on success.
int RunConvert(const std::vector<std::string>& args, std::ostream&) {
    const ConvertOptions o = ParseConvert(args);
    const bool tiff = EndsWith(o.output, ".tif") || EndsWith(o.output, ".tiff");
    const bool pdf = EndsWith(o.output, ".pdf");
    const bool bmp = EndsWith(o.output, ".bmp");
    if (!tiff && !pdf && !bmp) {
        throw UsageError(Tr("the output file must end in .tif, .tiff, .pdf or .bmp: %1", {o.output}));
    }
    if (o.page && !bmp) throw UsageError(Tr("--page applies to BMP output"));
    DocumentPages document(o.input);
    if (document.PageCount() == 0) {
        throw Error(cannotOpenText(o.input, "No image could be read from it."));
    }
    if (tiff) {
        WriteTiff(document, o);
    } else if (pdf) {
        WritePdf(document, o);
    } else {
        WriteBmp(document, o);
    }
    return 0;
}

// Each row pairs the help text with a function that lists the option rows and one that runs the
// command. The count is written out and must match: if it were larger than the number of rows, the
// remaining entries would hold null function pointers.
constexpr std::array<Command, 4> kCommands{{
    {"info", "FILE",
     N_("Prints one line per page: page number (from 1), width, height, pixel format,\n"
        "the TIFF compression the page was read with (none for other formats), DpiX, DpiY.\n"
        "For a PDF file the coding is that of the page's one image (g4, jpeg, deflate...)\n"
        "or \"rendered\", and each line goes on with the page box in points (WxH) and\n"
        "\"text\" or \"no-text\": whether the page shows text already."),
     [] { return Rows(kInfoOptions); }, RunInfo},
    {"convert", "IN OUT [--compression C] [--scanned [--keep-grey]] [--page N] [--deskew]",
     N_("Reads every page of IN and writes OUT, by its extension (with --deskew each page\n"
        "turned by up to 10 degrees is first turned so that its text lines are level):\n"
        "  .tif, .tiff  every page with the parameters it was read with; --compression C\n"
        "               sets one coding for every page; --scanned stores grey-only pages\n"
        "               thresholded at 128 as Group 4 and colour pages as LZW; with\n"
        "               --keep-grey grey pages as 8-bit grey, LZW with predictor\n"
        "  .pdf         grey-only pages thresholded at 128 as Group 4, colour pages as\n"
        "               JPEG quality 80, each page box the page's size at its resolution\n"
        "               (a third of its pixels in points without one); --compression C\n"
        "               overrides the coding (none, packbits, g4, g3-2d, lzw, jpeg)\n"
        "  .bmp         page N (--page, default 1) as a 1-bit BMP, the OCR engine input\n"
        "C is one of none, mh, g3, g3-2d, g4, lzw, packbits, deflate, jpeg.\n"
        "A PDF page that is one image is read as that image; a Group 4 or JPEG one is\n"
        "written with its data as it is (without --compression or --deskew); other PDF\n"
        "pages are rendered at 300 dpi or their largest image's resolution."),
     [] { return Rows(kConvertOptions); }, RunConvert},
    kOcrCommand,
    kScanCommand,
}};

const Command* FindCommand(std::string_view name) {
    for (const auto& c : Commands()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

}  // namespace

std::span<const Command> Commands() { return kCommands; }

namespace {

// A command's synopsis, what it does and its options, each line started with indent.
std::string CommandBlock(const Command& c, std::string_view indent, bool withHelp) {
    std::string block;
    std::istringstream lines{Tr(c.description)};
    // The description is translated whole and then split, so a translation may have a different
    // number of lines and each still gets the indent and a line end.
    for (std::string line; std::getline(lines, line);) block += std::string(indent) + line + '\n';
    std::vector<const OptionRow*> rows = c.options();
    // info has no rows, so the full help stops at its description instead of printing an
    // "Options:" heading with nothing below it.
    if (rows.empty() && !withHelp) return block;
    block += '\n' + std::string(indent) + Tr("Options:") + '\n';
    // The text ends in a line end, with --help's line last. To drop that line, the search for a
    // line end starts at size - 2, just before the final one: in "a\nb\n" (4 characters) it finds
    // index 1, and erasing from 2 leaves "a\n".
    std::string options = OptionsHelp(rows, std::string(indent) + "  ");
    // The last line is --help's, which the whole help says once for every command.
    if (!withHelp) options.erase(options.rfind('\n', options.size() - 2) + 1);
    return block + options;
}

}  // namespace

std::string HelpText() {
    std::ostringstream help;
    help << Tr("Usage: pagimo-cli COMMAND ARGUMENTS...\n"
               "       pagimo-cli COMMAND --help\n"
               "       pagimo-cli --help | --version\n\n"
               "Commands:\n");
    for (const auto& c : Commands()) {
        help << "\n  pagimo-cli " << c.name << ' ' << c.synopsis << '\n' << CommandBlock(c, "    ", false);
    }
    help << '\n'
         << Tr("\"--\" ends the options. \"-\" as the FILE of info or the IN of ocr is standard\n"
               "input, as the OUT of ocr --text standard output; a file named \"-\" is \"./-\".\n")
         << '\n'
         << Tr("Exit status: 0 on success, 1 when a file cannot be read or written or the OCR\n"
               "engine fails, 2 for a wrong command line, 3 when a scan ended early and only\n"
               "the pages before were written, or when ocr --pdf or --text wrote its file but\n"
               "the engine failed on some pages, 130 or 143 when SIGINT or SIGTERM stopped ocr.\n"
               "Failures are reported as one line on standard error.\n");
    return help.str();
}

std::string CommandHelp(const Command& command) {
    return Tr("Usage:") + " pagimo-cli " + std::string(command.name) + ' ' + std::string(command.synopsis) +
           "\n\n" + CommandBlock(command, "", true);
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "pagimo-cli: " << Tr("no command given (see pagimo-cli --help)") << '\n';
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        // "help convert" and "--help convert" show that one command; a name not in the table falls
        // back to the full help, still with status 0.
        const Command* asked = args.size() > 1 ? FindCommand(args[1]) : nullptr;
        out << (asked != nullptr ? CommandHelp(*asked) : HelpText());
        return 0;
    }
    if (args[0] == "--version") {
        out << VersionText("pagimo-cli");
        return 0;
    }
    const Command* command = FindCommand(args[0]);
    if (command == nullptr) {
        err << "pagimo-cli: " << Tr("unknown command \"%1\" (see pagimo-cli --help)", {args[0]}) << '\n';
        return 2;
    }
    try {
        const int status = command->run({args.begin() + 1, args.end()}, out);
        // A full disk or a closed pipe behind standard output is a failure, not a success.
        if (!out.flush()) throw Error(Tr("Standard output could not be written."));
        return status;
    } catch (const HelpRequested&) {
        // ParseOptions is not told which command it serves, so the help is printed here, where the
        // row is at hand.
        out << CommandHelp(*command);
        return 0;
    } catch (const UsageError& e) {
        err << "pagimo-cli " << command->name << ": " << e.what() << ' ' << Tr("(see pagimo-cli --help)")
            << '\n';
        return 2;
    } catch (const std::exception& e) {
        // Failure texts such as those of cannotOpenText above are put together with English
        // reasons, so they are translated here. A text that Tr has already translated normally has
        // no catalogue entry and comes through unchanged.
        err << "pagimo-cli: " << TrFailure(e.what()) << '\n';
        return 1;
    }
}

}  // namespace pagimo::app::cli
