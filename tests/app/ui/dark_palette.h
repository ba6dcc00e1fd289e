// A dark Fusion palette, as desktops with a dark theme give Qt programs: the windows'
// tests and the dark screenshots use it.
#pragma once

#include <QColor>
#include <QPalette>

namespace pagimo::app::testing {

// Derives a whole palette from the window grey, so that roles not named below still get shades
// that suit it, then fixes the roles that matter for reading: light text of 230 on greys of 53 and
// 35. setColor without a group writes the active, inactive and disabled colours alike.
inline QPalette darkPalette() {
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    const QColor disabledText(127, 127, 127);
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(42, 130, 218));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    // Has to come after the calls above: they also wrote 230 into the disabled group, and run
    // later they would wipe out this grey of 127.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

}  // namespace pagimo::app::testing
