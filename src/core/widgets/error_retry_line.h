#pragma once

#include "core/theme/panel_palette.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace velnora {

// The list pages' error line: the error text and an outlined "Tekrar Dene" button with a
// refresh symbol, which emits retry().
class ErrorRetryLine : public QWidget {
    Q_OBJECT
public:
    explicit ErrorRetryLine(const PanelPalette &palette, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    QPushButton *retryButton() const { return button_; }
    void setPanelPalette(const PanelPalette &palette);

signals:
    void retry();

private:
    QLabel *label_;
    QPushButton *button_;
};

} // namespace velnora
