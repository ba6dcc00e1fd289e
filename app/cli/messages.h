// The messages of pagimo-cli through the system's message catalogues (gettext, domain
// "pagimo-cli"): English as written here, or the user's language where a catalogue has it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pagimo::app::cli {

// Sets the character type and message locale from the environment (only those: numbers
// written into files must not take the user's decimal comma) and binds the domain to the
// catalogues of the installation (PREFIX/share/locale beside PREFIX/lib/pagimo) or, in
// the build tree, to the build's own (BUILD/share/locale beside BUILD/bin).
void SetUpMessages();

// Marks text for the catalogue without translating it, for tables made at compile time.
constexpr const char* N_(const char* text) { return text; }

// text in the user's language, with %1 to %9 replaced by args in turn ("%%" is "%" when
// there are args), so a translation may put the values in another order.
std::string Tr(std::string_view text, std::initializer_list<std::string_view> args = {});

// Tr of singular or plural as n calls for in the user's language ("%1 page", "%1 pages").
std::string TrPlural(std::string_view singular, std::string_view plural, unsigned long n,
                     std::initializer_list<std::string_view> args = {});

// A failure's text in the user's language as far as the catalogue has it: the frames
// "Cannot open file "PATH". REASON" and "Cannot create file "PATH". REASON" and their
// reason apart, any other text whole.
std::string TrFailure(const std::string& text);

}  // namespace pagimo::app::cli
