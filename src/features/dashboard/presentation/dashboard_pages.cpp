/*
 * Builds the centred card shown when a page has no content of its own, either offline or not yet
 * available. The two subclasses only supply symbol, colour, texts and a key; the base constructor
 * lays out the widgets once. Colours are applied in a separate step, so a theme change restyles
 * the same widgets.
 */
#include "features/dashboard/presentation/dashboard_pages.h"

#include "core/theme/icon_font.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t constructionSymbol = 0xea3c;
// QRgb is laid out as AARRGGBB, so the leading FF makes the colour opaque.
constexpr QRgb offlineRed = 0xFFE3342F;

} // namespace

CardPage::CardPage(const PanelPalette &palette, char32_t symbol, std::optional<QColor> symbolColor,
                   const QString &title, const QString &body, const QString &key, QWidget *parent)
    : PanelPage(parent), palette_(palette), symbol_(symbol), symbolColor_(std::move(symbolColor)), key_(key)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();

    card_ = new QFrame(this);
    card_->setObjectName(key);
    card_->setMaximumWidth(520);
    auto *inner = new QVBoxLayout(card_);
    inner->setContentsMargins(28, 28, 28, 28);
    inner->setSpacing(12);

    icon_ = new QLabel(card_);
    icon_->setAlignment(Qt::AlignCenter);
    inner->addWidget(icon_);

    title_ = new QLabel(title, card_);
    // Derived from the card's key: "offlineOrdersCard" gives "offlineOrdersCardTitle".
    title_->setObjectName(key + u"Title"_s);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    inner->addWidget(title_);

    body_ = new QLabel(body, card_);
    body_->setObjectName(key + u"Text"_s);
    body_->setAlignment(Qt::AlignCenter);
    body_->setWordWrap(true);
    inner->addWidget(body_);

    auto *centre = new QHBoxLayout;
    centre->addStretch();
    // The card takes the width first, up to its maximum; the stretches share the rest. On an 800
    // wide page 752 remain inside the margins, so 116 go to each side.
    centre->addWidget(card_, 1);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();
    // Must come last, since it uses all four widgets. setPanelPalette() would return early here
    // because palette_ is already set.
    applyPalette();
}

void CardPage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    applyPalette();
}

void CardPage::applyPalette()
{
    // The selector needs the object name: QLabel is a QFrame too, so a plain QFrame rule would
    // also draw the border around the labels.
    card_->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                             .arg(key_, palette_.surface().name(QColor::HexArgb),
                                  palette_.border().name(QColor::HexArgb)));
    // The colour is baked into the pixmap, so each palette change renders it again.
    icon_->setPixmap(IconFont::materialPixmap(symbol_, 42, symbolColor_.value_or(palette_.mutedText())));
    title_->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(palette_.text().name()));
    body_->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(palette_.mutedText().name()));
}

OfflineOrdersPage::OfflineOrdersPage(const PanelPalette &palette, QWidget *parent)
    : CardPage(palette, MaterialSymbol::cloudOff, QColor::fromRgba(offlineRed), titleText, bodyText,
               u"offlineOrdersCard"_s, parent)
{
    setObjectName(u"offlineOrdersPage"_s);
}

// With no symbol colour given, the icon follows the palette, unlike the offline page's fixed red.
PendingFeaturePage::PendingFeaturePage(const QString &title, const PanelPalette &palette, QWidget *parent)
    : CardPage(palette, constructionSymbol, std::nullopt, title, u"Bu sayfa bu sürümde henüz kullanılamıyor."_s,
               u"pendingFeatureCard"_s, parent)
{
    setObjectName(u"pendingFeaturePage"_s);
}

} // namespace velnora
