/*
 * Turns an English text back into the table entry it was made from and rebuilds it in the user's
 * language. Each source becomes an anchored expression, compiled on first use and kept in table
 * order, and the first one that matches wins. The pieces its placeholders captured are then put
 * into the translated source; a piece that is a text of its own goes through the same lookup
 * again, and a list has its joining word translated. A text that matches nothing comes back
 * unchanged, which is also how a system's own reason gets through a nested lookup.
 */
#include "app/widgets/core_texts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <vector>

namespace pagimo::app {

namespace {

// Has to equal the context literal in the QT_TRANSLATE_NOOP entries, because a catalogue is
// searched by context and source together. The macro needs literals that the extraction tool can
// read, so the table repeats the string instead of using this constant.
constexpr const char* kContext = "pagimo::app::CoreTexts";

// How a placeholder's text is read.
enum class Part {
    Plain,   // as it came: a name, a number, the system's reason
    Nested,  // another of these texts: the reason a frame gives
    Listed,  // a list, "A, B and C", of names or numbers
};

// One text of the libraries: "%1" to "%9" stand for what varies; the one at partAt (from
// 1), when there is one, is read as part says.
struct CoreText {
    // Serves both as the catalogue key and as the pattern, so it must agree with the library's
    // wording to the letter. Captures are numbered by position and the digits are ignored, so a
    // source has to count its placeholders from %1 upwards in reading order. A translation may put
    // them in another order.
    const char* source;
    // 0 means that no piece needs special reading. Another value must not exceed the number of
    // placeholders in source, because it indexes the captures directly.
    int partAt = 0;
    Part part = Part::Plain;
};

// Tried in this order: a pattern that another one's placeholder could swallow comes first.
const CoreText kTexts[] = {
    // The scanner's status line.
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "Searching for scanners...")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "Receiving page %1: %2 of %3 lines")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "Receiving page %1: %2 lines")},
    // Why a batch ended.
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the document feeder is jammed")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the document feeder took two sheets at once")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the feeder is empty")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner reported an input/output error")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner ran out of memory")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner reported an error and stopped")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner is not connected or not switched on")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner refused access")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner could not write the page's file")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner was not ready for the page")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner failed (condition %1)")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "no scanner was found")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner could not be opened")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scan was stopped")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scan ended by a fault")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the page could not be stored")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner described an empty page")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the page is too large to hold in memory")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner cancelled the page")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the page's transfer could not be completed")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner sent a damaged page")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the scanner ended the page with an unexpected answer")},
    // A file that cannot be opened or written, and the fixed reasons given for it.
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "Cannot open file \"%1\". %2"), 2, Part::Nested},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "Cannot create file \"%1\". %2"), 2, Part::Nested},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "It is a link to \"%1\". %2"), 2, Part::Nested},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "Unknown file format.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "It is not a regular file.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "Not a regular file.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The file is too large.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "Larger than %1 bytes.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The home folder is unknown.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "No image could be read from it.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The page format is not supported.")},
    {QT_TRANSLATE_NOOP(
        "pagimo::app::CoreTexts",
        "The link \"%1\" belongs to another user in a folder others can write, so it is not followed.")},
    // The folder that holds the scanned pages.
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "No home folder is known for the scanned pages.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The scan folder \"%1\" is not a folder.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The scan folder \"%1\" belongs to another user.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The scan folder \"%1\" can be changed by other users.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts",
                       "The scan folder \"%1\" cannot be opened: it is a link or no folder.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The scan folder \"%1\" cannot be opened: %2")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The scan folder \"%1\" cannot be created: %2")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The scan in \"%1\" is in use by another program.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The list of pages of the scan in \"%1\" cannot be read.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The scan has no page %1.")},
    // The pages plix holds.
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "A page kept on disk could not be read back.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "The page could not be read again.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "There is not enough memory for the page.")},
    // The OCR engine's failures, page by page.
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "page %1: %2"), 2, Part::Nested},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "pages %1-%2: %3"), 3, Part::Nested},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "No text was recognised on this page.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "No text was recognised on these pages.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the OCR engine could not be started (%1)")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the engine ran longer than %1 seconds and was stopped")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the engine ran longer than %1 ms and was stopped")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the engine failed")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the engine failed (exit status %1)")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the engine crashed (signal %1, %2)")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the run was stopped")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "the engine gave no text")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts",
                       "OCR Error: no private work folder for the OCR engine could be made")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts",
                       "The language data of %1 is not installed: English is used instead.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts",
                       "The language data of %1 are not installed: English is used instead."),
     1, Part::Listed},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "Page %1 already has text and is left as it is.")},
    {QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "Pages %1 already have text and are left as they are."), 1,
     Part::Listed},
};

