/*
 * Finds the message catalogues next to the program, binds gettext to them and translates texts
 * with their numbered values filled in. SetUpMessages has to run before the first lookup, or texts
 * stay English. Tr and TrPlural look a text up and hand it to Substitute; TrFailure takes a
 * finished message apart so that its fixed parts can be looked up.
 */
#include "app/cli/messages.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <system_error>

namespace pagimo::app::cli {

namespace {

constexpr const char* kDomain = "pagimo-cli";

// The catalogue folder beside the running program: the installation's share/locale (the
// program lives in PREFIX/lib/pagimo), else the build's (the program in BUILD/bin).
std::filesystem::path CatalogueFolder() {
    namespace fs = std::filesystem;
    std::error_code error;
    // For /usr/lib/pagimo/pagimo-cli the folder is /usr/lib/pagimo, and the first candidate
    // becomes /usr/share/locale.
    const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error) return {};
    for (const fs::path& candidate : {folder / "../../share/locale", folder / "../share/locale"}) {
        if (fs::is_directory(candidate, error)) return candidate.lexically_normal();
    }
    return {};
}

}  // namespace

void SetUpMessages() {
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    const std::filesystem::path folder = CatalogueFolder();
    if (!folder.empty()) bindtextdomain(kDomain, folder.c_str());
    textdomain(kDomain);
}

namespace {

// translated with %1 to %9 replaced by args.
std::string Substitute(std::string_view translated, std::initializer_list<std::string_view> args) {
    if (args.size() == 0) return std::string(translated);
    std::string result;
    for (std::size_t i = 0; i < translated.size(); ++i) {
        const char next = i + 1 < translated.size() ? translated[i + 1] : '\0';
        // "%2" gives 1. A digit without a matching argument stays in the text as written, and
        // inserted values are not scanned again, so a path holding "%1" is kept.
        const std::size_t arg = static_cast<std::size_t>(next - '1');
        if (translated[i] == '%' && next == '%') {
            result += '%';
            ++i;
        } else if (translated[i] == '%' && next >= '1' && next <= '9' && arg < args.size()) {
            result += args.begin()[arg];
            ++i;
        } else {
            result += translated[i];
        }
    }
    return result;
}

}  // namespace

std::string Tr(std::string_view text, std::initializer_list<std::string_view> args) {
    const std::string source(text);
    // gettext answers an empty text with the catalogue's header, not with an empty string.
    if (source.empty()) return source;
    return Substitute(dgettext(kDomain, source.c_str()), args);
}

std::string TrPlural(std::string_view singular, std::string_view plural, unsigned long n,
                     std::initializer_list<std::string_view> args) {
    const std::string one(singular);
    const std::string many(plural);
    return Substitute(dngettext(kDomain, one.c_str(), many.c_str(), n), args);
}

std::string TrFailure(const std::string& text) {
    for (const char* frame : {N_("Cannot open file \"%1\". %2"), N_("Cannot create file \"%1\". %2")}) {
        const std::string_view start = std::string_view(frame).substr(0, std::string_view(frame).find('%'));
        // In Cannot open file "a.tif". Reason, the path starts at 18 and its closing quote is
        // found at 23; the reason begins 3 further on, at 26.
        const std::size_t end = text.find("\". ", start.size());
        if (text.rfind(start, 0) != 0 || end == std::string::npos) continue;
        const std::string path = text.substr(start.size(), end - start.size());
        return Tr(frame, {path, Tr(text.substr(end + 3))});
    }
    return Tr(text);
}

}  // namespace pagimo::app::cli
