/*
 * Builds a TableReport from the server's JSON, with TableReport::fromJson as the entry point that
 * hands each section to that section's own fromJson. Texts and objects go through the strict
 * readers, amounts and counts through the lenient number reader, with counts also checked for
 * range. No section catches an exception, so one failing section fails the whole report. Some
 * members are read without being stored, so that a malformed value is still noticed.
 */
#include "features/tables/domain/table_report.h"

#include "core/json/lenient_json.h"
#include "core/json/ordered_json.h"
#include "core/json/strict_json.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>
#include <limits>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const char *expected, QLatin1StringView key)
{
    throw JsonFormatError(std::string("expected ") + expected + " at " + std::string(key.data(), key.size()));
}

double amount(const QJsonObject &json, QLatin1StringView key)
{
    return number(json.value(key));
}

// A count: the lenient number truncated toward zero. Not-a-number and infinity (also as the texts
// "NaN" and "Infinity", which the lenient reader takes for 0) cannot be truncated and fail.
qint64 integer(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isString()) {
        // This test runs on the text itself because after the lenient reader such a text could not
        // be told from a real 0. One leading sign is dropped first, so " -Infinity " is trimmed,
        // becomes "Infinity" and fails. The match is case-sensitive.
        QString text = value.toString().trimmed();
        if (text.startsWith(u'+') || text.startsWith(u'-'))
            text.remove(0, 1);
        if (text == u"NaN" || text == u"Infinity")
            fail("a finite count", key);
    }
    // The range is tested before the cast, since an out-of-range conversion is undefined. The
    // largest qint64 becomes 2^63 as a double, one too many, hence >= at the upper end; 3.9 passes
    // and gives 3.
    const double whole = std::trunc(number(value));
    if (!std::isfinite(whole) || whole < double(std::numeric_limits<qint64>::min())
        || whole >= double(std::numeric_limits<qint64>::max()))
        fail("a finite count", key);
    return qint64(whole);
}

// An object, or the empty object when absent or null; anything else fails.
QJsonObject objectOrEmpty(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        fail("an object or null", key);
    return value.toObject();
}

// The top, low and full product lists share this element type and reader, so a change to
// ReportProduct::fromJson affects all three.
QList<ReportProduct> products(const QJsonObject &json, QLatin1StringView key)
{
    return recordList<ReportProduct>(json, key);
}

} // namespace

ReportRange ReportRange::fromJson(const QJsonObject &json)
{
    // Both texts are required although neither is kept: the results are dropped, but a missing one
    // still throws.
    requiredText(json, "filter"_L1);
    requiredText(json, "title"_L1);
    return {requiredText(json, "start_date"_L1), requiredText(json, "end_date"_L1)};
}

ReportQuickSummary ReportQuickSummary::fromJson(const QJsonObject &json)
{
    ReportQuickSummary summary;
    summary.title = requiredText(json, "title"_L1);
    // Without totals the three amounts are read from an empty object, so they take whatever the
    // lenient reader gives for an absent value, and the summary itself is still kept.
    const QJsonObject totals = objectOrEmpty(json, "totals"_L1);
    summary.cash = amount(totals, "cash"_L1);
    summary.creditCard = amount(totals, "credit_card"_L1);
    summary.total = amount(totals, "total"_L1);
    return summary;
}

ReportKpis ReportKpis::fromJson(const QJsonObject &json)
{
    ReportKpis kpis;
    kpis.totalRevenue = amount(json, "total_revenue"_L1);
    kpis.orderCount = integer(json, "order_count"_L1);
    kpis.averageOrderTotal = amount(json, "average_order_total"_L1);
    kpis.averageItems = amount(json, "average_items"_L1);
    kpis.busyDay = textOr(json, "busy_day"_L1, u"-"_s);
    kpis.busyHour = textOr(json, "busy_hour"_L1, u"-"_s);
    // These two counts have no field in ReportKpis. Reading them still matters, because a
    // non-finite value in either one fails the report.
    integer(json, "total_items"_L1);
    integer(json, "guest_count"_L1);
    return kpis;
}

ReportBusinessHealth ReportBusinessHealth::fromJson(const QJsonObject &json)
{
    ReportBusinessHealth health;
    health.topProduct = textOr(json, "top_product"_L1, u"-"_s);
    health.averageOrder = amount(json, "average_order"_L1);
    health.guests = integer(json, "guests"_L1);
    health.totalItems = integer(json, "total_items"_L1);
    health.busyHour = textOr(json, "busy_hour"_L1, u"-"_s);
    health.revenueChange = textOr(json, "revenue_change"_L1, u"%0"_s);
    return health;
}

