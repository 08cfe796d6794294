#pragma once

#include <stdexcept>
#include <string>

namespace velnora {

// A JSON value of the wrong shape: a missing required field, or a field of the wrong kind.
// Kept apart from ApiException so that callers never take it for a connection failure.
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace velnora
