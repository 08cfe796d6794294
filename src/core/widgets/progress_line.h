#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace velnora {

// A thin horizontal progress bar that paints itself: a rounded track and its fill. A bar with a
// value fills that share of the track; a busy bar (no value) runs a segment across the track for
// as long as it is shown. Every change asks for a scheduled paint (update()), never an immediate
// one, so that it reaches the screen through a parent's graphics effect too.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    // The time the busy segment takes to run once across the track.
    static constexpr int busyPeriodMs = 1400;

    // A busy bar `height` pixels high in the palette's highlight colour.
    explicit ProgressLine(int height, QWidget *parent = nullptr);

    // The fill, and the track under it; an invalid track is the fill at a low opacity.
    void setColors(const QColor &fill, const QColor &track = {});
    QColor fillColor() const;
    QColor trackColor() const;
    // Rounds the track and the fill; 0 (the default) keeps square ends.
    void setCornerRadius(qreal radius);

    // Shows `share` of the track filled (clamped to 0..1) and ends the busy run.
    void setValue(double share);
    double value() const { return value_; }
    // A bar without a value: the segment runs while the bar is visible.
    void setBusy();
    bool isBusy() const { return busy_; }
    bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followVisibility();

    QColor fill_;
    QColor track_;
    qreal radius_ = 0;
    double value_ = 0;
    bool busy_ = true;
    bool shown_ = false; // between a show and a hide event, spontaneous ones included
    QVariantAnimation animation_;
};

} // namespace velnora
