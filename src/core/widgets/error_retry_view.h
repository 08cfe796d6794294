#pragma once

#include "core/theme/panel_palette.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace velnora {

// The list pages' error line: the failure text, centred, above a "Tekrar Dene" button with a
// refresh icon, outlined or filled.
class ErrorRetryView : public QWidget {
    Q_OBJECT
public:
    enum class ButtonStyle { outlined, filled };

    ErrorRetryView(const PanelPalette &palette, ButtonStyle style = ButtonStyle::outlined, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    QPushButton *retryButton() const { return button_; }
    void setPanelPalette(const PanelPalette &palette);

signals:
    void retryRequested();

private:
    ButtonStyle style_;
    QLabel *label_;
    QPushButton *button_;
};

} // namespace velnora
