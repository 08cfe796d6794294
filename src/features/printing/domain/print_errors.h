#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace velnora {

// A state error of receipt printing; its text form is "Bad state: " and the message.
class ReceiptStateError : public std::exception {
public:
    explicit ReceiptStateError(QString message)
        : message(std::move(message)), what_(textForm().toStdString()) {}
    const char *what() const noexcept override { return what_.c_str(); }
    QString textForm() const { return QStringLiteral("Bad state: ") + message; }

    QString message;

private:
    std::string what_;
};

// A failure of the printing service; `message` is its text as the service reports it.
class PrintServiceError : public std::exception {
public:
    explicit PrintServiceError(QString message) : message(std::move(message)), what_(this->message.toStdString()) {}
    const char *what() const noexcept override { return what_.c_str(); }

    QString message;

private:
    std::string what_;
};

namespace print_texts {
// The failure text of a printer step given up at its limit.
inline const QString timedOutText = QStringLiteral("Yazıcı zamanında yanıt vermedi.");
} // namespace print_texts

// The text form of a failure as the printing texts show it.
QString printFailureText(std::exception_ptr error);

} // namespace velnora
