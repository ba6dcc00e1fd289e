// Turns a failed allocation while reading a file into the error the user sees.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "platform/error.h"

namespace pagimo::app {

inline constexpr const char* kTooLargeText = "The image is too large.";

// Runs read(); std::bad_alloc or std::length_error out of it becomes pagimo::Error
// "Cannot open file "<path>". The image is too large.".
template <typename Read>
decltype(auto) GuardedRead(const std::string& path, Read&& read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw Error(cannotOpenText(path, kTooLargeText));
    } catch (const std::length_error&) {
        throw Error(cannotOpenText(path, kTooLargeText));
    }
}

}  // namespace pagimo::app
