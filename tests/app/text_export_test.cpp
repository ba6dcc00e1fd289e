/*
 * Checks text export at two levels: PlainTextFile and RtfDocument are compared byte for byte with
 * tables of expected output, while SaveTextFile and ExportRtfFile go through files in a temporary
 * folder. The RTF is also read by the unrtf program: throughUnrtf exports the lines, runs the
 * tool, cuts off its heading and passes the rest to decodeUnits, which rebuilds UTF-8 with
 * appendUtf8. That round trip needs unrtf and its configuration folder on the machine.
 */
#include "app/core/text_export.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace pagimo::app {
namespace {

using Lines = std::vector<std::string>;

class TextExportTest : public ::testing::Test {
protected:
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Runs the real unrtf on the RTF of the lines and returns its text output with
    // "&#N;" (which unrtf prints for \uN, one per UTF-16 unit) decoded to UTF-8.
    std::string throughUnrtf(const Lines& lines) const {
        // A private copy of the configuration, given to unrtf with -P, because the test adds to
        // text.conf.
        const fs::path config = m_base / "unrtf";
        fs::create_directories(config);
        for (const auto& entry : fs::directory_iterator("/usr/share/unrtf"))
            fs::copy(entry.path(), config / entry.path().filename());
        std::ofstream(config / "text.conf", std::ios::app) << "unisymbol_print\n\t&#%;\n";
        const fs::path rtf = m_base / "Document.rtf";
        ExportRtfFile(rtf.string(), lines);
        const std::string command = "unrtf -P '" + config.string() + "' --text '" + rtf.string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        if (pipe == nullptr) return {};
        std::string output;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0);
        const std::string rule = "-----------------\n";
        // unrtf prints its own heading above this rule, so the exported text starts after the
        // first one. Without a rule the whole output is returned undecoded.
        const std::size_t body = output.find(rule);
        EXPECT_NE(body, std::string::npos) << output;
        return body == std::string::npos ? output : decodeUnits(output.substr(body + rule.size()));
    }

    // Picks one to four bytes by the size of the code point. For U+20AC the third branch gives
    // 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is E2 82 AC.
    static void appendUtf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // A high surrogate is only remembered in high, since it has no UTF-8 form until its low half
    // arrives: 55357 then 56832 are 0xD83D and 0xDE00, giving 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. Between "&#" and the next ";" there must be a number, or std::stoul throws.
    static std::string decodeUnits(const std::string& text) {
        std::string out;
        char32_t high = 0;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t end = text.find(';', i);
            if (text.compare(i, 2, "&#") != 0 || end == std::string::npos) {
                out += text[i++];
                continue;
            }
            const auto unit = static_cast<char32_t>(std::stoul(text.substr(i + 2, end - i - 2)));
            i = end + 1;
            if (unit >= 0xD800 && unit < 0xDC00) {
                high = unit;
            } else if (unit >= 0xDC00 && unit < 0xE000) {
                appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            } else {
                appendUtf8(out, unit);
            }
        }
        return out;
    }

    pagimo::test::TempFolder m_temp{"text-export"};
    fs::path m_base = m_temp.path();
};

TEST(PlainTextFile, CrLfBetweenLines) {
    struct Case {
        Lines lines;
        std::string bytes;
    };
    // Breaks stand between lines and not after the last: three empty lines give two. No lines and
    // one empty line both give an empty file.
    const Case cases[] = {
        {{}, ""},
        {{""}, ""},
        {{"one"}, "one"},
        {{"one", "two"}, "one\r\ntwo"},
        {{"", "", ""}, "\r\n\r\n"},
        {{"I see ", "\xC3\xA4\xE2\x82\xAC"}, "I see \r\n\xC3\xA4\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(PlainTextFile(c.lines), c.bytes);
    }
}

TEST_F(TextExportTest, SaveTextFileReplacesTheFile) {
    const fs::path path = m_base / "Document.txt";
    std::ofstream(path) << "an older and longer text";
    SaveTextFile(path.string(), {"a", "b"});
    EXPECT_EQ(readFile(path), "a\r\nb");
    // Only Document.txt may be in the folder: a temporary file left by the save would raise the
    // count.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_base), fs::directory_iterator{}), 1);

    const std::string missing = (m_base / "no such folder" / "x.txt").string();
    try {
        SaveTextFile(missing, {"a"});
        ADD_FAILURE() << "no failure reported";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + missing + "\". ", 0), 0u) << e.what();
    }
}

TEST(RtfDocument, EscapesCharacters) {
    struct Case {
        const char* name;
        std::string line;
        std::string body;
    };
    const Case cases[] = {
        {"plain", "Hello, world", "Hello, world"},
        {"specials", "a\\b{c}d", "a\\\\b\\{c\\}d"},
        {"tab", "a\tb", "a\\tab b"},
        {"control", "a\x01z", "a\\'01z"},
        {"latin", "\xC3\xA9t\xC3\xA9", "\\u233\\'3ft\\u233\\'3f"},
        {"top of the positive range", "\xE7\xBF\xBF", "\\u32767\\'3f"},
        {"negative unit", "\xEE\x80\x80", "\\u-8192\\'3f"},
        {"surrogate pair", "\xF0\x9F\x98\x80", "\\u-10179\\'3f\\u-8704\\'3f"},
        {"last code point", "\xF4\x8F\xBF\xBF", "\\u-9217\\'3f\\u-8193\\'3f"},
        {"invalid byte", "a\xFFz", "a\\u-3\\'3fz"},
        {"overlong form", "\xC0\xAF", "\\u-3\\'3f\\u-3\\'3f"},
        {"cut sequence", "\xE2\x82", "\\u-3\\'3f\\u-3\\'3f"},
    };
    const std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
                             "\\uc1\\pard\\f0\\fs20 ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RtfDocument({c.line}), head + c.body + "\\par\r\n}\r\n");
    }
    // \fs counts half points: 12 gives \fs24, and the \fs20 of the head means 10 points when no
    // size is passed.
    EXPECT_EQ(RtfDocument({}, 12),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
              "\\uc1\\pard\\f0\\fs24 }\r\n");
    EXPECT_EQ(RtfDocument({"a", "", "b"}), head + "a\\par\r\n\\par\r\nb\\par\r\n}\r\n");
}

TEST_F(TextExportTest, UnrtfReadsTheTextBack) {
    ASSERT_TRUE(fs::exists("/usr/bin/unrtf")) << "unrtf is needed (scripts/setup-deps --test)";
    // The last line puts a digit right after the hex digits of \'3f, to show that it is not
    // swallowed with them.
    const Lines lines = {
        "Plain words ",
        "{braces} and \\backslash\\ and {\\rtf1 not a header}",
        "",
        "   indented",
        "caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC 5 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 end",
        "\xC3\xA9"
        "9 after a non-ASCII character comes a digit",
    };
    // unrtf prints a run of spaces as one space; the exact bytes are checked above.
    std::string expected;
    for (const std::string& line : lines) expected += line + "\n";
    const auto collapsed = [](std::string text) {
        text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                   text.end());
        return text;
    };
    EXPECT_EQ(throughUnrtf(lines), collapsed(expected));
}

}  // namespace
}  // namespace pagimo::app
