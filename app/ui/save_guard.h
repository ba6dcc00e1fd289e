// Keeps one save at a time: the command and its menu entry are off while it runs, also
// while it lets window events through.
#pragma once

#include <QAction>
#include <QToolButton>

namespace pagimo::app {

class SaveGuard {
public:
    SaveGuard(bool& running, QToolButton* button, QAction* entry)
        : m_running(running), m_button(button), m_entry(entry) {
        m_running = true;
        m_button->setEnabled(false);
        m_entry->setEnabled(false);
    }
    ~SaveGuard() {
        m_running = false;
        m_button->setEnabled(true);
        m_entry->setEnabled(true);
    }
    SaveGuard(const SaveGuard&) = delete;
    SaveGuard& operator=(const SaveGuard&) = delete;

private:
    bool& m_running;
    QToolButton* m_button;
    QAction* m_entry;
};

}  // namespace pagimo::app
