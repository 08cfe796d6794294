#pragma once

#include "core/theme/panel_palette.h"

#include <QString>
#include <QWidget>

namespace velnora {

// Shown in place of "Aktif Siparişler" and "İadeler" while the server cannot be reached.
class OfflineOrdersPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString titleText = QStringLiteral("Aktif siparişler çevrimdışıyken kullanılamaz");
    static inline const QString bodyText = QStringLiteral(
        "Online platform siparişleri canlı sunucu bağlantısı gerektirir. Masalar ve adisyon işlemleri yerel olarak "
        "çalışmaya devam eder.");

    explicit OfflineOrdersPage(const PanelPalette &palette, QWidget *parent = nullptr);
};

// Stands for a page whose feature this build does not carry yet: its title and a short note.
class PendingFeaturePage : public QWidget {
    Q_OBJECT
public:
    PendingFeaturePage(const QString &title, const PanelPalette &palette, QWidget *parent = nullptr);
};

} // namespace velnora
