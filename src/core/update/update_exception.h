#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace velnora {

// A self-update failure whose Turkish message is shown to the user as it is.
class UpdateException : public std::exception {
public:
    explicit UpdateException(QString message) : message(std::move(message)), what_(this->message.toStdString()) {}
    const char *what() const noexcept override { return what_.c_str(); }

    QString message;

private:
    std::string what_;
};

// A manifest, history or version text of the wrong form (translated by the callers).
class UpdateFormatError : public std::runtime_error {
public:
    explicit UpdateFormatError(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// A JSON value of the wrong type: passed on untranslated.
class UpdateTypeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

} // namespace velnora
