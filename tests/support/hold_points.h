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
        holdLabel_.reset();
        heldAt.reset();
    }
    // Holds at the first point with this label from now on.
    void armAt(const QString &label)
    {
        arm(-1);
        holdLabel_ = label;
    }
    void disarm()
    {
        holdAt_ = -1;
        holdLabel_.reset();
    }
    bool isHolding() const { return heldAt.has_value(); }
    void release()
    {
        disarm();
        heldAt.reset();
        emit released();
    }

    QCoro::Task<void> pass(QString label)
    {
        const bool hold = int(trail.size()) == holdAt_ || (holdLabel_ && *holdLabel_ == label);
        trail.append(label);
        if (!hold)
            co_return;
        disarm();
        heldAt = label;
        co_await qCoro(this, &HoldPoints::released);
    }

signals:
    void released();

private:
    int holdAt_ = -1;
    std::optional<QString> holdLabel_;
};

} // namespace velnora::test
