/*
 * Hands the loading program a static table with the module's version and its open function.
 */
#include "formats/pdf_module.h"

extern "C" __attribute__((visibility("default"))) const pagimo::formats::PdfModule* pagimo_pdf_module() {
    static const pagimo::formats::PdfModule module{pagimo::formats::kPdfModuleVersion,
                                                   &pagimo::formats::OpenPdf};
    return &module;
}
