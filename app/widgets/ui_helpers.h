// Small helpers the windows share when they build their controls.
#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

namespace pagimo::app {

// Gives a control its name, by which every window and test reaches it.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The child of `parent` named `name`, which the window made itself. A missing one (a control
// renamed in one place only) ends the program with a message naming it, never a null
// dereference.
template <typename T>
T* requireChild(const QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(name);
    if (child == nullptr)
        qFatal("No %s named \"%s\" in %s", T::staticMetaObject.className(), name,
               qPrintable(parent->objectName()));
    return child;
}

// The palette's text colour when it reads well on `background`, else black or white: a
// fixed light colour under a dark theme needs dark text.
inline QColor readableOn(const QColor& background, const QColor& text) {
    constexpr int kMinimumContrast = 110;
    if (std::abs(text.lightness() - background.lightness()) >= kMinimumContrast) return text;
    return background.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

// Fills the widget's background with colour, with text that reads on it.
inline void setBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, role, readableOn(colour, palette.color(group, role)));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Places a top-level window in the middle of its screen's available area.
inline void centreOnScreen(QWidget& window) {
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
}

}  // namespace pagimo::app
