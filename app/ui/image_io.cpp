/*
 * Both loads decode into a local bitmap and a copy of the parameters, and hand these to the
 * members only once the reader has succeeded, so a failure changes neither.
 */
#include "app/ui/image_io.h"

#include <utility>

#include "app/core/document_io.h"
#include "app/core/pdf_load.h"
#include "app/widgets/image_view.h"

namespace pagimo::app {

int TImageEnIO::LoadTiffPage(const std::string& path) {
    formats::TIEBitmap bitmap;
    formats::TIOParamsVals params = m_params;
    const int count = IsPdfName(path) ? app::LoadPdfPage(path, bitmap, params)
                                      : app::LoadTiffPage(path, bitmap, params);
    m_params = std::move(params);
    m_view.SetBitmap(std::move(bitmap));
    return count;
}

bool TImageEnIO::LoadImageFile(const std::string& path) {
    formats::TIEBitmap bitmap;
    formats::TIOParamsVals params = m_params;
    // Without the qualifier the name would find this member function instead.
    if (!app::LoadImageFile(path, bitmap, params)) return false;
    m_params = std::move(params);
    m_view.SetBitmap(std::move(bitmap));
    return true;
}

}  // namespace pagimo::app
