// The view's single-image I/O: reads a page of a file into the view it is attached to,
// with the I/O parameters of the page shown.
#pragma once

#include <string>

#include "formats/io_params.h"

namespace pagimo::app {

class TImageEnView;

class TImageEnIO {
public:
    explicit TImageEnIO(TImageEnView& view) : m_view(view) {}

    formats::TIOParamsVals& Params() { return m_params; }

    // Shows page Params().ImageIndex of a TIFF file (or of a PDF file, named so) and returns
    // the file's page count.
    // Throws pagimo::Error ("Cannot open file ...") and leaves the view as it was when the
    // file cannot be read.
    int LoadTiffPage(const std::string& path);

    // Shows an image file, the reader chosen by its extension. Returns false, showing
    // nothing new, when no reader claims the extension; other failures throw.
    bool LoadImageFile(const std::string& path);

private:
    TImageEnView& m_view;
    formats::TIOParamsVals m_params;
};

}  // namespace pagimo::app
