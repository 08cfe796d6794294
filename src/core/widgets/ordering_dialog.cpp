/*
 * Builds a card with a list that is reordered by dragging, and opens it in a modal overlay that
 * reports the ids in their new order. The entries have no layout: placeEntries sets their geometry
 * from their position in entries_, one pitch apart. Mouse events on the handles arrive through
 * eventFilter and run beginDrag, dragTo and endDrag, which share dragged_, dragTop_ and
 * grabOffset_. During a drag only the widgets move; entries_ changes in endDrag, so the indices
 * stay valid until then. ask wraps open in a coroutine that waits for the overlay's answer.
 */
#include "core/widgets/ordering_dialog.h"

#include "core/theme/panel_style.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/table_helpers.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace velnora {

namespace {

constexpr int cardMargin = 24;
constexpr int buttonHeight = 46;
// A drag near the list's top or bottom edge scrolls the list.
constexpr int autoScrollEdge = 28;

QPushButton *makeButton(const QString &name, const QString &text, bool filled, const PanelPalette &palette,
                        QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedHeight(buttonHeight);
    button->setCursor(Qt::PointingHandCursor);
    // Inside a QDialog a push button is auto-default unless told otherwise, and Return pressed in
    // another control could then click it.
    button->setAutoDefault(false);
    const QColor fill = palette.isDark() ? QColor(Qt::white) : QColor(0x111314);
    const QColor onFill = palette.isDark() ? QColor(0x111314) : QColor(Qt::white);
    button->setStyleSheet(
        filled ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                " font-size: 14px; font-weight: 600; padding: 0 18px; }")
                     .arg(cssColor(fill), cssColor(onFill))
               : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                " border-radius: 10px; font-size: 14px; font-weight: 600; padding: 0 18px; }"
                                "QPushButton:hover { background: %3; }")
                     .arg(cssColor(palette.text()), cssColor(controlEdge(palette)), cssColor(palette.hover())));
    return button;
}

} // namespace

// A negative spacing counts as 0, so the pitch is at least entryHeight and slotForDrag can divide
// by it.
OrderingDialog::OrderingDialog(const PanelPalette &palette, Options options, QList<OrderingEntry> entries,
                               QWidget *parent)
    : QFrame(parent), palette_(palette), spacing_(std::max(0, options.entrySpacing)),
      entryBackground_(std::move(options.entryBackground))
{
    setObjectName(options.objectName);
    setFixedWidth(options.listSize.width() + 2 * cardMargin);
    // The selector names this object because labels, the scroll area and the entries are QFrames
    // too; a plain QFrame rule would give them the card's background and corners as well.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 18px; }")
                      .arg(options.objectName, cssColor(palette.surface())));
    applyDialogCardShadow(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(cardMargin, cardMargin, cardMargin, cardMargin);
    layout->setSpacing(0);

    auto *title = new QLabel(options.title, this);
    title->setObjectName(QStringLiteral("orderingDialogTitle"));
    title->setTextFormat(Qt::PlainText);
    setLabelStyle(*title, panelFont(19, QFont::DemiBold), palette.text());
    layout->addWidget(title);
    layout->addSpacing(16);

    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("orderingList"));
    list_->setAccessibleName(QStringLiteral("Sıralama listesi")); // a Tab stop: the arrows scroll it
    // Narrowed with its card in a small window.
    list_->setFixedHeight(options.listSize.height());
    list_->setMaximumWidth(options.listSize.width());
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidgetResizable(true);
    list_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }")
                         + panelScrollBarStyleSheet(palette));
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    container_ = new QWidget;
    container_->setObjectName(QStringLiteral("orderingListContent"));
    container_->installEventFilter(this);
    list_->setWidget(container_);
    layout->addWidget(list_);
    layout->addSpacing(20);

    for (OrderingEntry &item : entries) {
        Entry entry;
        entry.entry = std::move(item);
        entry.widget = new QFrame(container_);
        entry.widget->setObjectName(QStringLiteral("orderingEntry"));
        entry.widget->setProperty("entryId", entry.entry.id);
        auto *row = new QHBoxLayout(entry.widget);
        row->setContentsMargins(16, 0, 14, 0);
        row->setSpacing(12);
        auto *name = new ElidedLabel(entry.entry.title, entry.widget);
        name->setObjectName(QStringLiteral("orderingEntryTitle"));
        // Plain text, so a title that contains markup is shown as typed.
        name->setTextFormat(Qt::PlainText);
        setLabelStyle(*name, panelFont(14, QFont::DemiBold), palette.text());
        row->addWidget(name, 1);
        entry.handle = tableDragHandle(palette.mutedText(), entry.widget);
        entry.handle->setObjectName(QStringLiteral("tableDragHandle"));
        entry.handle->setCursor(Qt::PointingHandCursor);
        // The filter sits on the handle alone, so a press elsewhere on the entry starts no drag.
        entry.handle->installEventFilter(this);
        row->addWidget(entry.handle, 0, Qt::AlignVCenter);
        styleEntry(entry, false);
        entries_.append(entry);
    }
    const int count = int(entries_.size());
    // Without a layout the container has no height of its own to ask for, and the resizable scroll
    // area would shrink it to the view. The last entry has no gap below it: 5 entries at a pitch
    // of 64 need 5 * 64 - 8 = 312.
    container_->setMinimumHeight(count > 0 ? count * pitch() - spacing_ : 0);
    placeEntries();

    QPushButton *close = makeButton(QStringLiteral("closeOrderingButton"), options.closeText, false, palette, this);
    layout->addWidget(close);
    layout->addSpacing(10);
    QPushButton *save = makeButton(options.saveObjectName, options.saveText, true, palette, this);
    layout->addWidget(save);
    connect(close, &QPushButton::clicked, this, &OrderingDialog::closeRequested);
    connect(save, &QPushButton::clicked, this, &OrderingDialog::saveRequested);
}

