// UTF-8 decoding for text handed to the file writers.
#pragma once

#include <string>
#include <string_view>

namespace pagimo::formats {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code points of text; each byte that does not start a well-formed sequence (overlong
// forms, surrogates and values past U+10FFFF are not) becomes U+FFFD and clears *valid.
inline std::u32string DecodeUtf8(std::string_view text, bool* valid = nullptr) {
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    std::u32string out;
    if (valid) *valid = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80                   ? 0
                          : lead >= 0xC2 && lead < 0xE0 ? 1
                          : lead >= 0xE0 && lead < 0xF0 ? 2
                          : lead >= 0xF0 && lead < 0xF5 ? 3
                                                        : -1;
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        char32_t cp = ok ? static_cast<char32_t>(lead & (0x7F >> extra)) : 0;
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | static_cast<char32_t>(next & 0x3Fu);
        }
        ok = ok && cp >= kSmallest[extra] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!ok && valid) *valid = false;
        out.push_back(ok ? cp : kReplacementCharacter);
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

}  // namespace pagimo::formats
