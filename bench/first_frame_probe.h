#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace velnora::bench {

// Watches the paint events of the process; once a widget that `wanted` accepts has been painted
// and its frame has been handed to the platform, prints "frame" and ends the process at once.
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(std::function<bool(const QWidget &)> wanted) : wanted_(std::move(wanted)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()
            && wanted_(*static_cast<QWidget *>(watched))) {
            seen_ = true;
            // The rest of this frame is painted and flushed before the next turn of the loop.
            QTimer::singleShot(0, [] {
                std::fputs("frame\n", stdout);
                std::fflush(stdout);
                ::_exit(0);
            });
        }
        return false;
    }

private:
    std::function<bool(const QWidget &)> wanted_;
    bool seen_ = false;
};

} // namespace velnora::bench
