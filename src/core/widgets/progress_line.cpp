/*
 * Draws a progress bar in one of two modes, a fixed share or a moving segment. The setters and the
 * show and hide events change the state, then followVisibility() alone starts or stops the
 * animation from it. Each animation step only schedules a paint, and paintEvent() reads the
 * current phase or value.
 */
#include "core/widgets/progress_line.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velnora {

namespace {
// The busy segment's share of the track.
constexpr double busySegment = 0.35;
constexpr double defaultTrackOpacity = 0.18;
} // namespace

ProgressLine::ProgressLine(int height, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(busyPeriodMs);
    animation_.setEasingCurve(QEasingCurve::InOutQuad);
    animation_.setLoopCount(-1);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressLine::setColors(const QColor &fill, const QColor &track)
{
    if (fill == fill_ && track == track_)
        return;
    fill_ = fill;
    track_ = track;
    update();
}

// Resolved at each call, so an unset fill follows the current palette.
QColor ProgressLine::fillColor() const
{
    return fill_.isValid() ? fill_ : palette().color(QPalette::Highlight);
}

QColor ProgressLine::trackColor() const
{
    if (track_.isValid())
        return track_;
    QColor track = fillColor();
    // Scales the fill's own alpha: a fill at 0.5 gives a track at 0.09.
    track.setAlphaF(track.alphaF() * defaultTrackOpacity);
    return track;
}

void ProgressLine::setCornerRadius(qreal radius)
{
    radius_ = std::max<qreal>(0, radius);
    update();
}

void ProgressLine::setValue(double share)
{
    const double clamped = std::clamp(share, 0.0, 1.0);
    // A busy bar already holds value 0, so setValue(0) must get past this check to end the busy
    // run.
    if (!busy_ && clamped == value_)
        return;
    busy_ = false;
    value_ = clamped;
    followVisibility();
    update();
}

void ProgressLine::setBusy()
{
    if (busy_)
        return;
    busy_ = true;
    value_ = 0;
    followVisibility();
    update();
}

QSize ProgressLine::sizeHint() const
{
    return {160, height()};
}

QSize ProgressLine::minimumSizeHint() const
{
    return {0, height()};
}

void ProgressLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF bar = rect();
    const qreal radius = std::min(radius_, bar.height() / 2);
    QPainterPath track;
    track.addRoundedRect(bar, radius, radius);
    painter.fillPath(track, trackColor());
    // Keeps the fill inside the track's rounded ends, also while the segment is partly outside the
    // bar.
    painter.setClipPath(track);

    QRectF filled;
    if (busy_) {
        // The segment comes in at the left end and leaves at the right one.
        const double phase = animation_.currentValue().toDouble();
        const qreal segment = bar.width() * busySegment;
        // On a 200 pixel bar the segment is 70 wide and its left edge goes from -70 to 200, at 65
        // halfway. It is out of sight at both ends, so the loop's jump back does not show.
        filled = QRectF(bar.left() - segment + phase * (bar.width() + segment), bar.top(), segment, bar.height());
    } else {
        filled = QRectF(bar.left(), bar.top(), bar.width() * value_, bar.height());
    }
    if (filled.width() <= 0)
        return;
    painter.setBrush(fillColor());
    painter.drawRoundedRect(filled, radius, radius);
}

void ProgressLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    shown_ = true;
    followVisibility();
}

void ProgressLine::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    shown_ = false;
    followVisibility();
}

void ProgressLine::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // No palette colour is stored, so a repaint is enough to pick up the new one.
    if (event->type() == QEvent::PaletteChange)
        update();
}

// Must run after every change of busy_ or shown_. Repeated calls leave a running animation at its
// phase; after a stop it starts from the left again.
void ProgressLine::followVisibility()
{
    const bool run = busy_ && shown_;
    if (run && animation_.state() != QAbstractAnimation::Running)
        animation_.start();
    else if (!run && animation_.state() != QAbstractAnimation::Stopped)
        animation_.stop();
}

} // namespace velnora
