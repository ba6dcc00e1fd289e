// The scan settings window: three troubleshooting options of the scanner and "Keep Grey
// Pages Grey" (grey pages stored as 8-bit grey, not thresholded), kept in the settings
// store under "bw", "2", "3" and "keepgrey" as "true" or "false", all off by default.
// Opened modally; "Ok" stores them, the close box discards the changes.
#pragma once

#include <QDialog>
#include <array>

class QCheckBox;

namespace pagimo::app {

class TForm1;

class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(TForm1& form1, QWidget* parent = nullptr);

public slots:
    void FormActivate();
    void Button1Click();
    void Button3Click();

protected:
    // The stored options are read each time the window is shown: a modal window becomes
    // active only then (coming back from another program keeps what the user ticked).
    void showEvent(QShowEvent* event) override;

private:
    TForm1& m_form1;
    // "Correct B+W Negative Images", "Twain Buffered Transfer", "File transfer mode",
    // "Keep Grey Pages Grey".
    std::array<QCheckBox*, 4> m_boxes{};
};

}  // namespace pagimo::app
