#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/data_table.h"
#include "core/widgets/ordering_dialog.h"
#include "core/widgets/panel_page.h"
#include "core/widgets/snack_bar.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <optional>

class QLabel;
class QPushButton;

namespace velnora {

class CatalogErrorLine;
class SearchField;

struct CatalogTableFrameOptions {
    QString orderButtonName;
    QString createButtonName;
    QString createText;
    bool wrapHeader = false; // the buttons wrap onto more lines on a narrow page
    QString cardName;
    QString searchName;
    QString tableName;
    QString footerName;
    QList<DataTableColumn> columns;
    int minimumTableWidth = 0;
};

// A catalogue page of one searchable table: the ordering and create buttons right-aligned over a
// card that holds the search field, the load error line, the table (sorted by its first column,
// rising) and the footer. The page keeps its palette and the pause its editors take on closing.
class CatalogTablePage : public PanelPage {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultEditorCloseDelay{300};

    // Recolours the page in place; search, sort and scroll stay.
    void setPanelPalette(const PanelPalette &palette) override;
    const PanelPalette &panelPalette() const { return palette_; }
    // The pause between an editor closing and the controller call (shortened by tests).
    void setEditorCloseDelay(std::chrono::milliseconds delay) { editorCloseDelay_ = delay; }

    DataTable *table() const { return table_; }

protected:
    CatalogTablePage(const PanelPalette &palette, QWidget *parent);

    // Lays the page out; once, in the constructor.
    void buildFrame(const CatalogTableFrameOptions &options);
    void applyPalette();
    // This page's messages wait behind the one shown.
    void showMessage(const QString &text, std::chrono::milliseconds duration = SnackBar::defaultDuration);

    PanelPalette palette_;
    std::chrono::milliseconds editorCloseDelay_ = defaultEditorCloseDelay;

    QPushButton *orderButton_ = nullptr;
    QPushButton *createButton_ = nullptr;
    QWidget *card_ = nullptr;
    SearchField *search_ = nullptr;
    CatalogErrorLine *error_ = nullptr;
    DataTable *table_ = nullptr;
    QLabel *footer_ = nullptr;
};

// A controller's error text, none when it is empty.
inline std::optional<QString> nonEmptyText(std::optional<QString> text)
{
    if (text && text->isEmpty())
        text.reset();
    return text;
}

// The rank a new row takes: one after the highest, 1 for the first.
template <typename Row> qint64 nextCatalogRank(const QList<Row> &rows)
{
    if (rows.isEmpty())
        return 1;
    const auto highest =
        std::max_element(rows.cbegin(), rows.cend(), [](const Row &a, const Row &b) { return a.rank < b.rank; });
    return highest->rank + 1;
}

// The server ids of `rows` in their order; rows without one are left out.
template <typename Row> QList<qint64> catalogRowIds(const QList<Row> &rows)
{
    QList<qint64> ids;
    for (const Row &row : rows) {
        if (row.id)
            ids.append(*row.id);
    }
    return ids;
}

// Ranks `rows` 1, 2, 3… in their order.
template <typename Row> void rankCatalogRowsInOrder(QList<Row> &rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].rank = i + 1;
}

// Asks the ordering dialog over `context` to put `rows` (each with a `key` and a `title`) in
// order; the rows in the chosen order, or none when it was closed.
template <typename Row>
QCoro::Task<std::optional<QList<Row>>> askCatalogOrder(QWidget *context, PanelPalette palette,
                                                       OrderingDialog::Options options, QList<Row> rows)
{
    QList<OrderingEntry> entries;
    entries.reserve(rows.size());
    for (const Row &row : rows)
        entries.append(OrderingEntry{row.key, row.title});
    const std::optional<QList<QVariant>> order = co_await OrderingDialog::ask(context, palette, options, entries);
    std::optional<QList<Row>> ordered;
    if (!order)
        co_return ordered;
    QHash<qint64, qsizetype> indexByKey;
    for (qsizetype i = 0; i < rows.size(); ++i)
        indexByKey.insert(rows.at(i).key, i);
    ordered.emplace();
    for (const QVariant &key : *order) {
        if (const auto at = indexByKey.constFind(key.toLongLong()); at != indexByKey.cend())
            ordered->append(rows.at(at.value()));
    }
    co_return ordered;
}

} // namespace velnora
