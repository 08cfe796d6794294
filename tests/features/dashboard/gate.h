#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

namespace velnora::test {

// Holds a fake's step until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen = true;
    void close() { isOpen = false; }
    void open()
    {
        isOpen = true;
        emit opened();
    }
    QCoro::Task<void> pass()
    {
        if (!isOpen)
            co_await qCoro(this, &Gate::opened);
    }
signals:
    void opened();
};

} // namespace velnora::test
