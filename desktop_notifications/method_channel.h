#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <string>

namespace velnora {

// An error answer of the other end of a channel.
class MethodChannelError : public std::runtime_error {
public:
    MethodChannelError(QString code, QString message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), code(std::move(code)),
          message(std::move(message))
    {
    }
    QString code;
    QString message;
};

using MethodCallHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

// A named, in-process message channel between the application side and a native side: a method
// name and Qt variant arguments in both directions, answered asynchronously; a handler that throws
// gives an error answer, which fails the call. One handler per side and name; a call without a
// handler on the other side fails with "unimplemented".
class MethodChannel {
public:
    enum class Side { application, native };

    explicit MethodChannel(QString name, Side side = Side::application);

    const QString &name() const { return name_; }

    // Calls the other side; the result is its answer.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;
    // Handles the calls of the other side; an empty handler removes it.
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QString name_;
    Side side_;
};

} // namespace velnora
