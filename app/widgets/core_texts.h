// The texts the Qt-free libraries make (a scanner's status line, why a batch ended, why a
// file cannot be opened) in the user's language. Those libraries write English; a window
// passes their text through here before it shows it.
#pragma once

#include <QString>

namespace pagimo::app {

// text in the language of the installed catalogue, when it is one of the libraries' fixed
// texts or follows one of their patterns ("Cannot open file "%1". %2", "Receiving page %1:
// %2 of %3 lines"); any other text, and every text without a catalogue, as it came.
QString translatedCoreText(const QString& text);

}  // namespace pagimo::app
