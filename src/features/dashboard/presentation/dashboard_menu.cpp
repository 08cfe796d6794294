/*
 * Holds the fixed table of dashboard sections, with their symbols and child pages, behind a single
 * accessor.
 */
#include "features/dashboard/presentation/dashboard_menu.h"

namespace velnora {

using namespace Qt::StringLiterals;

const QList<DashboardMenuEntry> &dashboardMenu()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    // "Masalar" is both a section and a child page, so a title alone does not identify an entry.
    static const QList<DashboardMenuEntry> menu{
        {u"Masalar"_s, IconStyle::regular, 0xF247, {}},
        {u"Sipariş Yönetimi"_s, IconStyle::solid, 0xF543, {u"Aktif Siparişler"_s, u"Geçmiş Siparişler"_s, u"İadeler"_s}},
        {u"Mağaza Yönetimi"_s, IconStyle::solid, 0xF54E, {}},
        {u"Masa Yönetimi"_s, IconStyle::solid, 0xF6C0, {u"Masalar"_s, u"Geçmiş Adisyonlar"_s, u"Raporlar"_s}},
        {u"Ürün Yönetimi"_s,
         IconStyle::solid,
         0xF805,
         {u"Kategoriler"_s, u"Varyantlar"_s, u"Ürünler"_s, u"Seçenekler"_s, u"Toplu Fiyat Düzenle"_s}},
        {u"Entegrasyonlar"_s, IconStyle::solid, 0xF1E6, {}},
        {u"Yazıcı Ayarları"_s, IconStyle::solid, 0xF02F, {}},
    };
    return menu;
}

} // namespace velnora
