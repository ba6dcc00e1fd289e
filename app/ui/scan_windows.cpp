/*
 * Constructors that give the two scanning windows their object names and captions; the scan window
 * also gets its frame style and fixed size.
 */
#include "app/ui/scan_windows.h"

namespace pagimo::app {

TFormScan::TFormScan(QWidget* parent) : QWidget(parent) {
    setObjectName("FormScan");
    setWindowTitle("Twain Scanning");
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(445, 353);
}

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
    setObjectName("Form6");
    setWindowTitle("Settings");
}

}  // namespace pagimo::app
