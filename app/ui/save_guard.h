// Keeps one save at a time: the command (its button and its menu entry) is off while it
// runs, also while it lets window events through.
#pragma once

#include <QAction>

namespace pagimo::app {

class SaveGuard {
public:
    SaveGuard(bool& running, QAction* command) : m_running(running), m_command(command) {
        m_running = true;
        m_command->setEnabled(false);
    }
    ~SaveGuard() {
        m_running = false;
        m_command->setEnabled(true);
    }
    SaveGuard(const SaveGuard&) = delete;
    SaveGuard& operator=(const SaveGuard&) = delete;

private:
    bool& m_running;
    QAction* m_command;
};

}  // namespace pagimo::app
