// The command lines of every program: the option table's rules, --help and --version
// without a display, "--", "-" as standard input and output, and the German catalogue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>

#include "app/cli/option_table.h"
#include "tests/app/cli_run.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using cli::Option;
using cli::UsageError;
using testing::RunTool;
using testing::ShellQuote;

// Target object handed to ParseOptions in place of a command's real settings. One flat log,
// instead of a field per option, keeps order and repeats visible: "--size 3 --size 4" leaves two
// entries where a plain field would show just the last.
struct Seen {
    std::vector<std::string> applied;  // "--name=value" for each option in turn
};

// A switch is applied with an empty value, so it is logged as "--fast=" with nothing after the
// sign.
void Note(Seen& seen, const char* name, const std::string& value) {
    seen.applied.push_back(std::string(name) + "=" + value);
}

// The second string of a row decides how the option is read: "N" makes --size consume the next
// argument, the empty string makes --fast a switch that consumes none. The lambdas capture
// nothing, which lets the table be constexpr.
constexpr std::array<Option<Seen>, 2> kTable{{
    {{"--size", "N", "a value"}, [](Seen& s, const std::string& v) { Note(s, "--size", v); }},
    {{"--fast", "", "a switch"}, [](Seen& s, const std::string& v) { Note(s, "--fast", v); }},
}};

