#pragma once

#include <QLabel>

namespace velnora {

// A one-line label that cuts its text with an ellipsis when it does not fit; the full text is
// kept as text() and offered as the tooltip while it is cut.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velnora
