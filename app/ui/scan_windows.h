// The scan window and the scan settings window as the main window opens them: their frame
// and size. Their controls and scanning come with the scanner code.
#pragma once

#include <QDialog>
#include <QWidget>

namespace pagimo::app {

class TFormScan : public QWidget {
    Q_OBJECT
public:
    explicit TFormScan(QWidget* parent = nullptr);
};

class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);
};

}  // namespace pagimo::app
