/*
 * Builds the windows in member order, because the scan window, the tip's save callback and the
 * scan settings need the finished main window, which in turn receives plain pointers to the others
 * except the splash.
 */
#include "app/ui/app_windows.h"

namespace pagimo::app {

AppWindowSet::AppWindowSet(ProgramState& state, Shell& shell)
    : Form1(std::make_unique<TForm1>(state, shell)), FormScan(std::make_unique<TFormScan>(*Form1, shell)),
      Form2(std::make_unique<TForm2>(shell)), Form3(std::make_unique<TForm3>()),
      Form4(std::make_unique<TForm4>([form1 = Form1.get()](const std::string& name, const std::string& value) {
          form1->SaveReg(name, value);
      })),
      Form5(std::make_unique<TForm5>()), Form6(std::make_unique<TForm6>(*Form1)) {
    FormScan->setProgressWindow(Form5.get());
    Form1->setWindows({FormScan.get(), Form2.get(), Form4.get(), Form5.get(), Form6.get()});
}

}  // namespace pagimo::app
