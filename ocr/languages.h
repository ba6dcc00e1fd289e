// Recognition languages: which language data the engine has, what each language is
// called, and which folder the engine is given for a choice of languages. Language data
// is only ever taken from folders that nobody but root and the user can change.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace pagimo::ocr {

// Where the system's language data packages (Debian's tesseract-ocr-*) put their data.
inline constexpr const char* kSystemLanguageFolder = PAGIMO_SYSTEM_TESSDATA;
// The engine's default language, used when nothing else is chosen.
inline constexpr const char* kDefaultLanguage = "eng";

// A language code the engine could be given: letters, digits, "_" and "-" ("chi_sim"),
// never a path.
bool validLanguageCode(std::string_view code);

// The codes of the regular "<code>.traineddata" files in folder, sorted, without "osd"
// and "equ" (page orientation and equations, not languages). Empty when the folder is
// missing or trustedFolder refuses it; a file someone else could change is left out.
std::vector<std::string> languagesIn(const std::string& folder, uid_t owner);

// The languages of all folders together, sorted, each once.
std::vector<std::string> installedLanguages(const std::vector<std::string>& folders, uid_t owner);

// The language's name in itself ("Deutsch" for "deu"); an unknown code is its own name.
std::string languageName(std::string_view code);

// "deu+eng" as {"deu", "eng"}: empty parts and repeats dropped, order kept.
std::vector<std::string> splitLanguages(std::string_view text);
std::string joinLanguages(const std::vector<std::string>& codes);

// How the engine gets a choice of languages.
struct LanguagePlan {
    std::vector<std::string> codes;    // the languages to recognise, in the order asked
    std::vector<std::string> missing;  // asked for, but with no trusted data: English instead
    // One folder holding every code's data (the first of the folders that does), or
    // empty when the data is spread over several folders: then files holds each file.
    std::string folder;
    std::vector<std::string> files;
    // English alone: the engine runs exactly as without a choice (no "-l", the
    // installation's data).
    bool defaultOnly() const { return codes.size() == 1 && codes.front() == kDefaultLanguage; }
};

// Plans `wanted` over folders (in order of preference; the first is the installation's):
// a code without trusted data is reported missing and replaced by English; nothing
// wanted means English.
LanguagePlan planLanguages(const std::vector<std::string>& wanted, const std::vector<std::string>& folders,
                           uid_t owner);

// The folders whose data the engine may be given, in order of preference: the data of
// the engine findEngine gives for engineFolder, then the system's (once when both are
// the system's).
std::vector<std::string> languageFolders(const std::string& engineFolder);

// "The language data of Deutsch (deu) is not installed: English is used instead." for
// the missing codes; empty when none is missing.
std::string missingLanguagesText(const std::vector<std::string>& missing);

}  // namespace pagimo::ocr
