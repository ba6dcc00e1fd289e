/*
 * Carries file names between the system's bytes and QString, with a byte that is not part of valid
 * UTF-8 stored as a lone surrogate. The path functions turn a name into bytes, let std::filesystem
 * work on those and convert the result back, so Qt's own file name decoding is not involved.
 * printableName is for display only and its result is not meant to be turned back into a name.
 */
#include "app/widgets/file_names.h"

#include <QUrl>
#include <filesystem>

namespace pagimo::app {
namespace {

// A byte is added to this base, so 0xE4 becomes U+DCE4. Bytes below 0x80 are valid UTF-8 on their
// own and are not escaped.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at the start of bytes and its code point;
// 0 when the sequence is not valid (overlong, a surrogate, above U+10FFFF, cut short).
std::size_t utf8Sequence(std::string_view bytes, char32_t& code) {
    // Reads as unsigned, because char may be signed and a byte from 0x80 up would then be negative
    // in the comparisons.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Needs at least one byte; nameFromBytes calls it only while some are left.
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t least = 0;
    // The lead byte's high bits give the length, and least is the smallest code that needs that
    // length. The bytes C0 AF decode to 0x2F, which is below 0x80, so this overlong "/" is
    // refused.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Surrogates have to be refused: the bytes ED B3 A4 would decode to U+DCE4, the very code that
    // stands for the single byte E4.
    return code < least || surrogate || code > 0x10FFFF ? 0 : length;
}

bool isEscapedByte(char16_t unit) { return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF; }

QString hexByte(unsigned value) { return QString("\\x%1").arg(value, 2, 16, QChar('0')); }

}  // namespace

QString nameFromBytes(std::string_view bytes) {
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        char32_t code = 0;
        std::size_t length = utf8Sequence(bytes, code);
        if (length == 0) {
            // Only the first byte is escaped and decoding resumes at the next one. In
            // "lat\xe4.tif" the E4 announces three bytes but a full stop follows, so E4 becomes
            // U+DCE4 and ".tif" is read normally.
            code = kEscapeBase + static_cast<unsigned char>(bytes.front());
            length = 1;
        }
        name += QString::fromUcs4(&code, 1);
        bytes.remove_prefix(length);
    }
    return name;
}

// Runs of characters are UTF-8 (a lone surrogate of no byte, which only a name made
// elsewhere holds, as U+FFFD); each escaped byte is itself.
std::string bytesFromName(const QString& name) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(name.size()));
    qsizetype run = 0;
    // Encodes the characters collected since the last escape and starts the next run just after
    // position at.
    const auto endRun = [&](qsizetype at) {
        bytes += name.mid(run, at - run).toUtf8().toStdString();
        run = at + 1;
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        if (!isEscapedByte(unit)) continue;
        endRun(i);
        bytes += static_cast<char>(unit - kEscapeBase);
    }
    endRun(name.size());
    return bytes;
}

QString absoluteName(const QString& name) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(bytesFromName(name), failed);
    // The clean-up works on the text alone and does not look at the disk: "a/link/../b" becomes
    // "a/b" even where link is a symbolic link. When no absolute path can be formed the name comes
    // back as given.
    return failed ? name : nameFromBytes(absolute.lexically_normal().string());
}

// Empty for a name that ends in "/".
QString fileNamePart(const QString& name) {
    return nameFromBytes(std::filesystem::path(bytesFromName(name)).filename().string());
}

QString localFileName(const QUrl& url) {
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and "%E4" then becomes the
    // byte E4 without passing through a text decoder.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return nameFromBytes(std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
}

QString printableName(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (unit == '\n') shown += "\\n";
        else if (unit == '\t') shown += "\\t";
        else if (unit < 0x20 || unit == 0x7F) shown += hexByte(unit);
        else if (isEscapedByte(unit)) shown += hexByte(unit - kEscapeBase);
        else shown += c;
    }
    return shown;
}

}  // namespace pagimo::app