TEST(OptionTable, ArgumentsAreReadInTurn) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> operands;
        std::vector<std::string> applied;
        std::string error;  // the UsageError's text, empty when none
    };
    // In the "--fast -- --size --help --" row the first "--" is dropped and ends option reading,
    // so the second one is kept as an operand like the words before it. In the "- ./- -x --" row
    // the last word is the first "--", so it disappears.
    const Case cases[] = {
        {{"a", "--size", "3", "b"}, {"a", "b"}, {"--size=3"}, ""},
        {{"--size", "3", "--size", "4"}, {}, {"--size=3", "--size=4"}, ""},  // again: applied again
        {{"--fast", "--fast"}, {}, {"--fast=", "--fast="}, ""},
        {{"--size", "--fast"}, {}, {"--size=--fast"}, ""},  // a value is the next argument
        {{"--size"}, {}, {}, "--size needs a value"},
        {{"a", "--slow"}, {"a"}, {}, "unknown option --slow"},
        {{"--size=3"}, {}, {}, "unknown option --size=3"},
        {{"--fast", "--", "--size", "--help", "--"}, {"--size", "--help", "--"}, {"--fast="}, ""},
        {{"-", "./-", "-x", "--"}, {"-", "./-", "-x"}, {}, ""},  // short ones are operands
        {{"--size", "2", "--wrong", "--size"}, {}, {"--size=2"}, "unknown option --wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Seen seen;
        std::vector<std::string> operands;
        std::string error;
        try {
            operands = cli::ParseOptions(kTable, c.args, seen);
        } catch (const UsageError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        // Operands come back only through the return value. A throw skips the assignment and
        // leaves the local vector empty, so there is nothing to compare after an error.
        if (error.empty()) {
            EXPECT_EQ(operands, c.operands);
        }
        // Compared after errors too, because options are applied during the walk and not undone.
        // "--size 2 --wrong --size" leaves "--size=2" and complains of --wrong, never reaching the
        // last --size that lacks its value.
        EXPECT_EQ(seen.applied, c.applied);
    }
}

TEST(OptionTable, HelpStopsTheWalkWhereItStands) {
    Seen seen;
    // The trailing --size has no value and would be a UsageError by itself; HelpRequested is
    // thrown first because the walk stops at --help.
    EXPECT_THROW(cli::ParseOptions(kTable, {"--fast", "--help", "--size"}, seen), cli::HelpRequested);
    EXPECT_EQ(seen.applied, std::vector<std::string>{"--fast="});
    // As a value, --help is that value.
    EXPECT_NO_THROW(cli::ParseOptions(kTable, {"--size", "--help"}, seen));
    // The left column is as wide as its longest entry, "--size N" with 8 characters, followed by
    // two spaces; "--fast" therefore gets four. The --help row is not in kTable: OptionsHelp adds
    // it at the end.
    EXPECT_EQ(cli::OptionsHelp(cli::Rows(kTable), "  "), "  --size N  a value\n"
                                                         "  --fast    a switch\n"
                                                         "  --help    print this help and exit\n");
}

// The tests share one folder, built once for the suite, and each captured error text goes to the
// same stderr.txt in it. Runs must therefore follow one another, and a result has to be read
// before the next run replaces the file.
class CliOptionsTest : public ::testing::Test {
protected:
    // Makes p.tif, a single 120 by 80 bilevel page at 200 pixels per inch with Group 4
    // compression, and doc.tif, which is that page twice. Later expectations rest on these numbers
    // and on doc.tif having two pages.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<test::TempFolder>("pagimo-cli-options");
        fs::create_directories(s_dir->path() / "temp");
        const auto r =
            RunTool("/usr/bin/convert -size 120x80 xc:white -fill black -draw 'rectangle 10,10 60,40' "
                    "-monochrome -density 200 -units PixelsPerInch -compress Group4 " +
                    ShellQuote(Path("p.tif")) + " && tiffcp " + ShellQuote(Path("p.tif")) + " " +
                    ShellQuote(Path("p.tif")) + " " + ShellQuote(Path("doc.tif")));
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // Released here so that the folder goes with the suite and not at static destruction. Path and
    // Cli dereference s_dir and work only between set-up and this call.
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::string Path(const std::string& name) { return s_dir->file(name); }

    // pagimo-cli with a TEMP of the suite's own, so that what a run leaves there shows.
    static CliResult Cli(const std::string& arguments, const std::string& environment = {}) {
        // The last argument is shell text placed before the program. Here it holds variable
        // assignments; other tests use the same place for "cd ... &&" or for the head of a pipe.
        // The space after TEMP separates it from the caller's own assignments.
        return RunCli(PAGIMO_CLI_PATH, arguments, Path("stderr.txt"),
                      "TEMP=" + ShellQuote(Path("temp")) + " " + environment);
    }

    static inline std::unique_ptr<test::TempFolder> s_dir;
};

// Whether the runs removed the private folders they made in the temporary folder.
bool NoScratchLeft(const fs::path& temp) {
    // A missing folder counts as nothing left. It has to be tested first, since is_empty throws on
    // a path that does not exist.
    return !fs::exists(temp / "Tarnvik") || fs::is_empty(temp / "Tarnvik");
}

TEST_F(CliOptionsTest, EveryProgramAnswersHelpAndVersionWithoutADisplay) {
    std::vector<std::pair<std::string, std::string>> programs{{"pagimo-cli", PAGIMO_CLI_PATH}};
#ifdef PAGIMO_GUI_PATH
    // The window programs are tested only in builds that define their paths; the command line
    // program always is.
    programs.emplace_back("pagimo", PAGIMO_GUI_PATH);
    programs.emplace_back("plix", PAGIMO_PLIX_PATH);
#endif
    for (const auto& [name, path] : programs) {
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            // The program run is env, which drops the display variables and then starts the real
            // one. QT_QPA_PLATFORM goes too, so that an inherited platform choice cannot hide a
            // need for a display.
            const CliResult r = RunCli(
                "env", "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + ShellQuote(path) + " " + option,
                Path("stderr.txt"));
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            // Comparing with a std::string compares the characters, not the pointers. Help is
            // checked just up to the program's name, the version through the end of its line.
            const std::string expected = option == std::string("--help") ? "Usage: " + name + " "
                                                                         : name + " " PAGIMO_VERSION "\n";
            // substr cuts at the end of a shorter output without throwing, so output that is too
            // short fails as a plain mismatch.
            EXPECT_EQ(r.out.substr(0, expected.size()), expected) << r.out;
        }
    }
}