ReportProduct ReportProduct::fromJson(const QJsonObject &json)
{
    ReportProduct product;
    product.productId = integer(json, "product_id"_L1);
    product.productName = requiredText(json, "product_name"_L1);
    product.soldQty = integer(json, "sold_qty"_L1);
    product.revenue = amount(json, "revenue"_L1);
    product.avgPrice = amount(json, "avg_price"_L1);
    product.lastSaleAt = optionalText(json, "last_sale_at"_L1);
    return product;
}

ReportHourly ReportHourly::fromJson(const QJsonObject &json)
{
    // The values fill the struct by position, so their order must follow the field order in the
    // header. Braced lists are evaluated left to right, so a bad hour_range is reported before a
    // bad count.
    return {requiredText(json, "hour_range"_L1), integer(json, "order_count"_L1), amount(json, "revenue"_L1)};
}

ReportPayment ReportPayment::fromJson(const QJsonObject &json)
{
    // Checked for presence and kind only; the label is what the report keeps.
    requiredText(json, "payment_type"_L1);
    return {requiredText(json, "label"_L1), amount(json, "total"_L1), amount(json, "percent"_L1)};
}

ReportPaymentDistribution ReportPaymentDistribution::fromJson(const QJsonObject &json)
{
    amount(json, "total"_L1);
    return {recordList<ReportPayment>(json, "items"_L1)};
}

ReportRefundPlatform ReportRefundPlatform::fromJson(const QJsonObject &json)
{
    // The code may be absent, but one of the wrong kind throws; its value is not stored.
    optionalText(json, "platform_code"_L1);
    return {textOr(json, "platform_name"_L1, u"Platform"_s), integer(json, "order_count"_L1),
            amount(json, "total"_L1)};
}

ReportRefundSummary ReportRefundSummary::fromJson(const QJsonObject &json)
{
    return {integer(json, "order_count"_L1), amount(json, "total"_L1),
            recordList<ReportRefundPlatform>(json, "platforms"_L1)};
}

ReportChart ReportChart::fromJson(const QJsonObject &json)
{
    ReportChart chart;
    for (const QJsonValue &label : arrayOrEmpty(json, "labels"_L1)) {
        // Texts as they are; numbers, booleans and null in their JSON form ("null").
        chart.labels.append(label.isString() ? label.toString() : QString::fromUtf8(OrderedJson(label).toJson()));
    }
    // Only the first dataset is used, and later ones are not even checked for their kind. Without
    // datasets the data stays empty while the labels are kept, and the two lists are not compared
    // in length.
    const QJsonArray datasets = arrayOrEmpty(json, "datasets"_L1);
    if (!datasets.isEmpty()) {
        if (!datasets.first().isObject())
            fail("an object", "datasets"_L1);
        for (const QJsonValue &value : arrayOrEmpty(datasets.first().toObject(), "data"_L1))
            chart.data.append(number(value));
    }
    return chart;
}

TableReport TableReport::fromJson(const QJsonObject &json, const QStringList &quickSummaryOrder)
{
    TableReport report;
    report.range = ReportRange::fromJson(requiredObject(json, "range"_L1));

    // The summaries are ordered in two passes: first the names from quickSummaryOrder that exist,
    // once each, then the remaining keys in sorted order. With keys month, today and week and the
    // order today, week, today, year, the first pass takes today and week, skips the repeat and
    // the unknown year, and the second adds month.
    const QJsonObject quick = objectOrEmpty(json, "quick_summary"_L1);
    QStringList names;
    QSet<QString> seen;
    for (const QString &name : quickSummaryOrder) {
        if (quick.contains(name) && !seen.contains(name)) {
            names.append(name);
            seen.insert(name);
        }
    }
    // Keys in an object are unique, so this pass has no need to add to the seen set.
    for (auto it = quick.begin(); it != quick.end(); ++it) {
        if (!seen.contains(it.key()))
            names.append(it.key());
    }
    for (const QString &name : names) {
        const QJsonValue value = quick.value(name);
        if (!value.isObject())
            throw JsonFormatError("expected objects in quick_summary");
        report.quickSummaries.append(ReportQuickSummary::fromJson(value.toObject()));
    }

    // The KPIs, business health, payments and chart must be present as objects, whereas refunds,
    // like quick_summary above, may be missing or null and is then read as an empty object.
    report.kpis = ReportKpis::fromJson(requiredObject(json, "kpis"_L1));
    report.businessHealth = ReportBusinessHealth::fromJson(requiredObject(json, "business_health"_L1));
    report.topProducts = products(json, "top_products"_L1);
    report.lowProducts = products(json, "low_products"_L1);
    report.hourly = recordList<ReportHourly>(json, "hourly"_L1);
    report.payments = ReportPaymentDistribution::fromJson(requiredObject(json, "payments"_L1));
    report.refunds = ReportRefundSummary::fromJson(objectOrEmpty(json, "refunds"_L1));
    report.productReport = products(json, "product_report"_L1);
    report.chart = ReportChart::fromJson(requiredObject(json, "chart"_L1));
    return report;
}

} // namespace velnora
