/*
 * Stacks a wrapped message over a retry button and passes the button's click on as the retry()
 * signal; what is retried is up to whoever connects to it. The constructor builds the widgets
 * once, and setPanelPalette() does the colouring, both at the start and on a later palette change.
 */
#include "core/widgets/error_retry_line.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

ErrorRetryLine::ErrorRetryLine(const PanelPalette &palette, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"errorRetryLine"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(12);
    label_ = new QLabel(this);
    label_->setObjectName(u"errorRetryText"_s);
    label_->setTextFormat(Qt::PlainText); // server messages are shown as they are
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    column->addWidget(label_);
    button_ = new QPushButton(u"Tekrar Dene"_s, this);
    button_->setObjectName(u"retryButton"_s);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFixedHeight(40);
    // Keeps Enter from pressing the button when the line stands in a QDialog, where push buttons
    // are auto-default otherwise.
    button_->setAutoDefault(false);
    connect(button_, &QPushButton::clicked, this, &ErrorRetryLine::retry);
    column->addWidget(button_, 0, Qt::AlignCenter);
    // Comes last because it styles the label and the button, which must both exist by then.
    setPanelPalette(palette);
}

void ErrorRetryLine::setMessage(const QString &message)
{
    label_->setText(message);
}

QString ErrorRetryLine::message() const
{
    return label_->text();
}

// The icon and the style sheet carry the colours they were made with, so both are rebuilt here for
// a new palette; the message text is not touched.
void ErrorRetryLine::setPanelPalette(const PanelPalette &palette)
{
    setLabelStyle(*label_, panelFont(14, QFont::Normal), palette.text());
    button_->setIcon(IconFont::materialIcon(MaterialSymbol::refresh, palette.text()));
    button_->setStyleSheet(u"QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 9px;"
                           u" padding: 0 16px; font-size: 14px; font-weight: 600; }"
                           u"QPushButton:hover { background: %3; }"_s.arg(cssColor(palette.text()),
                                                                         cssColor(palette.border()),
                                                                         cssColor(palette.hover())));
}

} // namespace velnora
