// The frame header of a JPEG stream (ITU-T T.81, B.2.2): size, components and their
// sampling factors, read by walking the markers before the first scan.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pagimo::formats::detail {

struct JpegFrame {
    int width = 0;
    int height = 0;
    bool arithmetic = false;
    struct Component {
        int horizontal = 1;
        int vertical = 1;
    };
    std::vector<Component> components;
    // An Adobe APP14 marker's transform: 0 none (RGB or CMYK), 1 YCbCr, 2 YCCK; -1 without one.
    int adobeTransform = -1;
    bool jfif = false;
};

// The frame of the stream in data, or nothing when the data ends or breaks before one
// (every length is checked against the data first).
std::optional<JpegFrame> ReadJpegFrame(std::span<const std::uint8_t> data);

}  // namespace pagimo::formats::detail
