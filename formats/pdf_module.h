// The entry point of pagimo-pdf.so, the module that holds the PDF reader (pdf_reader.h)
// with qpdf and poppler, so that the programs load them only when they open a PDF file.
// Both sides are built from the same sources; nothing but results crosses the boundary
// (the reader throws nothing).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "formats/pdf_reader.h"

namespace pagimo::formats {

inline constexpr int kPdfModuleVersion = 1;

struct PdfModule {
    int version = kPdfModuleVersion;
    PdfResult (*open)(std::span<const std::uint8_t> data, const PdfReadLimits& limits,
                      std::unique_ptr<PdfFile>& out) = nullptr;
};

inline constexpr const char* kPdfModuleFile = "pagimo-pdf.so";
inline constexpr const char* kPdfModuleEntry = "pagimo_pdf_module";

}  // namespace pagimo::formats

// The module's one exported function: its table.
extern "C" const pagimo::formats::PdfModule* pagimo_pdf_module();
