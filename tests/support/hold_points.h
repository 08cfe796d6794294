#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velnora::test {

// The suspension points of the test doubles, counted in the order they are reached: the point
// with the armed index waits there until release(). A test holds a call at each of its awaits
// in turn by arming 0, 1, 2... and reading `trail` for how many there were.
class HoldPoints : public QObject {
    Q_OBJECT
public:
    QStringList trail; // the labels of the points passed since arm()
    std::optional<QString> heldAt;

    void arm(int index)
    {
        trail.clear();
        holdAt_ = index;
        heldAt.reset();
    }
    void disarm() { holdAt_ = -1; }
    bool isHolding() const { return heldAt.has_value(); }
    void release()
    {
        holdAt_ = -1;
        heldAt.reset();
        emit released();
    }

    QCoro::Task<void> pass(QString label)
    {
        const bool hold = int(trail.size()) == holdAt_;
        trail.append(label);
        if (!hold)
            co_return;
        heldAt = label;
        co_await qCoro(this, &HoldPoints::released);
    }

signals:
    void released();

private:
    int holdAt_ = -1;
};

} // namespace velnora::test
