#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velnora {

// The server's sales report of one period, read only. Required texts and objects, optional
// texts of the wrong kind and list elements that are not objects throw JsonFormatError; amounts
// and counts are lenient, but a count that is not a finite number fails the read.

struct ReportRange {
    QString startDate;
    QString endDate;

    static ReportRange fromJson(const QJsonObject &json);
    bool operator==(const ReportRange &) const = default;
};

struct ReportQuickSummary {
    QString title;
    double cash = 0;
    double creditCard = 0;
    double total = 0;

    static ReportQuickSummary fromJson(const QJsonObject &json);
    bool operator==(const ReportQuickSummary &) const = default;
};

struct ReportKpis {
    double totalRevenue = 0;
    qint64 orderCount = 0;
    double averageOrderTotal = 0;
    double averageItems = 0;
    QString busyDay;
    QString busyHour;

    static ReportKpis fromJson(const QJsonObject &json);
    bool operator==(const ReportKpis &) const = default;
};

struct ReportBusinessHealth {
    QString topProduct;
    double averageOrder = 0;
    qint64 guests = 0;
    qint64 totalItems = 0;
    QString busyHour;
    QString revenueChange;

    static ReportBusinessHealth fromJson(const QJsonObject &json);
    bool operator==(const ReportBusinessHealth &) const = default;
};

struct ReportProduct {
    qint64 productId = 0;
    QString productName;
    qint64 soldQty = 0;
    double revenue = 0;
    double avgPrice = 0;
    std::optional<QString> lastSaleAt; // the server's text, unchanged

    static ReportProduct fromJson(const QJsonObject &json);
    bool operator==(const ReportProduct &) const = default;
};

struct ReportHourly {
    QString hourRange;
    qint64 orderCount = 0;
    double revenue = 0;

    static ReportHourly fromJson(const QJsonObject &json);
    bool operator==(const ReportHourly &) const = default;
};

struct ReportPayment {
    QString label;
    double total = 0;
    double percent = 0;

    static ReportPayment fromJson(const QJsonObject &json);
    bool operator==(const ReportPayment &) const = default;
};

struct ReportPaymentDistribution {
    QList<ReportPayment> items;

    static ReportPaymentDistribution fromJson(const QJsonObject &json);
    bool operator==(const ReportPaymentDistribution &) const = default;
};

struct ReportRefundPlatform {
    QString platformName;
    qint64 orderCount = 0;
    double total = 0;

    static ReportRefundPlatform fromJson(const QJsonObject &json);
    bool operator==(const ReportRefundPlatform &) const = default;
};

struct ReportRefundSummary {
    qint64 orderCount = 0;
    double total = 0;
    QList<ReportRefundPlatform> platforms;

    static ReportRefundSummary fromJson(const QJsonObject &json);
    bool operator==(const ReportRefundSummary &) const = default;
};

struct ReportChart {
    QStringList labels;
    QList<double> data; // of the first dataset

    static ReportChart fromJson(const QJsonObject &json);
    bool operator==(const ReportChart &) const = default;
};

struct TableReport {
    ReportRange range;
    QList<ReportQuickSummary> quickSummaries;
    ReportKpis kpis;
    ReportBusinessHealth businessHealth;
    QList<ReportProduct> topProducts;
    QList<ReportProduct> lowProducts;
    QList<ReportHourly> hourly;
    ReportPaymentDistribution payments;
    ReportRefundSummary refunds;
    QList<ReportProduct> productReport;
    ReportChart chart;

    // `quickSummaryOrder`: the member names of "quick_summary" in document order (a QJsonObject
    // keeps its keys sorted); members it does not name follow in key order.
    static TableReport fromJson(const QJsonObject &json, const QStringList &quickSummaryOrder = {});
    bool operator==(const TableReport &) const = default;
};

} // namespace velnora