QCoro::Task<std::optional<QList<QVariant>>> OrderingDialog::ask(QWidget *context, PanelPalette palette,
                                                                 Options options, QList<OrderingEntry> entries)
{
    // Shared between this coroutine and the save callback held by the dialog's connection, so it
    // lives as long as either needs it. The callback fills it before the overlay is finished,
    // hence it is set when the answer is true.
    auto result = std::make_shared<std::optional<QList<QVariant>>>();
    QPointer<ModalOverlay> overlay = open(context, palette, std::move(options), std::move(entries),
                                          [result](QList<QVariant> ids) { *result = std::move(ids); });
    const ModalOverlay::Answer answer = co_await ModalOverlay::answer(overlay);
    if (answer != true)
        co_return std::nullopt;
    co_return *result;
}

ModalOverlay *OrderingDialog::open(QWidget *context, const PanelPalette &palette, Options options,
                                   QList<OrderingEntry> entries, std::function<void(QList<QVariant>)> saved)
{
    auto *dialog = new OrderingDialog(palette, std::move(options), std::move(entries));
    auto *overlay = new ModalOverlay(context, dialog, true);
    connect(dialog, &OrderingDialog::closeRequested, overlay, [overlay] { overlay->finish(false); });
    connect(dialog, &OrderingDialog::saveRequested, overlay, [overlay, dialog, saved = std::move(saved)] {
        // A further save click after the overlay has answered must not hand over the ids a second
        // time.
        if (overlay->isAnswered())
            return;
        if (saved)
            saved(dialog->order());
        // Comes after the callback, so whoever waits for the answer finds the ids already
        // delivered.
        overlay->finish(true);
    });
    return overlay;
}

// While an entry is being dragged this is still the order from before the drag.
QList<QVariant> OrderingDialog::order() const
{
    QList<QVariant> ids;
    for (const Entry &entry : entries_)
        ids << entry.entry.id;
    return ids;
}

QList<OrderingEntry> OrderingDialog::entries() const
{
    QList<OrderingEntry> shown;
    for (const Entry &entry : entries_)
        shown << entry.entry;
    return shown;
}

// The index counts the present order, so the same index can give another widget after a drag;
// outside the list the result is null.
QWidget *OrderingDialog::entryWidget(int index) const
{
    return index >= 0 && index < entries_.size() ? entries_.at(index).widget : nullptr;
}

QWidget *OrderingDialog::dragHandle(int index) const
{
    return index >= 0 && index < entries_.size() ? entries_.at(index).handle : nullptr;
}

