#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velnora {

// The paper size; the height is only the first length tried, every receipt is fitted to its content.
enum class ReceiptPaperWidth { mm58, mm80, mm80x279 };
// The margin kept free on all four sides.
enum class ReceiptMarginSize { none, compact, standard };
// The scale of every text size of the receipts.
enum class ReceiptFontSize { small, normal, large };

// The values offered for choice on the settings page (mm80x279 is never offered).
const QList<ReceiptPaperWidth> &selectableReceiptPaperWidths();
const QList<ReceiptMarginSize> &allReceiptMarginSizes();
const QList<ReceiptFontSize> &allReceiptFontSizes();

int widthMm(ReceiptPaperWidth width);
int heightMm(ReceiptPaperWidth width);
double millimeters(ReceiptMarginSize margin);
double scale(ReceiptFontSize fontSize);

// Labels shown on the settings page ("58 mm · Otomatik uzunluk", "Dar", "Büyük", ...).
QString label(ReceiptPaperWidth width);
QString label(ReceiptMarginSize margin);
QString label(ReceiptFontSize fontSize);

// The value names used in JSON ("mm58", "compact", "large").
QString valueName(ReceiptPaperWidth width);
QString valueName(ReceiptMarginSize margin);
QString valueName(ReceiptFontSize fontSize);

// The value whose name equals `name` exactly (letter case counts), or none.
std::optional<ReceiptPaperWidth> receiptPaperWidthNamed(const QString &name);
std::optional<ReceiptMarginSize> receiptMarginSizeNamed(const QString &name);
std::optional<ReceiptFontSize> receiptFontSizeNamed(const QString &name);

// Diagnostic text: type name, ".", value name ("ReceiptPaperWidth.mm58").
QString diagnosticText(ReceiptPaperWidth width);
QString diagnosticText(ReceiptMarginSize margin);
QString diagnosticText(ReceiptFontSize fontSize);

struct PrinterSettingsChanges;

// Every choice receipt printing needs. Immutable; copy counts always lie in 1..5.
class PrinterSettings {
public:
    static constexpr int minCopies = 1;
    static constexpr int maxCopies = 5;

    // The default settings: no printers, "VELNORA", mm80, standard, normal, one copy of each.
    PrinterSettings() = default;
    PrinterSettings(std::optional<QString> tablePrinterUrl, std::optional<QString> onlinePrinterUrl,
                    QString businessName, ReceiptPaperWidth paperWidth, ReceiptMarginSize margin,
                    ReceiptFontSize fontSize, int tableCopies, int onlineCopies);

    // The one shared default constant.
    static const PrinterSettings &defaults();

    // Throws JsonFormatError when a printer address or the business name is neither text nor
    // null; every other field falls back field by field.
    static PrinterSettings fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The JSON keys in their written order.
    static const QStringList &jsonKeys();

    // Given values replace fields; clear flags win over a given address; copies are clamped.
    PrinterSettings copyWith(const PrinterSettingsChanges &changes) const;

    // Printer addresses exactly as the printing service lists them; none: not chosen.
    const std::optional<QString> &tablePrinterUrl() const { return tablePrinterUrl_; }
    const std::optional<QString> &onlinePrinterUrl() const { return onlinePrinterUrl_; }
    const QString &businessName() const { return businessName_; }
    ReceiptPaperWidth paperWidth() const { return paperWidth_; }
    ReceiptMarginSize margin() const { return margin_; }
    ReceiptFontSize fontSize() const { return fontSize_; }
    int tableCopies() const { return tableCopies_; }
    int onlineCopies() const { return onlineCopies_; }

    bool operator==(const PrinterSettings &) const = default;

    static int clampCopies(qint64 copies);

private:
    std::optional<QString> tablePrinterUrl_;
    std::optional<QString> onlinePrinterUrl_;
    QString businessName_ = QStringLiteral("VELNORA");
    ReceiptPaperWidth paperWidth_ = ReceiptPaperWidth::mm80;
    ReceiptMarginSize margin_ = ReceiptMarginSize::standard;
    ReceiptFontSize fontSize_ = ReceiptFontSize::normal;
    int tableCopies_ = 1;
    int onlineCopies_ = 1;
};

// The named arguments of PrinterSettings::copyWith; list them in this order.
struct PrinterSettingsChanges {
    std::optional<QString> businessName{};
    bool clearOnlinePrinter = false;
    bool clearTablePrinter = false;
    std::optional<ReceiptFontSize> fontSize{};
    std::optional<ReceiptMarginSize> margin{};
    std::optional<int> onlineCopies{};
    std::optional<QString> onlinePrinterUrl{};
    std::optional<ReceiptPaperWidth> paperWidth{};
    std::optional<int> tableCopies{};
    std::optional<QString> tablePrinterUrl{};
};

} // namespace velnora
