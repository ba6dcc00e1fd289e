// Fuzzes the conversion of a native transfer's packed bitmap: the input is the whole
// block the source handed over.
#include <cstdint>
#include <span>

#include "scan/native_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pagimo::formats::TIEBitmap page;
    const auto status = pagimo::scan::ConvertPackedDib(std::span(data, size), page);
    if (status == pagimo::formats::Status::Ok && page.Empty()) __builtin_trap();
    return 0;
}
