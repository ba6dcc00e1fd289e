// Every window of the main program, created once in the fixed order main window, scan
// window, About, splash, selection tip, progress, scan settings, and kept for the run.
#pragma once

#include <memory>

#include "app/core/program_state.h"
#include "app/ui/aux_windows.h"
#include "app/ui/main_window.h"
#include "app/ui/scan_windows.h"
#include "app/ui/shell.h"

namespace pagimo::app {

struct AppWindowSet {
    // Creates the windows in order (the main window's creation prepares the work folders
    // and opens the sample document) and hands the main window the others.
    AppWindowSet(ProgramState& state, Shell& shell);

    // Destroyed in reverse order, the main window last.
    std::unique_ptr<TForm1> Form1;        // the main window
    std::unique_ptr<TFormScan> FormScan;  // the scan window
    std::unique_ptr<TForm2> Form2;        // About
    std::unique_ptr<TForm3> Form3;        // the start-up splash
    std::unique_ptr<TForm4> Form4;        // the selection tip of "OCR Sel."
    std::unique_ptr<TForm5> Form5;        // the saves' progress
    std::unique_ptr<TForm6> Form6;        // scan settings
};

}  // namespace pagimo::app
