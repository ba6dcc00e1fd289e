/*
 * Finds the language data files in a list of folders and turns a choice of languages into what the
 * engine needs to load them. languagesIn filters one folder down to a sorted list of codes, and
 * both installedLanguages and planLanguages build on it, the latter relying on that sorting for
 * its binary searches. The order of the folders is their preference throughout the planning. The
 * remaining functions convert between code lists, "+"-joined text and names for display. Nothing
 * is cached, so each call reads the folders again.
 */
#include "ocr/languages.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "ocr/engine_location.h"
#include "platform/work_folders.h"

namespace pagimo::ocr {
namespace {

namespace fs = std::filesystem;

// Cut off file names in languagesIn and put back in planLanguages when a file's path is built.
constexpr std::string_view kDataSuffix = ".traineddata";

// The engine's language codes with each language's name in itself, sorted by code.
constexpr std::array<std::pair<std::string_view, std::string_view>, 88> kNames{{
    {"afr", "Afrikaans"},
    {"amh", "አማርኛ"},
    {"ara", "العربية"},
    {"asm", "অসমীয়া"},
    {"aze", "Azərbaycan"},
    {"bel", "Беларуская"},
    {"ben", "বাংলা"},
    {"bod", "བོད་ཡིག"},
    {"bos", "Bosanski"},
    {"bre", "Brezhoneg"},
    {"bul", "Български"},
    {"cat", "Català"},
    {"ceb", "Cebuano"},
    {"ces", "Čeština"},
    {"chi_sim", "简体中文"},
    {"chi_tra", "繁體中文"},
    {"chr", "ᏣᎳᎩ"},
    {"cos", "Corsu"},
    {"cym", "Cymraeg"},
    {"dan", "Dansk"},
    {"deu", "Deutsch"},
    {"ell", "Ελληνικά"},
    {"eng", "English"},
    {"enm", "Middle English"},
    {"epo", "Esperanto"},
    {"est", "Eesti"},
    {"eus", "Euskara"},
    {"fao", "Føroyskt"},
    {"fas", "فارسی"},
    {"fil", "Filipino"},
    {"fin", "Suomi"},
    {"fra", "Français"},
    {"frk", "Deutsch (Fraktur)"},
    {"frm", "Moyen français"},
    {"fry", "Frysk"},
    {"gla", "Gàidhlig"},
    {"gle", "Gaeilge"},
    {"glg", "Galego"},
    {"grc", "Ἀρχαία ἑλληνικὴ"},
    {"guj", "ગુજરાતી"},
    {"hat", "Kreyòl ayisyen"},
    {"heb", "עברית"},
    {"hin", "हिन्दी"},
    {"hrv", "Hrvatski"},
    {"hun", "Magyar"},
    {"hye", "Հայերեն"},
    {"iku", "ᐃᓄᒃᑎᑐᑦ"},
    {"ind", "Bahasa Indonesia"},
    {"isl", "Íslenska"},
    {"ita", "Italiano"},
    {"jav", "Basa Jawa"},
    {"jpn", "日本語"},
    {"kan", "ಕನ್ನಡ"},
    {"kat", "ქართული"},
    {"kaz", "Қазақ"},
    {"khm", "ខ្មែរ"},
    {"kir", "Кыргызча"},
    {"kor", "한국어"},
    {"lao", "ລາວ"},
    {"lat", "Latina"},
    {"lav", "Latviešu"},
    {"lit", "Lietuvių"},
    {"ltz", "Lëtzebuergesch"},
    {"mal", "മലയാളം"},
    {"mar", "मराठी"},
    {"mkd", "Македонски"},
    {"mlt", "Malti"},
    {"mon", "Монгол"},
    {"msa", "Bahasa Melayu"},
    {"nep", "नेपाली"},
    {"nld", "Nederlands"},
    {"nor", "Norsk"},
    {"pol", "Polski"},
    {"por", "Português"},
    {"ron", "Română"},
    {"rus", "Русский"},
    {"slk", "Slovenčina"},
    {"slv", "Slovenščina"},
    {"spa", "Español"},
    {"sqi", "Shqip"},
    {"srp", "Српски"},
    {"srp_latn", "Srpski"},
    {"swa", "Kiswahili"},
    {"swe", "Svenska"},
    {"tur", "Türkçe"},
    {"ukr", "Українська"},
    {"vie", "Tiếng Việt"},
    {"yid", "ייִדיש"},
}};

// Data files someone else could change are not used, whatever folder they are in.
bool trustedDataFile(const fs::path& file, uid_t owner) {
    // lstat describes a symbolic link itself, so a link fails the S_ISREG test even when it points
    // at a regular file.
    struct stat info {};
    // The file must belong to root or to owner and have no write bit for group or others: mode
    // 0644 passes, 0664 does not.
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_uid == 0 || info.st_uid == owner) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool notALanguage(std::string_view code) { return code == "osd" || code == "equ"; }

}  // namespace

bool validLanguageCode(std::string_view code) {
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
        // Explicit ASCII ranges do not depend on the locale. They also shut out "/" and ".", which
        // could form a path, and "+", which splitLanguages takes as the separator.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

std::vector<std::string> languagesIn(const std::string& folder, uid_t owner) {
    std::vector<std::string> codes;
    if (!platform::trustedFolder(folder, owner)) return codes;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty range instead of
    // an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // A name that is nothing but the suffix is skipped as well, so the code cut out below has
        // at least one character: "deu.traineddata" has 15 characters, the suffix 12, which leaves
        // "deu".
        if (name.size() <= kDataSuffix.size() || !name.ends_with(kDataSuffix)) continue;
        const std::string code = name.substr(0, name.size() - kDataSuffix.size());
        if (validLanguageCode(code) && !notALanguage(code) && trustedDataFile(entry.path(), owner))
            codes.push_back(code);
    }
    // Directory order is unspecified, and planLanguages runs binary searches on this list.
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::vector<std::string> installedLanguages(const std::vector<std::string>& folders, uid_t owner) {
    std::vector<std::string> all;
    for (const std::string& folder : folders) {
        const std::vector<std::string> codes = languagesIn(folder, owner);
        all.insert(all.end(), codes.begin(), codes.end());
    }
    // std::unique drops only adjacent repeats, so a code found in two folders must first be
    // brought together by sorting.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

std::string languageName(std::string_view code) {
    // The binary search needs kNames in ascending order of code; an entry added out of place could
    // make lookups miss it or its neighbours.
    const auto found = std::lower_bound(kNames.begin(), kNames.end(), code,
                                        [](const auto& entry, std::string_view c) { return entry.first < c; });
    // lower_bound gives the first entry not less than code, which may be a different language,
    // hence the equality test.
    return std::string(found != kNames.end() && found->first == code ? found->second : code);
}

std::vector<std::string> splitLanguages(std::string_view text) {
    std::vector<std::string> codes;
    while (!text.empty()) {
        const std::size_t plus = text.find('+');
        // Without a "+" left, plus is npos and substr takes the whole rest. For example,
        // "deu++eng+deu" gives "deu", an empty part, "eng" and a repeat, of which "deu" and "eng"
        // are kept.
        const std::string code(text.substr(0, plus));
        if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
        if (plus == std::string_view::npos) break;
        text.remove_prefix(plus + 1);
    }
    return codes;
}

std::string joinLanguages(const std::vector<std::string>& codes) {
    std::string text;
    // The separator depends on text being non-empty, so an empty code at the front adds no "+".
    for (const std::string& code : codes) text += (text.empty() ? "" : "+") + code;
    return text;
}

LanguagePlan planLanguages(const std::vector<std::string>& wanted, const std::vector<std::string>& folders,
                           uid_t owner) {
    std::vector<std::vector<std::string>> available;
    // One entry per folder, even when its list is empty, so that an index into available is also
    // an index into folders.
    for (const std::string& folder : folders) available.push_back(languagesIn(folder, owner));
    const auto folderOf = [&](const std::string& code) -> int {
        // The first match wins, so data present in several folders is taken from the most
        // preferred one.
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (std::binary_search(available[i].begin(), available[i].end(), code)) return static_cast<int>(i);
        return -1;
    };
    LanguagePlan plan;
    for (const std::string& code : wanted.empty() ? std::vector<std::string>{kDefaultLanguage} : wanted) {
        const bool found = validLanguageCode(code) && folderOf(code) >= 0;
        // Without English data the engine runs as it always does; that is no choice missed.
        if (!found && code != kDefaultLanguage) plan.missing.push_back(code);
        // Wanting "xyz" and "deu" with data only for "deu" and "eng" gives the codes "eng", "deu"
        // and the missing list "xyz". The replacement takes the place of the code it stands for.
        const std::string use = found ? code : kDefaultLanguage;
        // Several missing languages all turn into English, which must be listed once.
        if (std::find(plan.codes.begin(), plan.codes.end(), use) == plan.codes.end()) plan.codes.push_back(use);
    }
    // A single folder has to hold all codes, replacements included; the loop ends at the first
    // that does.
    for (std::size_t i = 0; i < folders.size() && plan.folder.empty(); ++i) {
        const auto& codes = available[i];
        if (std::all_of(plan.codes.begin(), plan.codes.end(), [&](const std::string& c) {
                return std::binary_search(codes.begin(), codes.end(), c);
            }))
            plan.folder = folders[i];
    }
    // With "deu" only in the first folder and "fra" only in the second, no folder qualifies and
    // files gets one path from each, in the order of codes.
    if (plan.folder.empty()) {
        for (const std::string& code : plan.codes) {
            const int at = folderOf(code);
            // English is put into codes without a check that its data exists, so it can be in no
            // folder and then gets no path.
            if (at >= 0)
                plan.files.push_back(folders[static_cast<std::size_t>(at)] + "/" + code +
                                     std::string(kDataSuffix));
        }
    }
    return plan;
}

std::vector<std::string> languageFolders(const std::string& engineFolder) {
    const std::string own = findEngine(engineFolder).dataFolder;
    // This compares the text of the paths; two spellings of the same folder would both be listed.
    if (own == kSystemLanguageFolder) return {own};
    return {own, kSystemLanguageFolder};
}

std::string missingLanguagesText(const std::vector<std::string>& missing) {
    if (missing.empty()) return {};
    std::string names;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // The last name is joined with " and ", earlier ones with a comma: three codes read as "A
        // (a), B (b) and C (c)".
        if (i > 0) names += i + 1 == missing.size() ? " and " : ", ";
        names += languageName(missing[i]) + " (" + missing[i] + ")";
    }
    return "The language data of " + names + (missing.size() == 1 ? " is" : " are") +
           " not installed: English is used instead.";
}

}  // namespace pagimo::ocr
