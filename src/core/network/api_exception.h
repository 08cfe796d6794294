#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace velnora {

// The failure of one server call; `message` is shown to the user as it is.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt, bool isNetworkError = false)
        : message(std::move(message)), statusCode(statusCode), isNetworkError(isNetworkError),
          what_(this->message.toStdString())
    {
    }

    const char *what() const noexcept override { return what_.c_str(); }

    // The local-data rule: unreachable, unusable or failing (5xx) servers let callers use local data.
    bool allowsLocalData() const { return isNetworkError || (statusCode && *statusCode >= 500); }

    QString message;
    std::optional<int> statusCode;
    bool isNetworkError;
    // The request may have reached the server although no usable answer came: it timed out, its
    // connection broke after it was written, or a 2xx answer could not be read.
    bool mayHaveArrived = false;

private:
    std::string what_;
};

} // namespace velnora