// The option names a text mentions.
std::set<std::string> OptionNames(const std::string& text) {
    std::set<std::string> names;
    // A letter must follow the two dashes, so a bare "--" or "-" in the text is not taken for a
    // name. Digits and capitals end a match: an option spelled with them would be cut short here.
    const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

TEST_F(CliOptionsTest, EachCommandHelpsWithTheOptionsItTakes) {
    for (const char* command : {"info", "convert", "ocr", "scan"}) {
        SCOPED_TRACE(command);
        const CliResult r = Cli(std::string(command) + " --help");
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::string usage = "Usage: pagimo-cli " + std::string(command) + " ";
        EXPECT_EQ(r.out.substr(0, usage.size()), usage) << r.out;
        // The synopsis names the options the table lists, and the table every one the
        // command takes: each is taken, not an unknown option.
        const std::size_t options = r.out.find("\nOptions:\n");
        // Fatal, because substr with npos as its start would throw.
        ASSERT_NE(options, std::string::npos) << r.out;
        std::set<std::string> listed = OptionNames(r.out.substr(options));
        listed.erase("--help");
        // The synopsis is the text before the first blank line. Equal sets check both directions:
        // an option added to the table but not to the synopsis fails, and so does the reverse.
        EXPECT_EQ(OptionNames(r.out.substr(0, r.out.find("\n\n"))), listed);
        for (const std::string& name : listed) {
            // The "1" serves as the value, or as an operand after a switch. The run may well fail
            // for other reasons, so its status is ignored and just the "unknown option" text is
            // looked for.
            const CliResult each = Cli(std::string(command) + " " + name + " 1");
            EXPECT_EQ(each.err.find("unknown option"), std::string::npos) << name << ": " << each.err;
        }
        EXPECT_EQ(Cli("help " + std::string(command)).out, r.out);
        EXPECT_EQ(Cli(std::string(command) + " a b --help").out, r.out) << "--help after operands";
    }
    const CliResult whole = Cli("--help");
    EXPECT_NE(whole.out.find("pagimo-cli COMMAND --help"), std::string::npos) << whole.out;
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(Cli("--version").out.rfind("pagimo-cli " PAGIMO_VERSION "\n", 0), 0u);
}

TEST_F(CliOptionsTest, DashDashEndsTheOptionsAndDotSlashIsAFileNamedDash) {
    for (const char* args : {"info -- --help", "info -- --version"}) {
        const CliResult named = Cli(args);
        EXPECT_EQ(named.status, 1);
        // "info -- " is 8 characters, so substr(8) leaves the bare name, "--help" or "--version".
        // Status 1 shows that the command tried to open it as a file; a usage error would give 2.
        EXPECT_EQ(named.err, "pagimo-cli: Cannot open file \"" + std::string(args).substr(8) +
                                 "\". No image could be read from it.\n");
    }
    // A valid image waits on standard input, so treating "./-" as "-" would succeed. The run
    // starts in the suite's folder, which holds no file named "-", and must fail.
    const CliResult dotSlash = RunCli(PAGIMO_CLI_PATH, "info ./- < " + ShellQuote(Path("doc.tif")),
                                      Path("stderr.txt"), "cd " + ShellQuote(s_dir->path().string()) + " &&");
    EXPECT_EQ(dotSlash.status, 1);
    EXPECT_EQ(dotSlash.err, "pagimo-cli: Cannot open file \"./-\". No image could be read from it.\n");
}

TEST_F(CliOptionsTest, DashAsInputReadsStandardInput) {
    ASSERT_EQ(Cli("convert " + ShellQuote(Path("doc.tif")) + " " + ShellQuote(Path("doc.pdf"))).status, 0);
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // program reads it.
    std::ofstream(Path("notes.txt")) << "not an image\n";
    struct Case {
        const char* input;
        int status;
        std::string out;  // empty: as info of the file itself
        std::string err;
    };
    // The empty rows demand that standard input gives the same output as the named file. The p.tif
    // row is spelled out so that both ways being wrong alike would still be caught; its 120 80 and
    // 200 200 are the size and density from set-up.
    const Case cases[] = {
        {"doc.tif", 0, "", ""},
        {"doc.pdf", 0, "", ""},
        {"notes.txt", 1, "", "pagimo-cli: Cannot open file \"-\". No reader for this kind of file.\n"},
        {"p.tif", 0, "1 120 80 ie1g g4 200 200\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const CliResult r = Cli("info - < " + ShellQuote(Path(c.input)));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.status != 0   ? ""
                         : c.out.empty() ? Cli("info " + ShellQuote(Path(c.input))).out
                                         : c.out);
        EXPECT_TRUE(NoScratchLeft(Path("temp"))) << "the copy of standard input is removed";
    }
    // A damaged file is named as what the user gave.
    const CliResult truncated = RunCli(PAGIMO_CLI_PATH, "info -", Path("stderr.txt"),
                                       "head -c 200 " + ShellQuote(Path("doc.tif")) + " |");
    EXPECT_EQ(truncated.status, 1);
    EXPECT_EQ(truncated.err.rfind("pagimo-cli: Cannot open file \"-\". ", 0), 0u) << truncated.err;
    // Output that cannot be written is a failure, and the copy goes all the same: a full
    // disk, and a reader gone before the input has all come (the pipe's last status).
    const std::string unwritten = "pagimo-cli: Standard output could not be written.\n";
    // Each write to /dev/full fails for lack of space. Output this short may stay buffered, so the
    // failure may surface only at the final flush.
    const CliResult full = Cli("info " + ShellQuote(Path("doc.tif")) + " > /dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, unwritten);
    // The delay lets "true" exit before the image arrives, so the program writes into a pipe with
    // no reader. PIPESTATUS[1] is the second command, the program itself. The expected 1 means it
    // reported the error; death by SIGPIPE would show as 141.
    const std::string pipeline = "(sleep 0.3; cat " + ShellQuote(Path("doc.tif")) +
                                 ") | TEMP=" + ShellQuote(Path("temp")) + " " + ShellQuote(PAGIMO_CLI_PATH) +
                                 " info - 2>" + ShellQuote(Path("stderr.txt")) +
                                 " | true; exit ${PIPESTATUS[1]}";
    // PIPESTATUS is a bash array, so the pipeline is handed to bash by name.
    EXPECT_EQ(RunTool("bash -c " + ShellQuote(pipeline)).status, 1);
    std::ifstream goneErr(Path("stderr.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(goneErr), {}), unwritten);
    EXPECT_TRUE(NoScratchLeft(Path("temp")));
}

TEST_F(CliOptionsTest, OcrReadsStandardInputAndWritesItsTextToStandardOutput) {
    const fs::path root = s_dir->path() / "stand-in";
    const std::string cli = StandInProgram(PAGIMO_CLI_PATH, root, "printf 'page text\\n' > output.txt");
    const std::string env = "TEMP=" + ShellQuote((root / "temp").string()) + " ";
    // The assignment comes after the pipe sign because it must apply to the program and not to
    // cat.
    const CliResult r = RunCli(cli, "ocr - --text -", Path("stderr.txt"),
                               "cat " + ShellQuote(Path("doc.tif")) + " | " + env);
    EXPECT_EQ(r.status, 0) << r.err;
    // A form feed separates the pages and none follows the last. The summary goes to standard
    // error here, since standard output carries the text; with --text naming a file it goes to
    // standard output.
    EXPECT_EQ(r.out, "page text\n\fpage text\n");
    EXPECT_EQ(r.err, "pagimo-cli: 2 of 2 pages recognised\n");
    // Without --text the text also goes to standard output. A single chosen page brings no form
    // feed.
    const CliResult page = RunCli(cli, "ocr - --rejection 0 --page 2 < " + ShellQuote(Path("doc.tif")),
                                  Path("stderr.txt"), env);
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_EQ(page.out, "page text\n");
    // "./-" is a file of that name.
    const CliResult file = RunCli(cli, "ocr " + ShellQuote(Path("doc.tif")) + " --text ./-", Path("stderr.txt"),
                                  "cd " + ShellQuote(root.string()) + " && " + env);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, "2 of 2 pages recognised\n");
    std::ifstream written(root / "-");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "page text\n\fpage text\n");
    EXPECT_TRUE(NoScratchLeft(root / "temp"));
    // One "-" among the operands is enough for refusal. Status 2 marks it as a usage error, not a
    // failure to open a.tif.
    const CliResult batch = Cli("ocr a.tif - --output-dir " + ShellQuote(Path("out")));
    EXPECT_EQ(batch.status, 2);
    EXPECT_NE(batch.err.find("--output-dir takes files, not standard input"), std::string::npos) << batch.err;
}

// LANGUAGE=de with a German locale gives German messages and help; LANGUAGE=en, or no
// catalogue for the language, the English text byte for byte.
TEST_F(CliOptionsTest, MessagesReadInTheUsersLanguage) {
    const auto locales = RunTool("locale -a");
    // Selecting a locale that is not installed leaves the program in the C locale, where gettext
    // ignores LANGUAGE, and the German runs would then print English.
    ASSERT_NE(locales.output.find("de_DE.utf8"), std::string::npos)
        << "no German locale: scripts/setup-deps --test generates de_DE.UTF-8";
    const std::string german = "LANG=de_DE.UTF-8 LANGUAGE=de";
    const std::string doc = ShellQuote(Path("doc.tif"));
    const std::string arguments[] = {"convert " + doc + " o.tif --fast", "info --help", "--help",
                                     "info " + ShellQuote(Path("missing.tif")), "ocr a.tif --page 0"};
    for (const std::string& args : arguments) {
        SCOPED_TRACE(args);
        const CliResult english = Cli(args);
        const CliResult de = Cli(args, german);
        EXPECT_EQ(de.status, english.status);
        // Both streams are joined because help goes to standard output and errors to standard
        // error; either may hold the translated text.
        EXPECT_NE(de.out + de.err, english.out + english.err);
        for (const std::string other :
             {"LANG=de_DE.UTF-8 LANGUAGE=en", "LANG=C.UTF-8", "LANGUAGE=fr LANG=fr_FR.UTF-8"}) {
            const CliResult same = Cli(args, other);
            EXPECT_EQ(same.out, english.out) << other;
            EXPECT_EQ(same.err, english.err) << other;
        }
    }
    // The loop shows only that the German differs. These exact texts show that it is the right
    // German, and that option and command names stay untranslated.
    EXPECT_EQ(Cli("convert " + doc + " o.tif --fast", german).err,
              "pagimo-cli convert: unbekannte Option --fast (siehe pagimo-cli --help)\n");
    // Only the start is compared: the reason that follows the file name is left open.
    EXPECT_EQ(Cli("info " + ShellQuote(Path("missing.tif")), german)
                  .err.rfind("pagimo-cli: Datei »" + Path("missing.tif") + "« kann nicht geöffnet werden. ", 0),
              0u);
    const CliResult help = Cli("info --help", german);
    EXPECT_EQ(help.out.rfind("Aufruf: pagimo-cli info FILE\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  --help  diese Hilfe anzeigen und beenden\n"), std::string::npos) << help.out;
}

// Every message of the sources has its German text: the catalogue's template made from
// the sources as a translator makes it, compared with the catalogue.
TEST(CliCatalogue, GermanHasEveryMessage) {
    const std::string source = PAGIMO_SOURCE_DIR;
    const test::TempFolder folder("pagimo-cli-catalogue");
    const std::string pot = folder.file("pagimo-cli.pot");
    // Each function that takes a message must be named here, or xgettext passes over its texts and
    // a missing translation goes unnoticed. "1,2" are the singular and plural arguments; ":2"
    // means that the message is the second argument.
    const std::string keywords = "--keyword=Tr --keyword=N_ --keyword=TrPlural:1,2 "
                                 "--keyword=cannotOpenText:2 --keyword=cannotCreateText:2";
    // Run from the source folder so that the patterns resolve there, while the template goes to
    // the temporary folder and leaves the sources unchanged.
    const auto made = RunTool("cd " + ShellQuote(source) + " && xgettext --language=C++ --from-code=UTF-8 " +
                              keywords + " -o " + ShellQuote(pot) + " app/cli/*.cpp app/cli/*.h 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    // The order matters: the translated catalogue comes first and the template it must cover
    // second. A template message with no translation makes msgcmp fail, and its output names the
    // message.
    const auto compared =
        RunTool("msgcmp " + ShellQuote(source + "/app/cli/po/de.po") + " " + ShellQuote(pot) + " 2>&1");
    EXPECT_EQ(compared.status, 0) << compared.output;
}

}  // namespace
}  // namespace pagimo::app
