#pragma once

#include "core/theme/panel_palette.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace velnora {

class ModalOverlay;

// One entry of an ordering list.
struct OrderingEntry {
    QVariant id;
    QString title;
};

// The reorder dialog of the list pages: a title, a list whose entries move only by their drag
// handle (objectName "tableDragHandle"), "Kapat" above the filled save button.
//
//     const std::optional<QList<QVariant>> ids = co_await OrderingDialog::ask(
//         this, palette_, {u"tableOrderingDialog"_s, u"Masa Sıralaması"_s, u"saveTableOrderingButton"_s},
//         entries);
//     if (!ids) co_return;  // closed or dismissed
//
// A dragged entry follows the pointer and lands in the slot nearest to where it is let go: the
// new index counts the list without the moved entry, so its own place changes nothing.
class OrderingDialog : public QFrame {
    Q_OBJECT
public:
    struct Options {
        QString objectName = QStringLiteral("orderingDialog");
        QString title;
        QString saveObjectName = QStringLiteral("saveOrderingButton");
        QSize listSize{470, 430};
        QString closeText = QStringLiteral("Kapat");
        QString saveText = QStringLiteral("Sıralamayı Kaydet");
        int entrySpacing = OrderingDialog::entrySpacing; // between two entries
        // The entries' background; none: the surface colour.
        std::function<QColor(const PanelPalette &)> entryBackground = nullptr;
    };

    static constexpr int entryHeight = 56;
    static constexpr int entrySpacing = 8;

    OrderingDialog(const PanelPalette &palette, Options options, QList<OrderingEntry> entries,
                   QWidget *parent = nullptr);

    // Opens the dialog over the host of `context`: the ids in the new order after the save
    // button, none after "Kapat", Escape or a click beside the card.
    static QCoro::Task<std::optional<QList<QVariant>>> ask(QWidget *context, PanelPalette palette, Options options,
                                                           QList<OrderingEntry> entries);
    // The same, without waiting: the overlay holding the dialog; `saved` receives the ids.
    static ModalOverlay *open(QWidget *context, const PanelPalette &palette, Options options,
                              QList<OrderingEntry> entries, std::function<void(QList<QVariant>)> saved);

    QList<QVariant> order() const;
    QList<OrderingEntry> entries() const;
    bool isDragging() const { return dragged_ >= 0; }
    // The entry widget of the entry at `index` of the present order, and its handle.
    QWidget *entryWidget(int index) const;
    QWidget *dragHandle(int index) const;
    QScrollArea *list() const { return list_; }

signals:
    void saveRequested();
    void closeRequested();
    void orderChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        OrderingEntry entry;
        QFrame *widget = nullptr;
        QWidget *handle = nullptr;
    };

    void beginDrag(int index, const QPointF &globalPosition);
    void dragTo(const QPointF &globalPosition);
    void endDrag(const QPointF &globalPosition);
    int slotForDrag() const;
    void placeEntries();
    void styleEntry(Entry &entry, bool dragging);
    int indexOfHandle(QObject *handle) const;
    int pitch() const { return entryHeight + spacing_; }

    PanelPalette palette_;
    int spacing_ = entrySpacing;
    std::function<QColor(const PanelPalette &)> entryBackground_;
    QList<Entry> entries_;
    QScrollArea *list_ = nullptr;
    QWidget *container_ = nullptr;
    int dragged_ = -1;
    int grabOffset_ = 0; // pointer y minus the dragged entry's top, at the press
    int dragTop_ = 0;    // the dragged entry's top in the container
};

} // namespace velnora
