// Small helpers the windows share when they build their controls.
#pragma once

#include <QColor>
#include <QObject>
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
