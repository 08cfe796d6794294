/*
 * Draws a faint full ring with a stronger arc over it and turns the arc by a timer. Showing the
 * widget starts the timer and hiding it stops it, so a hidden spinner costs no repaints and
 * resumes from the angle it had.
 */
#include "core/widgets/spinner.h"

#include <QPainter>

namespace velnora {

namespace {
constexpr int frameMilliseconds = 16;
// A full turn takes 360 / 6 = 60 ticks of 16 ms, about 0.96 s.
constexpr int degreesPerFrame = 6;
} // namespace

Spinner::Spinner(int diameter, qreal strokeWidth, QColor color, QWidget *parent)
    : QWidget(parent), diameter_(diameter), strokeWidth_(strokeWidth), color_(std::move(color))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    timer_.setInterval(frameMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + degreesPerFrame) % 360;
        update();
    });
}

void Spinner::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Resolved at every paint, so a spinner without a valid colour follows palette changes.
    const QColor color = color_.isValid() ? color_ : palette().color(QPalette::Highlight);
    // The pen straddles the ring's outline, so half its width must fit inside; a stroke of 3 gives
    // an inset of 2.
    const qreal inset = strokeWidth_ / 2.0 + 0.5;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);

    QColor track = color;
    track.setAlphaF(0.15);
    painter.setPen(QPen(track, strokeWidth_));
    painter.drawEllipse(ring);

    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the growing angle_ is
    // negated below.
    QPen pen(color, strokeWidth_);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // A quarter-to-three-quarter arc that turns clockwise.
    painter.drawArc(ring, -angle_ * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    timer_.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}

} // namespace velnora
