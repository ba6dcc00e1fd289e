// Status values returned by the codecs instead of exceptions.
#pragma once

#include <string_view>

namespace pagimo::formats {

enum class Status {
    Ok,
    Truncated,    // the data ended before the structure it announced
    BadHeader,    // not the format, or a header field out of range
    BadCode,      // an undecodable code in coded data
    Unsupported,  // a valid feature this code does not handle
    TooLarge,     // declared sizes exceed the limits or the data that backs them
    Overflow,     // output would exceed the space the caller gave
    WriteFailed,  // a stream accepted fewer bytes than written
    Internal,     // an impossible branch: a bug
};

constexpr std::string_view statusText(Status s) {
    switch (s) {
    case Status::Ok: return "ok";
    case Status::Truncated: return "data is truncated";
    case Status::BadHeader: return "bad header";
    case Status::BadCode: return "bad code in compressed data";
    case Status::Unsupported: return "unsupported feature";
    case Status::TooLarge: return "image too large";
    case Status::Overflow: return "output overflow";
    case Status::WriteFailed: return "write failed";
    case Status::Internal: return "internal error";
    }
    return "unknown status";
}

}  // namespace pagimo::formats
