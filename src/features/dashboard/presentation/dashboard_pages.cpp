#include "features/dashboard/presentation/dashboard_pages.h"

#include "core/theme/icon_font.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t constructionSymbol = 0xea3c;
constexpr QRgb offlineRed = 0xFFE3342F;

// A centred card (at most 520 wide) with a symbol, a title and a line of text.
void buildCard(QWidget &page, const PanelPalette &palette, char32_t symbol, const QColor &symbolColor,
               const QString &title, const QString &body, const QString &key)
{
    auto *outer = new QVBoxLayout(&page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();

    auto *card = new QFrame(&page);
    card->setObjectName(key);
    card->setMaximumWidth(520);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(key, palette.surface().name(QColor::HexArgb), palette.border().name(QColor::HexArgb)));
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(28, 28, 28, 28);
    inner->setSpacing(12);

    auto *icon = new QLabel(card);
    icon->setPixmap(IconFont::materialPixmap(symbol, 42, symbolColor));
    icon->setAlignment(Qt::AlignCenter);
    inner->addWidget(icon);

    auto *titleLabel = new QLabel(title, card);
    titleLabel->setObjectName(key + u"Title"_s);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    titleLabel->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(palette.text().name()));
    inner->addWidget(titleLabel);

    auto *bodyLabel = new QLabel(body, card);
    bodyLabel->setObjectName(key + u"Text"_s);
    bodyLabel->setAlignment(Qt::AlignCenter);
    bodyLabel->setWordWrap(true);
    bodyLabel->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(palette.mutedText().name()));
    inner->addWidget(bodyLabel);

    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(card, 1);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();
}

} // namespace

OfflineOrdersPage::OfflineOrdersPage(const PanelPalette &palette, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"offlineOrdersPage"_s);
    buildCard(*this, palette, MaterialSymbol::cloudOff, QColor::fromRgba(offlineRed), titleText, bodyText,
              u"offlineOrdersCard"_s);
}

PendingFeaturePage::PendingFeaturePage(const QString &title, const PanelPalette &palette, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"pendingFeaturePage"_s);
    buildCard(*this, palette, constructionSymbol, palette.mutedText(), title,
              u"Bu sayfa bu sürümde henüz kullanılamıyor."_s, u"pendingFeatureCard"_s);
}

} // namespace velnora