bool OrderingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == container_) {
        // The container gets its real width only when the scroll area lays it out, and again
        // whenever the card is narrowed, so the entries' widths are set anew here.
        if (event->type() == QEvent::Resize)
            placeEntries();
        return QFrame::eventFilter(watched, event);
    }
    const int index = indexOfHandle(watched);
    if (index < 0)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press during a drag is left alone, since beginDrag would overwrite the state of the
        // running one.
        if (mouse->button() == Qt::LeftButton && dragged_ < 0) {
            beginDrag(index, mouse->globalPosition());
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        // Qt keeps sending moves to the widget that took the press, so the drag goes on when the
        // pointer leaves the handle.
        if (dragged_ >= 0) {
            dragTo(static_cast<QMouseEvent *>(event)->globalPosition());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (dragged_ >= 0 && mouse->button() == Qt::LeftButton) {
            endDrag(mouse->globalPosition());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void OrderingDialog::beginDrag(int index, const QPointF &globalPosition)
{
    dragged_ = index;
    dragTop_ = index * pitch();
    // Keeps the grabbed point under the pointer: a press at y 90 on entry 1, whose top is 64,
    // gives 26, and a later pointer at y 150 puts the top at 124.
    grabOffset_ = container_->mapFromGlobal(globalPosition.toPoint()).y() - dragTop_;
    Entry &entry = entries_[index];
    styleEntry(entry, true);
    // Raised above its siblings, which it overlaps on its way.
    entry.widget->raise();
    placeEntries();
}

void OrderingDialog::dragTo(const QPointF &globalPosition)
{
    // Near an edge of the list the list scrolls, by as far as the pointer is inside the edge.
    QScrollBar *scroll = list_->verticalScrollBar();
    // In a view 430 high, a pointer at 10 scrolls up by 18 and one at 420 scrolls down by 18.
    // Beyond the edge the step grows further; the scroll bar itself stops at its ends.
    const int inView = list_->viewport()->mapFromGlobal(globalPosition.toPoint()).y();
    const int viewHeight = list_->viewport()->height();
    if (inView < autoScrollEdge)
        scroll->setValue(scroll->value() - (autoScrollEdge - inView));
    else if (inView > viewHeight - autoScrollEdge)
        scroll->setValue(scroll->value() + (inView - (viewHeight - autoScrollEdge)));

    const int lowest = std::max(0, int(entries_.size() - 1) * pitch());
    // Mapped after the scrolling, which shifts the container under the pointer; a position taken
    // earlier would leave the entry behind by the scrolled distance. The clamp keeps the entry
    // between the first and the last slot.
    dragTop_ = std::clamp(container_->mapFromGlobal(globalPosition.toPoint()).y() - grabOffset_, 0, lowest);
    placeEntries();
}

void OrderingDialog::endDrag(const QPointF &globalPosition)
{
    // The release may lie away from the last move, so its position is applied before the slot is
    // read.
    dragTo(globalPosition);
    const int from = dragged_;
    const int to = slotForDrag();
    dragged_ = -1;
    // Must come before the move, while from still names the dragged entry.
    styleEntry(entries_[from], false);
    // QList::move leaves the entry at index to of the final list, which matches a slot counted
    // without it: moving 0 to 2 turns A, B, C into B, C, A.
    if (to != from)
        entries_.move(from, to);
    // With dragged_ reset, this snaps the dropped entry into its slot, also when the order stays
    // the same. The signal follows last, so its receivers read the new order.
    placeEntries();
    if (to != from)
        emit orderChanged();
}

int OrderingDialog::slotForDrag() const
{
    // The slot nearest to the dragged entry's top, in the list without it.
    const int last = std::max(0, int(entries_.size()) - 1);
    // Adding half a pitch rounds to the nearest slot: at a pitch of 64, a top of 95 gives 127 / 64
    // = 1 and a top of 96 gives 128 / 64 = 2.
    return std::clamp((dragTop_ + pitch() / 2) / pitch(), 0, last);
}

// Lays the resting entries into consecutive slots and skips the one the dragged entry would take.
// With four entries, number 1 dragged to slot 2, entry 0 stays in slot 0, entry 2 moves up to slot
// 1 and entry 3 keeps slot 3. Without a drag the target is -1 and no slot is skipped.
void OrderingDialog::placeEntries()
{
    const int width = container_->width();
    const int target = dragged_ >= 0 ? slotForDrag() : -1;
    int slot = 0;
    for (int i = 0; i < entries_.size(); ++i) {
        QFrame *widget = entries_.at(i).widget;
        if (i == dragged_) {
            widget->setGeometry(0, dragTop_, width, entryHeight);
            continue;
        }
        if (slot == target)
            ++slot; // the gap where the dragged entry would land
        widget->setGeometry(0, slot * pitch(), width, entryHeight);
        ++slot;
    }
}

void OrderingDialog::styleEntry(Entry &entry, bool dragging)
{
    const QColor border = dragging ? palette_.accent() : palette_.border();
    const QColor resting = entryBackground_ ? entryBackground_(palette_) : palette_.surface();
    const QColor background = dragging ? palette_.hover() : resting;
    entry.widget->setStyleSheet(QStringLiteral("QFrame#orderingEntry { background: %1; border: 1px solid %2;"
                                               " border-radius: 10px; }")
                                    .arg(cssColor(background), cssColor(border)));
    if (dragging) {
        auto *lift = new QGraphicsDropShadowEffect(entry.widget);
        lift->setBlurRadius(24);
        lift->setOffset(0, 6);
        lift->setColor(QColor(0, 0, 0, palette_.isDark() ? 120 : 50));
        // The widget owns its effect; setting null at the end of the drag deletes the shadow.
        entry.widget->setGraphicsEffect(lift);
    } else {
        entry.widget->setGraphicsEffect(nullptr);
    }
}

// Searched in the present order, so the index is right after earlier moves too; -1 tells
// eventFilter that the object is no handle.
int OrderingDialog::indexOfHandle(QObject *handle) const
{
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).handle == handle)
            return i;
    }
    return -1;
}

} // namespace velnora
