/*
 * Maps the receipt choices to names, labels and measurements through three constant tables, and
 * reads, writes and copies the settings on top of them. When JSON is read, enum fields and copy
 * counts fall back one by one, while the addresses and the business name go through the shared
 * text helpers. Both fromJson and copyWith end in the same constructor, which clamps the copy
 * counts. The keys in jsonKeys and toJson must match, because the settings file is written by
 * walking the first and looking up values in the second.
 */
#include "features/printing/domain/printer_settings.h"

#include "core/json/strict_json.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace velnora {

namespace {

struct PaperInfo {
    ReceiptPaperWidth value;
    const char16_t *name;
    int widthMm;
    int heightMm;
    const char16_t *label;
};

// The lookups below index this table with the enum's integer value, so the rows must keep the
// declaration order of ReceiptPaperWidth: mm80 is 1 and picks the second row. An enum value added
// without a row would read past the end.
constexpr PaperInfo paperTable[] = {
    {ReceiptPaperWidth::mm58, u"mm58", 58, 210, u"58 mm · Otomatik uzunluk"},
    {ReceiptPaperWidth::mm80, u"mm80", 80, 210, u"80 mm · Otomatik uzunluk"},
    {ReceiptPaperWidth::mm80x279, u"mm80x279", 80, 279, u"80 × 279 mm"},
};

struct MarginInfo {
    ReceiptMarginSize value;
    const char16_t *name;
    const char16_t *label;
    double millimeters;
};

// Rows follow the order of ReceiptMarginSize; compact is 1 and so gives 2.5 mm.
constexpr MarginInfo marginTable[] = {
    {ReceiptMarginSize::none, u"none", u"Kenar boşluğu yok", 0.0},
    {ReceiptMarginSize::compact, u"compact", u"Dar", 2.5},
    {ReceiptMarginSize::standard, u"standard", u"Standart", 4.0},
};

struct FontInfo {
    ReceiptFontSize value;
    const char16_t *name;
    const char16_t *label;
    double scale;
};

// Rows follow the order of ReceiptFontSize. The scale is a factor, so large turns a text size of
// 10 into 11.4.
constexpr FontInfo fontTable[] = {
    {ReceiptFontSize::small, u"small", u"Küçük", 0.86},
    {ReceiptFontSize::normal, u"normal", u"Normal", 1.0},
    {ReceiptFontSize::large, u"large", u"Büyük", 1.14},
};

// One linear search serves all three tables, because the return type is taken from the row's value
// member. Each row type therefore needs members called value and name.
template <typename Info, std::size_t N>
auto namedIn(const Info (&table)[N], const QString &name) -> std::optional<decltype(table[0].value)>
{
    for (const Info &info : table) {
        if (name == QStringView(info.name))
            return info.value;
    }
    return std::nullopt;
}

// An enum field by its value name; anything else gives the fall-back.
template <typename Info, std::size_t N>
auto enumAt(const QJsonObject &json, QLatin1StringView key, const Info (&table)[N], decltype(table[0].value) fallback)
{
    const QJsonValue value = json.value(key);
    // A missing key reads as an undefined value, which is not a string, so it takes the fall-back
    // too.
    if (!value.isString())
        return fallback;
    return namedIn(table, value.toString()).value_or(fallback);
}

// A copy count: an integer, a real cut toward zero, or decimal text; anything else 1; clamped.
int copiesAt(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    // The limit of ±1e9 is applied before the cast because converting a double outside the range
    // of qint64 is undefined. As examples, 2.9 is cut to 2, and -0.5 becomes 0 and is then raised
    // to 1.
    if (value.isDouble())
        return PrinterSettings::clampCopies(qint64(std::clamp(std::trunc(value.toDouble()), -1e9, 1e9)));
    if (value.isString()) {
        // Surrounding spaces and a leading sign are accepted, so " +3 " gives 3, but "2.5" and an
        // empty text do not match and give 1.
        static const QRegularExpression decimal(u"^([+-]?)([0-9]+)$"_s);
        const QRegularExpressionMatch match = decimal.match(value.toString().trimmed());
        if (!match.hasMatch())
            return 1;
        // Only the sign matters for a count too long for 64 bits: it is clamped anyway.
        bool ok = false;
        qint64 magnitude = match.captured(2).toLongLong(&ok);
        if (!ok)
            magnitude = 1000;
        return PrinterSettings::clampCopies(match.captured(1) == u"-" ? -magnitude : magnitude);
    }
    return 1;
}

// An address that is not chosen is written as an explicit null, so its key stays in the file.
QJsonValue addressJson(const std::optional<QString> &address)
{
    return address ? QJsonValue(*address) : QJsonValue(QJsonValue::Null);
}

} // namespace

