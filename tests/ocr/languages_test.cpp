// Recognition languages: the list from folders of language data, their names, the plan
// for a choice, and the engine's command line for it.
#include "ocr/languages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ocr/tesseract_ocr.h"
#include "tests/support/temp_folder.h"

namespace pagimo::ocr {
namespace {

namespace fs = std::filesystem;
using Codes = std::vector<std::string>;

// The tests build real folders with real permission bits under a temporary folder, because the
// listing depends on who can write to the data. GoogleTest constructs a new fixture for each test,
// so files made by one test are not seen by the next.
class LanguagesTest : public ::testing::Test {
protected:
    // A folder below one that others can write lists nothing, so the root's mode is set explicitly
    // and not left to the umask.
    void SetUp() override { ::chmod(m_dir.c_str(), 0755); }
    // A folder (mode 0755) holding a small data file for each name.
    std::string folder(const std::string& name, const Codes& files) {
        // The name may hold a slash: "open/below" nests one folder in another. Just the last
        // folder gets mode 0755 here, so an existing parent keeps the mode a test gave it.
        const fs::path path = m_dir / name;
        fs::create_directories(path);
        ::chmod(path.c_str(), 0755);
        for (const std::string& file : files) {
            // The temporary stream is closed at the end of this statement, so the data is written
            // before the mode is set. The explicit 0644 matters under a loose umask, where the
            // file could be writable by others and be left out of the list.
            std::ofstream(path / file) << "data";
            ::chmod((path / file).c_str(), 0644);
        }
        return path.string();
    }

