// Fuzzes the BMP reader (files with and without the file header): the input is the whole file.
#include <cstdint>

#include "formats/bmp_reader.h"
#include "fuzz/image_reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzImageReader(pagimo::formats::ReadBmp, pagimo::formats::ReadBmpHeader, data, size);
}
