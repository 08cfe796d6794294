#pragma once

#include <optional>

namespace velnora {

// The process-wide internet-available flag: not set at start, written by the connection
// monitor after every probe and read by the REST client. Only false has an effect.
class ConnectionAvailability {
public:
    static ConnectionAvailability &instance();

    std::optional<bool> internetAvailable() const { return internetAvailable_; }
    void setInternetAvailable(bool available) { internetAvailable_ = available; }
    void reset() { internetAvailable_.reset(); }

private:
    std::optional<bool> internetAvailable_;
};

} // namespace velnora