// The value mm80x279 is left out here but keeps its table row, because receiptPaperWidthNamed
// still recognises it and fromJson has to read it before replacing it. The list is a local static,
// so the returned reference stays valid after the call.
const QList<ReceiptPaperWidth> &selectableReceiptPaperWidths()
{
    static const QList<ReceiptPaperWidth> values{ReceiptPaperWidth::mm58, ReceiptPaperWidth::mm80};
    return values;
}

const QList<ReceiptMarginSize> &allReceiptMarginSizes()
{
    static const QList<ReceiptMarginSize> values{ReceiptMarginSize::none, ReceiptMarginSize::compact,
                                                 ReceiptMarginSize::standard};
    return values;
}

const QList<ReceiptFontSize> &allReceiptFontSizes()
{
    static const QList<ReceiptFontSize> values{ReceiptFontSize::small, ReceiptFontSize::normal,
                                               ReceiptFontSize::large};
    return values;
}

// These lookups do not check the range: the argument must be one of the declared enum values, not
// an arbitrary integer cast to the type.
int widthMm(ReceiptPaperWidth width) { return paperTable[int(width)].widthMm; }
int heightMm(ReceiptPaperWidth width) { return paperTable[int(width)].heightMm; }
double millimeters(ReceiptMarginSize margin) { return marginTable[int(margin)].millimeters; }
double scale(ReceiptFontSize fontSize) { return fontTable[int(fontSize)].scale; }

QString label(ReceiptPaperWidth width) { return QString::fromUtf16(paperTable[int(width)].label); }
QString label(ReceiptMarginSize margin) { return QString::fromUtf16(marginTable[int(margin)].label); }
QString label(ReceiptFontSize fontSize) { return QString::fromUtf16(fontTable[int(fontSize)].label); }

QString valueName(ReceiptPaperWidth width) { return QString::fromUtf16(paperTable[int(width)].name); }
QString valueName(ReceiptMarginSize margin) { return QString::fromUtf16(marginTable[int(margin)].name); }
QString valueName(ReceiptFontSize fontSize) { return QString::fromUtf16(fontTable[int(fontSize)].name); }

std::optional<ReceiptPaperWidth> receiptPaperWidthNamed(const QString &name) { return namedIn(paperTable, name); }
std::optional<ReceiptMarginSize> receiptMarginSizeNamed(const QString &name) { return namedIn(marginTable, name); }
std::optional<ReceiptFontSize> receiptFontSizeNamed(const QString &name) { return namedIn(fontTable, name); }

QString toString(ReceiptPaperWidth width) { return u"ReceiptPaperWidth."_s + valueName(width); }
QString toString(ReceiptMarginSize margin) { return u"ReceiptMarginSize."_s + valueName(margin); }
QString toString(ReceiptFontSize fontSize) { return u"ReceiptFontSize."_s + valueName(fontSize); }

