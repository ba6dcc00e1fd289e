// The one exception type above the codecs: an environment failure (file, settings,
// process) with the text shown to the user, e.g. Cannot open file "x". No such file.
#pragma once

#include <stdexcept>
#include <string>

namespace pagimo {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot open file "%s". %s" and "Cannot create file "%s". %s".
inline std::string cannotOpenText(const std::string& path, const std::string& reason) {
    return "Cannot open file \"" + path + "\". " + reason;
}
inline std::string cannotCreateText(const std::string& path, const std::string& reason) {
    return "Cannot create file \"" + path + "\". " + reason;
}

}  // namespace pagimo
