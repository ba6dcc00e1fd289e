// Fuzzes the icon and cursor reader: the input is the whole file.
#include <cstdint>

#include "formats/ico_reader.h"
#include "fuzz/image_reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzImageReader(pagimo::formats::ReadIco, pagimo::formats::ReadIcoHeader, data, size);
}
