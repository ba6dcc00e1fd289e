// File names as the system's bytes. A Linux file name is any bytes but "/" and NUL, not
// always UTF-8 (a Latin-1 "lat\xe4.tif" from an old disk); QString holds UTF-16. Here
// a name's valid UTF-8 becomes its characters and every other byte 0xHH the lone
// surrogate U+DCHH, which no valid UTF-8 decodes to, so bytes -> QString -> bytes gives
// the same bytes back. What a window shows is the name made printable.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QUrl;

namespace pagimo::app {

QString nameFromBytes(std::string_view bytes);
std::string bytesFromName(const QString& name);

// Qt's own file classes (QFileInfo, QDir) turn such bytes into U+FFFD: names of this
// form go through these instead.
// The name made absolute against the current folder, "." and ".." taken out.
QString absoluteName(const QString& name);
// The last part of the name.
QString fileNamePart(const QString& name);

// The local file a file:// address names, its percent escapes taken as bytes.
QString localFileName(const QUrl& url);

// The name (or a message naming it) on one line: a line break or other control character
// as "\n", "\t" or "\xHH", and a byte that is not UTF-8 as "\xHH".
QString printableName(const QString& name);

}  // namespace pagimo::app
