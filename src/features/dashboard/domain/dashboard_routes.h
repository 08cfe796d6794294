#pragma once

#include "features/dashboard/domain/dashboard_location.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velnora {

// The section and page titles of the dashboard; they select pages, titles and refreshes.
namespace DashboardTitles {
inline const QString tables = QStringLiteral("Masalar");
inline const QString orders = QStringLiteral("Sipariş Yönetimi");
inline const QString activeOrders = QStringLiteral("Aktif Siparişler");
inline const QString pastOrders = QStringLiteral("Geçmiş Siparişler");
inline const QString returns = QStringLiteral("İadeler");
inline const QString stores = QStringLiteral("Mağaza Yönetimi");
inline const QString tableManagement = QStringLiteral("Masa Yönetimi");
inline const QString managedTables = QStringLiteral("Masalar");
inline const QString pastTickets = QStringLiteral("Geçmiş Adisyonlar");
inline const QString tableReports = QStringLiteral("Raporlar");
inline const QString products = QStringLiteral("Ürün Yönetimi");
inline const QString categories = QStringLiteral("Kategoriler");
inline const QString variants = QStringLiteral("Varyantlar");
inline const QString productList = QStringLiteral("Ürünler");
inline const QString options = QStringLiteral("Seçenekler");
inline const QString bulkPrices = QStringLiteral("Toplu Fiyat Düzenle");
inline const QString integrations = QStringLiteral("Entegrasyonlar");
inline const QString printerSettings = QStringLiteral("Yazıcı Ayarları");
inline const QString accountInfo = QStringLiteral("Hesap Bilgilerim");
inline const QString changePassword = QStringLiteral("Şifre Değiştirme");
inline const QString updateNotes = QStringLiteral("Güncelleme Notları");
inline const QString connectivityLogs = QStringLiteral("Bağlantı Logları");
} // namespace DashboardTitles

// The page a location shows.
enum class DashboardRoute {
    tables,
    activeOrders,
    pastOrders,
    returns,
    stores,
    managedTables,
    pastTickets,
    tableReports,
    categories,
    variants,
    products,
    options,
    bulkPrices,
    integrations,
    printerSettings,
    accountInfo,
    changePassword,
    updateNotes,
    connectivityLogs,
    ticket,
    unknown,
};

DashboardRoute routeFor(const DashboardLocation &location);

// Header title: "Adisyon" with a table open, else the page title, else the section title.
QString dashboardTitle(const DashboardLocation &location);
QString dashboardDescription(const DashboardLocation &location);

// The key of the page shown; pages built by the dashboard anew when it changes.
QString dashboardPageKey(const DashboardLocation &location, int refreshCounter);

// Targets that the navigation entry accepts.
bool isAcceptedNavigationTarget(const QString &item, const std::optional<QString> &child);
// The live order pages, refused while the server is not reachable.
bool requiresLiveConnection(const QString &item, const std::optional<QString> &child);

// Selected destination of the bottom bar: 0 tables, 1 active orders, 2 the rest.
int mobileNavigationIndex(const DashboardLocation &location);

// What a page refresh starts for a location, in order.
enum class RefreshOperation {
    reloadTables,          // TablesController.load with force
    rebuildKeyedPage,      // the refresh counter grows by one (after the tables reload, if any)
    loadActiveOrders,
    checkOrdersNow,
    loadPastOrders,
    loadReturns,
    loadStores,
    loadCategories,        // with force
    loadVariants,          // with force
    loadProducts,          // with force
    loadOptions,           // with force
    loadBulkPrices,        // with force
    loadIntegrations,
    refreshPrinters,
    loadProfile,           // with force
    refreshConnectivityLog,
};

QList<RefreshOperation> refreshPlan(const DashboardLocation &location);

} // namespace velnora
