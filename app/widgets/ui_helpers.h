// Small helpers the windows share when they build their controls.
#pragma once

#include <QColor>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace pagimo::app {

// Gives a control its name, by which every window and test reaches it.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Fills the widget's background with colour.
inline void setBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Places a top-level window in the middle of its screen's available area.
inline void centreOnScreen(QWidget& window) {
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
}

}  // namespace pagimo::app
