// The state the main window, the OCR run and the scan window share for the whole run.
// One instance lives in main() and every window gets it by reference; one thread reads
// and writes it, so there is no lock.
#pragma once

#include <string>

namespace pagimo::app {

struct ProgramState {
    std::string CurrentDocumentPath;  // full path of the document shown in the main window
    int CurrentPage = 1;              // 1-based page of that document in the view
    int PageCount = 0;                // 0 until the first successful load
    int CleanupLevel = 1;             // 0..4, from the "Image Cleanup" box
    int RejectionLevel = 1;           // 0..3, from the "Character Rejection" box
    std::string WorkFolder;           // engine work folder, no trailing "/"
    std::string ScanTempFolder;       // where the scan window writes, with a trailing "/"
    std::string ProgramFolder;        // folder of the running program, with a trailing "/"
};

// The page count an open stores: a count below 2 becomes 1.
inline int openedPageCount(int countRead) { return countRead < 2 ? 1 : countRead; }

}  // namespace pagimo::app
