#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace velnora {

// An indeterminate progress ring of a fixed size; turns only while it is visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter, qreal strokeWidth, QColor color = {}, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QSize sizeHint() const override { return {diameter_, diameter_}; }
    bool isSpinning() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter_;
    qreal strokeWidth_;
    QColor color_;
    int angle_ = 0;
    QTimer timer_;
};

} // namespace velnora