// A text's source as an anchored expression: its words literally, each placeholder the
// shortest run of characters (none too) that lets the rest match.
QRegularExpression patternOf(const QString& source) {
    // One digit only: "%12" is read as "%1" followed by the character 2, and substituted() reads a
    // translation the same way.
    static const QRegularExpression placeholder("%[1-9]");
    QString pattern = "^";
    qsizetype at = 0;
    // For "page %1: %2" this gives, in effect, ^page (.*?): (.*?)$, so "page 3: the engine failed"
    // yields "3" and "the engine failed".
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The words between two placeholders are escaped because the sources hold full stops and
        // parentheses, as in "(exit status %1)", which would otherwise act as operators of the
        // expression.
        pattern += QRegularExpression::escape(source.mid(at, match.capturedStart() - at)) + "(.*?)";
        at = match.capturedEnd();
    }
    // The words after the last placeholder. In a source without placeholders at is still 0, so the
    // whole source becomes one literal.
    pattern += QRegularExpression::escape(source.mid(at)) + "$";
    // Lets a placeholder run across line breaks, which a file name or a system's reason may
    // contain.
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

// text points into kTexts, which lives as long as the program, so the pointer stays valid in the
// static list.
struct CompiledText {
    const CoreText* text;
    QRegularExpression pattern;
};

// Built by the first call and shared by all later ones, since compiling every expression for each
// status line would be wasteful.
const std::vector<CompiledText>& compiledTexts() {
    static const std::vector<CompiledText> compiled = [] {
        std::vector<CompiledText> list;
        // Keeps the table's order, on which the choice between overlapping patterns depends.
        for (const CoreText& text : kTexts) list.push_back({&text, patternOf(QString::fromUtf8(text.source))});
        return list;
    }();
    return compiled;
}

// translated with "%1" to "%9" replaced by args in one pass, so that an argument holding
// "%2" (a file name) stays as it is.
QString substituted(const QString& translated, const QStringList& args) {
    // Writes into a fresh string and never scans what it has already added. Chained QString::arg
    // calls would look for markers in the inserted arguments too.
    QString result;
    for (qsizetype i = 0; i < translated.size(); ++i) {
        // After the last character next is a null QChar, whose digitValue() is -1, so a "%" at the
        // end gives index -2 and is copied as it is.
        const QChar next = i + 1 < translated.size() ? translated[i + 1] : QChar();
        const int index = next.digitValue() - 1;
        // "%1" gives index 0, the first argument. "%0", "%x" and a number beyond the arguments,
        // such as "%3" with two of them, fail the range test and stay in the text.
        if (translated[i] == '%' && index >= 0 && index < args.size()) {
            result += args[index];
            // Skips the digit, which belongs to the marker just replaced.
            ++i;
        } else {
            result += translated[i];
        }
    }
    return result;
}

// "A, B and C" with its last joining word in the user's language.
QString translatedList(const QString& list) {
    static const QString joiner = " and ";
    // Only the last joining word is split off: "2, 3 and 5" becomes "2, 3" and "5", and the commas
    // stay. A single name has no joining word and is returned whole.
    const qsizetype last = list.lastIndexOf(joiner);
    if (last < 0) return list;
    // Marked here because translate() below receives a variable, from which the extraction tool
    // could not read the text.
    const char* joined = QT_TRANSLATE_NOOP("pagimo::app::CoreTexts", "%1 and %2");
    return substituted(QCoreApplication::translate(kContext, joined),
                       {list.left(last), list.mid(last + joiner.size())});
}

}  // namespace

// With "Cannot open file "a.tif". The file is too large." the pieces are "a.tif" and "The file is
// too large."; the second is looked up in turn before both go into the translated sentence. The
// recursion ends because a piece is shorter than its text, each nested pattern having words of its
// own.
QString translatedCoreText(const QString& text) {
    // The order matters here: "Receiving page 2: 10 of 300 lines" would also fit "Receiving page
    // %1: %2 lines", with "10 of 300" as the second piece, so the longer pattern stands earlier in
    // the table.
    for (const CompiledText& entry : compiledTexts()) {
        const QRegularExpressionMatch match = entry.pattern.match(text);
        if (!match.hasMatch()) continue;
        // Entry 0 is the whole match; without it args[0] belongs to the first placeholder.
        QStringList args = match.capturedTexts().mid(1);
        if (entry.text->partAt > 0) {
            // A reference, so the translated piece replaces the captured one inside args.
            QString& part = args[entry.text->partAt - 1];
            if (entry.text->part == Part::Nested) part = translatedCoreText(part);
            if (entry.text->part == Part::Listed) part = translatedList(part);
        }
        // Without a catalogue translate() returns the source itself, and filling in the pieces
        // gives the English text again.
        return substituted(QCoreApplication::translate(kContext, entry.text->source), args);
    }
    return text;
}

}  // namespace pagimo::app
