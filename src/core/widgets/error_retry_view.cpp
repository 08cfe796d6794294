/*
 * Centres a failure text and a retry button in the space it is given and turns the button's click
 * into retryRequested(). The button style is fixed at construction and kept in style_, because
 * setPanelPalette() needs it again each time it works out the colours.
 */
#include "core/widgets/error_retry_view.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/busy_control.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

ErrorRetryView::ErrorRetryView(const PanelPalette &palette, ButtonStyle style, QWidget *parent)
    : QWidget(parent), style_(style)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 24);
    layout->setSpacing(12);
    // This stretch and the equal one after the button share the spare height, which keeps the pair
    // in the vertical middle.
    layout->addStretch(1);
    label_ = new QLabel(this);
    label_->setObjectName(u"errorRetryText"_s);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_);
    button_ = new QPushButton(u"Tekrar Dene"_s, this);
    button_->setObjectName(u"retryButton"_s);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setMinimumHeight(40);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(button_, &QPushButton::clicked, this, &ErrorRetryView::retryRequested);
    BusyControl::watch(button_); // the view goes while the retry loads
    setPanelPalette(palette);
}

void ErrorRetryView::setText(const QString &text)
{
    label_->setText(text);
}

QString ErrorRetryView::text() const
{
    return label_->text();
}

void ErrorRetryView::setPanelPalette(const PanelPalette &palette)
{
    setLabelStyle(*label_, panelFont(14, QFont::Normal), palette.text());
    const bool filled = style_ == ButtonStyle::filled;
    // A filled button needs ink that stands out from the accent: near-black on a dark palette,
    // white on a light one. An outlined button uses the palette's text colour. The icon takes the
    // same ink as the caption.
    const QColor ink = filled ? (palette.isDark() ? QColor(0xFF111314) : QColor(Qt::white)) : palette.text();
    button_->setIcon(IconFont::materialIcon(MaterialSymbol::refresh, ink));
    // Filled buttons draw the border in the accent too, so both styles keep the same size. On
    // hover, darker(110) divides the accent's brightness by 1.1, for example from 220 to 200.
    button_->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 0 16px;"
        u" font-size: 14px; font-weight: 600; } QPushButton:hover { background: %4; }"_s.arg(
            filled ? cssColor(palette.accent()) : u"transparent"_s, cssColor(ink),
            filled ? cssColor(palette.accent()) : cssColor(controlEdge(palette)),
            filled ? cssColor(palette.accent().darker(110)) : cssColor(palette.hover())));
}

} // namespace velnora