    // Must stay declared before m_dir, which is initialised from it: members are initialised in
    // the order of their declaration.
    pagimo::test::TempFolder m_temp{"pagimo_lang"};
    fs::path m_dir = m_temp.path();
};

TEST_F(LanguagesTest, ListsTheLanguageDataOfAFolder) {
    // Five of the ten names count. The codes osd and equ are left out although their suffix fits,
    // ".traineddata" has no code before the suffix, and the other two end differently. The names
    // are given unsorted, so the expected list also checks the order.
    const std::string data = folder(
        "tessdata",
        {"fra.traineddata", "deu.traineddata", "eng.traineddata", "xyz.traineddata", "chi_sim.traineddata",
         "osd.traineddata", "equ.traineddata", "notes.txt", ".traineddata", "deu.traineddata.bak"});
    fs::create_directory(fs::path(data) / "ita.traineddata");  // a folder, not data
    EXPECT_EQ(languagesIn(data, ::geteuid()), (Codes{"chi_sim", "deu", "eng", "fra", "xyz"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_EQ(languagesIn((m_dir / "none").string(), ::geteuid()), Codes{});
}

TEST(LanguageNames, KnownCodesAreNamedInTheirLanguageOthersByTheirCode) {
    // A code without a known name comes back unchanged, and the empty code gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"eng", "English"}, {"deu", "Deutsch"},      {"fra", "Français"},
        {"spa", "Español"}, {"chi_sim", "简体中文"}, {"rus", "Русский"},
        {"xyz", "xyz"},     {"yid", "ייִדיש"},        {"", ""}};
    for (const auto& [code, name] : cases) EXPECT_EQ(languageName(code), name) << code;
}

TEST_F(LanguagesTest, DataSomeoneElseCouldChangeIsNotListed) {
    const std::string open = folder("open", {"deu.traineddata"});
    ::chmod(open.c_str(), 0777);
    // The sticky bit limits who may delete or rename entries, but others can still add files, so
    // the folder is refused like the plain 0777 one.
    const std::string sticky = folder("sticky", {"deu.traineddata"});
    ::chmod(sticky.c_str(), 01777);
    const std::string mixed = folder("mixed", {"deu.traineddata", "fra.traineddata"});
    ::chmod((fs::path(mixed) / "fra.traineddata").c_str(), 0666);
    // The link's target has mode 0644 itself but lies in the folder with mode 0777, so "ita" must
    // not appear.
    fs::create_symlink(fs::path(open) / "deu.traineddata", fs::path(mixed) / "ita.traineddata");
    // Made after "open" became 0777. The new folder and its file have strict modes, so the parent
    // is the one reason to refuse them.
    const std::string below = folder("open/below", {"deu.traineddata"});
    EXPECT_EQ(languagesIn(open, ::geteuid()), Codes{});
    EXPECT_EQ(languagesIn(sticky, ::geteuid()), Codes{});
    EXPECT_EQ(languagesIn(below, ::geteuid()), Codes{}) << "inside a folder others can write";
    // A refused file drops out alone: "deu" stays listed beside the writable "fra" and the link.
    EXPECT_EQ(languagesIn(mixed, ::geteuid()), Codes{"deu"});
    EXPECT_EQ(installedLanguages({open, mixed}, ::geteuid()), Codes{"deu"});
}

TEST(LanguageLists, SplitAndJoin) {
    EXPECT_EQ(splitLanguages("deu+eng"), (Codes{"deu", "eng"}));
    // Empty parts between the plus signs are dropped, and a repeated code keeps its first place.
    EXPECT_EQ(splitLanguages("+deu++eng+deu+"), (Codes{"deu", "eng"}));
    EXPECT_EQ(splitLanguages(""), Codes{});
    EXPECT_EQ(joinLanguages({"deu", "eng"}), "deu+eng");
    EXPECT_EQ(joinLanguages({}), "");
    // Codes become file names such as "deu.traineddata", so a slash, dot or space is refused,
    // while the underscore of "chi_sim" is allowed.
    for (const char* bad : {"", "../eng", "de u", "script/Latin", "eng.traineddata"})
        EXPECT_FALSE(validLanguageCode(bad)) << bad;
    EXPECT_TRUE(validLanguageCode("chi_sim"));
}

TEST_F(LanguagesTest, PlansTheFolderOrTheFilesForAChoice) {
    const std::string own = folder("own", {"eng.traineddata", "osd.traineddata", "xyz.traineddata"});
    // Both folders hold "eng", so the order of the list decides: English alone is planned from
    // "own", the first.
    const std::string system = folder("system", {"eng.traineddata", "deu.traineddata"});
    const Codes folders{own, system};
    struct Case {
        const char* name;
        Codes wanted;
        Codes codes;
        Codes missing;
        std::string folder;
        Codes files;
    };
    // One folder holding the whole set is preferred. For "deu" and "eng" that is the system's,
    // although "own" comes first and has "eng". No folder holds both "deu" and "xyz", so the
    // folder is empty and the files are named one by one. With "fra" missing from "deu" and "fra",
    // English takes its place and the plan is "deu" and "eng".
    const Case cases[] = {
        {"nothing chosen", {}, {"eng"}, {}, own, {}},
        {"English", {"eng"}, {"eng"}, {}, own, {}},
        {"in the system's folder", {"deu", "eng"}, {"deu", "eng"}, {}, system, {}},
        {"spread over both",
         {"deu", "xyz"},
         {"deu", "xyz"},
         {},
         "",
         {system + "/deu.traineddata", own + "/xyz.traineddata"}},
        {"missing", {"fra"}, {"eng"}, {"fra"}, own, {}},
        {"one of two missing", {"deu", "fra"}, {"deu", "eng"}, {"fra"}, system, {}},
        {"not a code", {"../own/eng"}, {"eng"}, {"../own/eng"}, own, {}},
        {"orientation data", {"osd"}, {"eng"}, {"osd"}, own, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LanguagePlan plan = planLanguages(c.wanted, folders, ::geteuid());
        EXPECT_EQ(plan.codes, c.codes);
        EXPECT_EQ(plan.missing, c.missing);
        EXPECT_EQ(plan.folder, c.folder);
        EXPECT_EQ(plan.files, c.files);
        // True also when English was not chosen but stands in for missing languages, as for "fra".
        EXPECT_EQ(plan.defaultOnly(), c.codes == Codes{"eng"});
    }
    EXPECT_EQ(missingLanguagesText({"fra"}),
              "The language data of Français (fra) is not installed: English is used instead.");
    // Several languages change the verb to "are", with commas and a final "and". An unknown code
    // appears both as name and in brackets.
    EXPECT_EQ(missingLanguagesText({"fra", "xyz", "ita"}),
              "The language data of Français (fra), xyz (xyz) and Italiano (ita) are not installed: "
              "English is used instead.");
    EXPECT_EQ(missingLanguagesText({}), "");
}

TEST_F(LanguagesTest, EnglishAloneIsTheFixedCommandLineOtherLanguagesAddTheirOption) {
    const platform::WorkFolder none;
    // The program folder's "ocr", which holds the engine.
    const std::string ocr = folder("ocr", {});
    // The folder holds no engine: the request is only built and compared, not run.
    const platform::ProcessRequest english = engineRequest(none, ocr, kEngineWait);
    EXPECT_EQ(english.program, ocr + "/tesseract");
    // The first argument is the program's own name, as argv[0] is by convention.
    EXPECT_EQ(english.arguments, (Codes{"tesseract", "input.bmp", "output"}));
    using Env = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(english.environment, (Env{{"TESSDATA_PREFIX", ocr + "/tessdata"}}));
    EXPECT_EQ(english.timeout, kEngineWait);

    // Naming languages adds "-l" and also moves TESSDATA_PREFIX from the engine's own data to the
    // given folder.
    const platform::ProcessRequest two = engineRequest(none, ocr, kEngineWait,
                                                       {.languages = {"deu+eng", "/usr/share/tessdata"}});
    EXPECT_EQ(two.program, english.program);
    EXPECT_EQ(two.arguments, (Codes{"tesseract", "input.bmp", "output", "-l", "deu+eng"}));
    EXPECT_EQ(two.environment, (Env{{"TESSDATA_PREFIX", "/usr/share/tessdata"}}));

    // A searchable run: the languages, then the word boxes, one engine thread.
    const platform::ProcessRequest words = engineRequest(
        none, ocr, kEngineWait,
        {.languages = {"deu+eng", "/usr/share/tessdata"}, .wordBoxes = true, .singleThread = true});
    EXPECT_EQ(words.arguments, (Codes{"tesseract", "input.bmp", "output", "-l", "deu+eng", "-c",
                                      "tessedit_create_txt=1", "-c", "tessedit_create_tsv=1"}));
    EXPECT_EQ(words.environment, (Env{{"TESSDATA_PREFIX", "/usr/share/tessdata"}, {"OMP_THREAD_LIMIT", "1"}}));
}

}  // namespace
}  // namespace pagimo::ocr
