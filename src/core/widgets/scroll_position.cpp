#include "core/widgets/scroll_position.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace velnora {

namespace {

const char *const holdName = "scrollPositionHold";

// Holds one bar at a position while its list settles; a child of the bar, one per bar.
class PositionHold : public QObject {
public:
    PositionHold(QScrollBar *bar, int value) : QObject(bar), bar_(bar), value_(value)
    {
        setObjectName(QLatin1String(holdName));
        connect(bar, &QScrollBar::rangeChanged, this, [this] {
            if (!ended_)
                bar_->setValue(value_);
        });
        // The user's moves end the hold, and so does a move of the page's own (a value within
        // the range other than the kept one; a shrinking range only pushes the value to its end).
        connect(bar, &QScrollBar::actionTriggered, this, &PositionHold::end);
        connect(bar, &QScrollBar::sliderPressed, this, &PositionHold::end);
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
            if (value != value_ && value != bar_->maximum() && value != bar_->minimum())
                end();
        });
        bar_->setValue(value_);
    }

private:
    void end()
    {
        ended_ = true;
        deleteLater();
    }

    QScrollBar *bar_;
    int value_;
    bool ended_ = false;
};

void hold(QScrollBar *bar, int value)
{
    if (!bar)
        return;
    // A newer rebuild's position wins over one still held.
    for (QObject *earlier : bar->findChildren<QObject *>(QLatin1String(holdName), Qt::FindDirectChildrenOnly))
        delete earlier;
    if (value > bar->minimum())
        new PositionHold(bar, value);
}

} // namespace

ScrollPositionKeeper::ScrollPositionKeeper(QAbstractScrollArea *area, Qt::Orientations which)
{
    if (!area)
        return;
    if (which & Qt::Vertical) {
        vertical_ = area->verticalScrollBar();
        verticalValue_ = vertical_->value();
    }
    if (which & Qt::Horizontal) {
        horizontal_ = area->horizontalScrollBar();
        horizontalValue_ = horizontal_->value();
    }
}

ScrollPositionKeeper::~ScrollPositionKeeper()
{
    hold(horizontal_, horizontalValue_);
    hold(vertical_, verticalValue_);
}

} // namespace velnora
