// Fuzzes the JPEG 2000 (codestream or JP2 file) reader: the input is the whole file.
#include <cstdint>

#include "formats/jpeg2000_reader.h"
#include "fuzz/image_reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzImageReader(pagimo::formats::ReadJpeg2000, pagimo::formats::ReadJpeg2000Header, data, size);
}
