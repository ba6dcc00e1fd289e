// Fuzzes the Targa reader: the input is the whole file.
#include <cstdint>

#include "formats/tga_reader.h"
#include "fuzz/image_reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzImageReader(pagimo::formats::ReadTga, pagimo::formats::ReadTgaHeader, data, size);
}