// Clamping here keeps the copy counts in range for every caller that passes its own. The business
// name is stored as given, even when blank; only fromJson trims it and replaces a blank one.
PrinterSettings::PrinterSettings(std::optional<QString> tablePrinterUrl, std::optional<QString> onlinePrinterUrl,
                                 QString businessName, ReceiptPaperWidth paperWidth, ReceiptMarginSize margin,
                                 ReceiptFontSize fontSize, int tableCopies, int onlineCopies)
    : tablePrinterUrl_(std::move(tablePrinterUrl)), onlinePrinterUrl_(std::move(onlinePrinterUrl)),
      businessName_(std::move(businessName)), paperWidth_(paperWidth), margin_(margin), fontSize_(fontSize),
      tableCopies_(clampCopies(tableCopies)), onlineCopies_(clampCopies(onlineCopies))
{
}

const PrinterSettings &PrinterSettings::defaults()
{
    static const PrinterSettings settings;
    return settings;
}

// Clamps in 64 bits and narrows to int afterwards, so a large count cannot wrap around: 4294967297
// gives 5, whereas narrowing first would give 1.
int PrinterSettings::clampCopies(qint64 copies)
{
    return int(std::clamp<qint64>(copies, minCopies, maxCopies));
}

PrinterSettings PrinterSettings::fromJson(const QJsonObject &json)
{
    const QString name = textOr(json, "business_name"_L1).trimmed();
    ReceiptPaperWidth paperWidth = enumAt(json, "paper_width"_L1, paperTable, ReceiptPaperWidth::mm80);
    // Settings read from JSON thus hold only widths that the settings page offers. The constructor
    // and copyWith make no such replacement.
    if (paperWidth == ReceiptPaperWidth::mm80x279)
        paperWidth = ReceiptPaperWidth::mm80;
    return PrinterSettings(optionalText(json, "table_printer_url"_L1), optionalText(json, "online_printer_url"_L1),
                           name.isEmpty() ? u"VELNORA"_s : name, paperWidth,
                           enumAt(json, "margin"_L1, marginTable, ReceiptMarginSize::standard),
                           enumAt(json, "font_size"_L1, fontTable, ReceiptFontSize::normal),
                           copiesAt(json, "table_copies"_L1), copiesAt(json, "online_copies"_L1));
}

const QStringList &PrinterSettings::jsonKeys()
{
    static const QStringList keys{u"table_printer_url"_s, u"online_printer_url"_s, u"business_name"_s,
                                  u"paper_width"_s,       u"margin"_s,             u"font_size"_s,
                                  u"table_copies"_s,      u"online_copies"_s};
    return keys;
}

QJsonObject PrinterSettings::toJson() const
{
    return {
        {u"table_printer_url"_s, addressJson(tablePrinterUrl_)},
        {u"online_printer_url"_s, addressJson(onlinePrinterUrl_)},
        {u"business_name"_s, businessName_},
        {u"paper_width"_s, valueName(paperWidth_)},
        {u"margin"_s, valueName(margin_)},
        {u"font_size"_s, valueName(fontSize_)},
        {u"table_copies"_s, tableCopies_},
        {u"online_copies"_s, onlineCopies_},
    };
}

PrinterSettings PrinterSettings::copyWith(const PrinterSettingsChanges &changes) const
{
    // An empty optional in the changes means that the field is kept, so it cannot express removing
    // a printer. The clear flags do that, and they are applied after the new address has been
    // chosen.
    std::optional<QString> table = changes.tablePrinterUrl ? changes.tablePrinterUrl : tablePrinterUrl_;
    if (changes.clearTablePrinter)
        table.reset();
    std::optional<QString> online = changes.onlinePrinterUrl ? changes.onlinePrinterUrl : onlinePrinterUrl_;
    if (changes.clearOnlinePrinter)
        online.reset();
    return PrinterSettings(std::move(table), std::move(online), changes.businessName.value_or(businessName_),
                           changes.paperWidth.value_or(paperWidth_), changes.margin.value_or(margin_),
                           changes.fontSize.value_or(fontSize_), changes.tableCopies.value_or(tableCopies_),
                           changes.onlineCopies.value_or(onlineCopies_));
}

} // namespace velnora
