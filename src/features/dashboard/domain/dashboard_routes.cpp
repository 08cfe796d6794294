/*
 * Maps a dashboard location to everything that depends on its route: description, page key,
 * navigation rules and refresh work. One table of section and page pairs is the source; lookups go
 * through `findRow`, and `routeFor` turns the result into the route on which the page key and the
 * refresh plan switch. An open table overrides the section and page in the route, title and
 * description. The functions keep no state besides that table, so the caller passes in the refresh
 * counter.
 */
#include "features/dashboard/domain/dashboard_routes.h"

#include <QHash>

namespace velnora {

namespace T = DashboardTitles;

namespace {

// One known place. `item` and `child` together form the lookup key, and an empty `child` marks a
// section that is a page by itself.
struct RouteRow {
    QString item;
    std::optional<QString> child;
    DashboardRoute route;
    QString description;
};

// The list is built on the first call and never changes afterwards, so pointers into it stay valid
// for later callers. The ticket route has no row, because it depends on an open table and not on a
// section and page pair.
const QList<RouteRow> &routeRows()
{
    static const QList<RouteRow> rows = {
        {T::tables, std::nullopt, DashboardRoute::tables,
         QStringLiteral("Masa durumlarını takip edin ve tek tıkla adisyon ekranına geçin.")},
        {T::orders, T::activeOrders, DashboardRoute::activeOrders,
         QStringLiteral("Bekleyen ve hazırlanan siparişleri tek ekrandan takip edin.")},
        {T::orders, T::pastOrders, DashboardRoute::pastOrders,
         QStringLiteral("Tamamlanan ve iptal edilen sipariş kayıtlarını görüntüleyin.")},
        {T::orders, T::returns, DashboardRoute::returns,
         QStringLiteral("Platformlardan gelen iade ve iptalleri gerekçeleriyle takip edin.")},
        {T::stores, std::nullopt, DashboardRoute::stores,
         QStringLiteral("Satış platformlarının açık, kapalı ve yoğunluk durumlarını yönetin.")},
        {T::tableManagement, T::managedTables, DashboardRoute::managedTables,
         QStringLiteral("Masa kayıtlarını, kapasiteleri ve görüntülenme sırasını yönetin.")},
        {T::tableManagement, T::pastTickets, DashboardRoute::pastTickets,
         QStringLiteral("Kapanan masa adisyonlarını görüntüleyin ve fiş önizlemesi alın.")},
        {T::tableManagement, T::tableReports, DashboardRoute::tableReports,
         QStringLiteral("Ciro, ödeme, ürün satışı ve işletme KPI verilerini inceleyin.")},
        {T::products, T::categories, DashboardRoute::categories,
         QStringLiteral("Ürün kategorilerini oluşturun, sıralayın ve görünürlüğünü yönetin.")},
        {T::products, T::variants, DashboardRoute::variants,
         QStringLiteral("Kategorilere bağlı porsiyon, boy ve fiyat varyantlarını yönetin.")},
        {T::products, T::productList, DashboardRoute::products,
         QStringLiteral("Ürünleri, kategori bağlantılarını, fiyatları ve durumlarını yönetin.")},
        {T::products, T::options, DashboardRoute::options,
         QStringLiteral("Seçenek kategorilerini ve ürünlere eklenebilen seçimleri yönetin.")},
        {T::products, T::bulkPrices, DashboardRoute::bulkPrices,
         QStringLiteral("Tüm ürün fiyatlarını tek tablo üzerinden hızlıca güncelleyin.")},
        {T::integrations, std::nullopt, DashboardRoute::integrations,
         QStringLiteral("Paket servis ve masa siparişi platformlarının bağlantılarını yönetin.")},
        {T::printerSettings, std::nullopt, DashboardRoute::printerSettings,
         QStringLiteral("Bağlı yazıcıları görüntüleyin, masa ve online sipariş fişlerini yapılandırın.")},
        {T::accountInfo, std::nullopt, DashboardRoute::accountInfo,
         QStringLiteral("Profil ve son oturum bilgilerinizi görüntüleyin.")},
        {T::changePassword, std::nullopt, DashboardRoute::changePassword,
         QStringLiteral("Hesabınız için yeni bir güvenli şifre belirleyin.")},
        {T::updateNotes, std::nullopt, DashboardRoute::updateNotes,
         QStringLiteral("Son 20 sürümün yeniliklerini inceleyin veya son üç eski sürümden birine dönün.")},
        {T::connectivityLogs, std::nullopt, DashboardRoute::connectivityLogs,
         QStringLiteral("API ve internet kesintilerinin başlangıç, bitiş, süre ve hata ayrıntılarını inceleyin.")},
    };
    return rows;
}

// Both parts must match exactly. The orders section without a page finds nothing, since its rows
// all name a page, and neither does the tables section with a page. The result is null for such
// pairs, so callers must check it.
const RouteRow *findRow(const QString &item, const std::optional<QString> &child)
{
    for (const RouteRow &row : routeRows()) {
        if (row.item == item && row.child == child)
            return &row;
    }
    return nullptr;
}

} // namespace

DashboardRoute routeFor(const DashboardLocation &location)
{
    // Checked before the lookup, so a table opened from whatever section, even an unlisted one,
    // gives the ticket route.
    if (location.table)
        return DashboardRoute::ticket;
    const RouteRow *row = findRow(location.item, location.child);
    return row ? row->route : DashboardRoute::unknown;
}

QString dashboardTitle(const DashboardLocation &location)
{
    if (location.table)
        return QStringLiteral("Adisyon");
    // The page title wins over the section title. No row is needed here, so an unknown place still
    // gets a title while its description is empty.
    return location.child.value_or(location.item);
}

QString dashboardDescription(const DashboardLocation &location)
{
    if (location.table)
        return location.table->displayName() + QStringLiteral(" adisyonuna ürün ekleyin ve ödeme işlemlerini yönetin.");
    const RouteRow *row = findRow(location.item, location.child);
    return row ? row->description : QString();
}

// Builds the string that identifies the page for a location. Where the counter is part of the key,
// raising it gives a new key for the same place; elsewhere the key stays the same across
// refreshes. The routes with a counter are the same ones whose `refreshPlan` contains
// `rebuildKeyedPage`, and the two switches must stay in step.
QString dashboardPageKey(const DashboardLocation &location, int refreshCounter)
{
    const QString counter = QString::number(refreshCounter);
    switch (routeFor(location)) {
    case DashboardRoute::ticket:
        // `routeFor` returns the ticket route only when a table is set, so the dereference holds.
        // Table 12 with counter 3 gives "ticket-12-3", so another table also means another key.
        return QStringLiteral("ticket-") + QString::number(location.table->id) + u'-' + counter;
    case DashboardRoute::pastTickets:
        return QStringLiteral("past-tickets-") + counter;
    case DashboardRoute::tableReports:
        return QStringLiteral("table-reports-") + counter;
    case DashboardRoute::updateNotes:
        return QStringLiteral("update-notes-") + counter;
    case DashboardRoute::categories:
        return QStringLiteral("catalog-categories");
    case DashboardRoute::variants:
        return QStringLiteral("catalog-variants");
    default:
        // Unknown places land here too. A section without a page keeps the trailing slash, which
        // separates its key from those of its pages.
        return location.item + u'/' + location.child.value_or(QString());
    }
}

// Accepts only pairs that have a row, so a section that exists solely through its pages is refused
// when no page is given.
bool isAcceptedNavigationTarget(const QString &item, const std::optional<QString> &child)
{
    const RouteRow *row = findRow(item, child);
    if (!row)
        return false;
    // The account pages are opened from the profile menu, not through the navigation entry.
    switch (row->route) {
    case DashboardRoute::accountInfo:
    case DashboardRoute::changePassword:
    case DashboardRoute::updateNotes:
    case DashboardRoute::connectivityLogs:
        return false;
    default:
        return true;
    }
}

bool requiresLiveConnection(const QString &item, const std::optional<QString> &child)
{
    // An empty `child` compares unequal to both titles, so the section alone gives false, as do
    // past orders.
    return item == T::orders && (child == T::activeOrders || child == T::returns);
}

// An open ticket counts as the tables entry whatever its section. Past orders and returns do not
// share index 1 with the active orders; they fall to 2 with all remaining places.
int mobileNavigationIndex(const DashboardLocation &location)
{
    if (location.table || location.item == T::tables)
        return 0;
    if (location.item == T::orders && location.child == T::activeOrders)
        return 1;
    return 2;
}

// Lists the work that a refresh of the shown place needs; the function itself runs nothing. An
// empty list means that there is nothing to reload, as for the password page and unknown places.
QList<RefreshOperation> refreshPlan(const DashboardLocation &location)
{
    using Op = RefreshOperation;
    switch (routeFor(location)) {
    case DashboardRoute::ticket:
        // A ticket needs both: the table data is reloaded, and the page is replaced through its
        // counter key.
        return {Op::reloadTables, Op::rebuildKeyedPage};
    case DashboardRoute::tables:
    case DashboardRoute::managedTables:
        return {Op::reloadTables};
    case DashboardRoute::activeOrders:
        return {Op::loadActiveOrders, Op::checkOrdersNow};
    case DashboardRoute::pastOrders:
        return {Op::loadPastOrders};
    case DashboardRoute::returns:
        return {Op::loadReturns};
    case DashboardRoute::stores:
        return {Op::loadStores};
    case DashboardRoute::pastTickets:
    case DashboardRoute::tableReports:
    case DashboardRoute::updateNotes:
        return {Op::rebuildKeyedPage};
    case DashboardRoute::categories:
        return {Op::loadCategories};
    case DashboardRoute::variants:
        // Variants belong to categories, so the categories are listed ahead of them; the product
        // list does the same.
        return {Op::loadCategories, Op::loadVariants};
    case DashboardRoute::products:
        return {Op::loadCategories, Op::loadProducts};
    case DashboardRoute::options:
        return {Op::loadOptions};
    case DashboardRoute::bulkPrices:
        return {Op::loadBulkPrices};
    case DashboardRoute::integrations:
        return {Op::loadIntegrations};
    case DashboardRoute::printerSettings:
        return {Op::refreshPrinters};
    case DashboardRoute::accountInfo:
        return {Op::loadProfile};
    case DashboardRoute::connectivityLogs:
        return {Op::refreshConnectivityLog};
    case DashboardRoute::changePassword:
    case DashboardRoute::unknown:
        return {};
    }
    // Reached only by a value outside the cases above. The switch has no default label, so
    // compilers that check enum switches can point out a new route without a plan.
    return {};
}

} // namespace velnora
