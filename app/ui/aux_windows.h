// The small windows of the main program: About, the start-up splash, the selection tip
// shown before an "OCR Sel." without a selection, and the progress window of the saves.
#pragma once

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace pagimo::app {

struct Shell;

// The maker's web address shown and opened by the About window.
inline constexpr const char* kMakerAddress = "https://www.tarnvik.example";

// How long showPainted waits for the window system to expose a new window.
inline constexpr std::chrono::milliseconds kExposeWait{200};

// Shows a top-level window and paints it before the caller blocks (the splash's wait, a
// save's reading and writing). Under a window manager a window is mapped some time after
// show(), and a paint before that is lost; so window system events other than user input
// are handled until the window is exposed, for kExposeWait at most, then it is repainted.
void showPainted(QWidget& window);

// Form2, About: the program, its version and a link to its web site.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(Shell& shell, QWidget* parent = nullptr);

public slots:
    void Label3Click();
    void Button1Click();

private:
    Shell& m_shell;
};

// Form3, the splash shown at start-up unless the first argument is "nosplash".
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

public slots:
    void Image2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Form4, the selection tip: how to draw a selection before "OCR Sel.".
class TForm4 : public QDialog {
    Q_OBJECT
public:
    using SaveSetting = std::function<void(const std::string& name, const std::string& value)>;
    // saveReg stores "disableSel" when the box is ticked and "Ok" pressed.
    explicit TForm4(SaveSetting saveReg, QWidget* parent = nullptr);

public slots:
    void Button1Click();

private:
    SaveSetting m_saveReg;
    QCheckBox* m_checkBox;
};

// Form5, the progress of the saves: a line of text, a bar and, when offered, Cancel.
class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    QLabel* Label1() const { return m_label1; }
    QProgressBar* ProgBar1() const { return m_progBar1; }

    // Offers a "Cancel" button under the progress bar, which then shows; the button and
    // Escape call onCancel. An empty function takes the offer back.
    void offerCancel(std::function<void()> onCancel);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_label1;
    QProgressBar* m_progBar1;
    QPushButton* m_cancel;
    std::function<void()> m_onCancel;
};

}  // namespace pagimo::app
