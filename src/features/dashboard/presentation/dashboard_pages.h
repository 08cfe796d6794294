#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"

#include <QColor>
#include <QString>

#include <optional>

class QFrame;
class QLabel;

namespace velnora {

// A page of one centred card (at most 520 wide): a symbol, a title and a line of text.
class CardPage : public PanelPage {
    Q_OBJECT
public:
    void setPanelPalette(const PanelPalette &palette) override;

protected:
    CardPage(const PanelPalette &palette, char32_t symbol, std::optional<QColor> symbolColor, const QString &title,
             const QString &body, const QString &key, QWidget *parent);

private:
    void applyPalette();

    PanelPalette palette_;
    char32_t symbol_;
    std::optional<QColor> symbolColor_; // none: the palette's muted text colour
    QString key_;
    QFrame *card_ = nullptr;
    QLabel *icon_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *body_ = nullptr;
};

// Shown in place of "Aktif Siparişler" and "İadeler" while the server cannot be reached.
class OfflineOrdersPage : public CardPage {
    Q_OBJECT
public:
    static inline const QString titleText = QStringLiteral("Aktif siparişler çevrimdışıyken kullanılamaz");
    static inline const QString bodyText = QStringLiteral(
        "Online platform siparişleri canlı sunucu bağlantısı gerektirir. Masalar ve adisyon işlemleri yerel olarak "
        "çalışmaya devam eder.");

    explicit OfflineOrdersPage(const PanelPalette &palette, QWidget *parent = nullptr);
};

// Stands for a page whose feature this build does not carry yet: its title and a short note.
class PendingFeaturePage : public CardPage {
    Q_OBJECT
public:
    PendingFeaturePage(const QString &title, const PanelPalette &palette, QWidget *parent = nullptr);
};

} // namespace velnora
