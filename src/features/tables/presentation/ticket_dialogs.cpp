/*
 * Builds the modal dialogs of a ticket and runs each as a coroutine: build the card, await the
 * overlay's answer, send the change through the controller or repository, then report it in a
 * snack bar. The public functions at the end start these coroutines detached, except the QR order
 * one, which can be awaited and marks its host as busy. Picks made by mouse or key go into shared
 * state that outlives the widgets, while typed texts are read from guarded fields after the
 * answer. The host may vanish during an await and is tested again afterwards; the controller and
 * repository are references and must outlive the dialog.
 */
#include "features/tables/presentation/ticket_dialogs.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/panel_combo_box.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/table_helpers.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/domain/order_money.h"
#include "features/orders/presentation/order_rejection_dialog.h"
#include "features/tables/domain/payment_types.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_dialog_logic.h"
#include "features/tables/presentation/ticket_payment_method_button.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionComboBox>

#include <chrono>
#include <memory>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr auto qrMessageDuration = std::chrono::milliseconds(4000);
// The busy flag is a dynamic property of the host widget, so each host has its own and it
// disappears together with the host.
const char *const qrLoadingProperty = "velnoraTicketQrOrdersLoading";
// Between the payment dialog's type tiles, both ways.
constexpr int methodGap = 10;

// The scrolling part of a dialog: as high as its content up to `most`, and lower (down to a few
// rows) where the window is, so the dialog's buttons under it never stand over its rows.
class DialogScrollArea : public QScrollArea {
public:
    explicit DialogScrollArea(QWidget *parent) : QScrollArea(parent) {}

    // Fits the area to `content`, which it then holds.
    void hold(QWidget *content, int most)
    {
        // The scroll area takes ownership of the content here. Its height is measured once, so the
        // content must be fully built before this call; rows added later would not refit the area.
        setWidget(content);
        content->adjustSize();
        // Content 300 high asks for 302 under a limit of 560; content 900 high asks for 560 and
        // scrolls.
        wanted_ = std::min(most, content->sizeHint().height() + 2);
        setMaximumHeight(wanted_);
        updateGeometry();
    }

    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), wanted_}; }
    QSize minimumSizeHint() const override
    {
        // A short list keeps its own height as the minimum (wanted 60 gives 60), while a long one
        // may be squeezed to 96 before the dialog's buttons lose their room.
        return {QScrollArea::minimumSizeHint().width(), std::min(wanted_, leastHeight)};
    }

private:
    static constexpr int leastHeight = 96;
    // Set by hold(); until then the area asks for no height at all.
    int wanted_ = 0;
};

// A check box drawn in the palette's colours, so it reads on the dark card as on the light one.
class TickBox : public QCheckBox {
public:
    TickBox(const QString &text, const PanelPalette &palette, QWidget *parent)
        : QCheckBox(text, parent), palette_(palette)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(32);
    }

protected:
    // The whole widget takes the click. The label is painted at its own offset below, so the
    // style's idea of the clickable part would not match what is drawn.
    bool hitButton(const QPoint &position) const override { return rect().contains(position); }
    void paintEvent(QPaintEvent *) override
    {
        // The control is painted entirely here and the base class is not called, so indicator
        // rules from a style sheet have no effect. The order is box, tick, focus ring, label.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor on = palette_.isDark() ? QColor(Qt::white) : QColor::fromRgba(0xFF111314);
        // Centred in the height: a box 32 high puts the 18-pixel square at y = 7.
        const QRectF box(1, (height() - 18) / 2.0, 18, 18);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(on);
            painter.drawRoundedRect(box, 4, 4);
            painter.setPen(palette_.surface());
            painter.setFont(IconFont::font(IconStyle::solid, 11));
            painter.drawText(box, Qt::AlignCenter, IconFont::glyph(0xf00c));
        } else {
            painter.setPen(QPen(palette_.isDark() ? QColor::fromRgba(0xFF6B7275) : QColor::fromRgba(0xFFB2BEC3), 1.5));
            painter.setBrush(palette_.surface());
            // The inset is half the 1.5-wide pen, which keeps the outline inside the same square
            // the ticked state fills; without it the box would seem to change size when toggled.
            painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        }
        if (hasFocus()) {
            painter.setPen(QPen(on, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(-2.5, -2.5, 2.5, 2.5), 5, 5);
        }
        painter.setPen(palette_.text());
        painter.setFont(font());
        // The square ends at 19, so starting at 28 leaves a gap of 9. A text too long for the rest
        // is cut with an ellipsis, since it is drawn on one line.
        const QRect label = rect().adjusted(28, 0, 0, 0);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
    }

private:
    // Held by value, so painting does not depend on the caller's palette object still existing.
    PanelPalette palette_;
};

QString fieldStyle(const PanelPalette &palette)
{
    // Used for the focus border. The sheet goes on the card and reaches the fields inside it, and
    // the combo box rules are appended last so that they win over the general ones above when both
    // are equally specific.
    const QString focus = cssColor(palette.isDark() ? QColor(Qt::white) : QColor::fromRgba(0xFF111314));
    return u"QLineEdit, QPlainTextEdit, QComboBox { background: %1; color: %2; border: 1px solid %3;"
           u" border-radius: 7px; font-size: 14px; }"
           u" QLineEdit { padding: 0 10px; min-height: 40px; } QPlainTextEdit { padding: 4px 6px; }"
           u" QComboBox { padding: 0 10px; min-height: 40px; } QComboBox::drop-down { border: none; width: 28px; }"
           u" QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %4; }"
           u" QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 1.4px solid %5; }"
           u" QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"_s.arg(
               cssColor(palette.surface()), cssColor(palette.text()), cssColor(palette.border()),
               cssColor(palette.hover()), focus)
           + u' ' + PanelComboBox::panelComboBoxRules(palette);
}

void stylePrimary(QPushButton *button, const PanelPalette &palette)
{
    // This has to come first: the rules below are appended to the sheet it sets, and a later rule
    // of equal weight wins. Setting the new rules alone would drop the shared look.
    applyTablePrimaryActionButtonStyle(button, palette);
    // On a dark card the filled button is the light one, like the chosen chip.
    if (palette.isDark())
        button->setStyleSheet(button->styleSheet()
                              + u" QPushButton { background: #ffffff; color: #111314; border: none; }"
                                u" QPushButton:disabled { background: rgba(255, 255, 255, 0.35); color: rgba(17, 19, 20, 0.85); }"_s);
    else
        button->setStyleSheet(button->styleSheet()
                              + u" QPushButton:disabled { background: rgba(17, 19, 20, 0.35); color: rgba(255, 255, 255, 0.85); }"_s);
}

// The light palette's white secondary button would outshine the primary one on a dark card.
void styleSecondary(QPushButton *button, const PanelPalette &palette)
{
    // As with the primary button, the shared sheet is set first and then extended. On a light card
    // it stays as it is.
    applyTableSecondaryActionButtonStyle(button);
    if (palette.isDark())
        button->setStyleSheet(button->styleSheet()
                              + u" QPushButton { background: transparent; color: %1; border: 1px solid %2; }"_s.arg(
                                  palette.text().name(), controlEdge(palette).name()));
}

QLabel *styledLabel(const QString &text, const QString &key, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(key);
    // Titles, product names and order texts come from data. QLabel would otherwise guess the
    // format, and a name containing markup would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    setLabelStyle(*label, font, colour);
    return label;
}

// The content width of a dialog that wants `wanted`: narrower only when the overlay's host is too
// small for it (the overlay keeps 24 free on either side, the card has margins of 24).
int fittedContentWidth(QWidget *host, int wanted)
{
    QWidget *overlayHost = ModalOverlay::hostFor(host);
    // Without an overlay host, or before it has a width, there is nothing to fit to and the wanted
    // width stands.
    if (!overlayHost || overlayHost->width() <= 0)
        return wanted;
    // The deduction is 96 in all: a host 700 wide leaves 604, so a dialog wanting 540 gets it and
    // one wanting 760 gets 604. Below 336 the floor of 240 takes over and the card no longer
    // shrinks.
    return std::max(240, std::min(wanted, overlayHost->width() - 2 * 24 - 48));
}

// A dialog card: the title and a column for its content, `contentWidth` wide inside margins of 24.
QFrame *dialogCard(const QString &key, int contentWidth, const QString &title, const PanelPalette &palette,
                   QVBoxLayout *&layout)
{
    // Created without a parent; the callers build it up and then hand it to a ModalOverlay.
    auto *card = new QFrame;
    // The same key goes into the card's style sheet below, so the object name and the sheet have
    // to stay in step.
    card->setObjectName(key);
    card->setFixedWidth(contentWidth + 48);
    card->setStyleSheet(panelCardStyleSheet(key, palette, 12) + fieldStyle(palette));
    // Handed back through the reference parameter, so that callers append their content under the
    // title. The card owns the layout.
    layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(0);
    layout->addWidget(styledLabel(title, u"ticketDialogTitle"_s, panelFont(18, QFont::DemiBold), palette.text(), card));
    layout->addSpacing(16);
    return card;
}

QLabel *fieldCaption(const QString &text, const PanelPalette &palette, QWidget *parent)
{
    return styledLabel(text, QString(), panelFont(13, QFont::Medium), palette.text(), parent);
}

QPlainTextEdit *twoLineField(const QString &text, const QString &key, QWidget *parent)
{
    auto *field = new QPlainTextEdit(text, parent);
    field->setObjectName(key);
    // Otherwise Tab would type a tab character and a keyboard user could not leave the field with
    // it.
    field->setTabChangesFocus(true);
    field->setFont(panelFont(14));
    // Must follow setFont, because the height comes from the font's line spacing: 18 per line
    // gives 2 × 18 + 22 = 58.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 2 + 22);
    return field;
}

// The buttons of a dialog, each at the full width, one above the other.
QPushButton *stackedButton(QVBoxLayout *layout, const QString &text, const QString &key, bool primary,
                           const PanelPalette &palette, QWidget *parent)
{
    // The button is only styled and placed here. The caller connects it later, when the overlay
    // that a click has to finish exists.
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    if (primary)
        stylePrimary(button, palette);
    else
        styleSecondary(button, palette);
    layout->addWidget(button);
    return button;
}

// Two buttons side by side at the right end.
std::pair<QPushButton *, QPushButton *> buttonRow(QVBoxLayout *layout, const QString &cancelText,
                                                  const QString &cancelKey, const QString &confirmText,
                                                  const QString &confirmKey, const PanelPalette &palette,
                                                  QWidget *parent)
{
    layout->addSpacing(22);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // The stretch takes the spare width and pushes both buttons to the right. Cancel is created
    // before confirm and so also comes first in the Tab order.
    row->addStretch(1);
    auto *cancel = new QPushButton(cancelText, parent);
    cancel->setObjectName(cancelKey);
    cancel->setCursor(Qt::PointingHandCursor);
    styleSecondary(cancel, palette);
    auto *confirm = new QPushButton(confirmText, parent);
    confirm->setObjectName(confirmKey);
    confirm->setCursor(Qt::PointingHandCursor);
    stylePrimary(confirm, palette);
    row->addWidget(cancel);
    row->addWidget(confirm);
    layout->addLayout(row);
    return {cancel, confirm};
}

void showOutcome(QWidget *host, bool ok, const QString &success, const TicketController &controller,
                 const QString &fallback)
{
    // A missing error and an empty one are treated alike, and both lead to the fallback text. The
    // message is read at this moment, so call this straight after the controller action it reports
    // on, before another one can replace it.
    const QString error = controller.errorMessage().value_or(QString());
    SnackBar::showMessage(host, ok ? success : (error.isEmpty() ? fallback : error), SnackBarMode::hideShown);
}

// Line editor -------------------------------------------------------------------------------

QCoro::Task<void> editItem(QPointer<QWidget> host, PanelPalette palette, TicketController &controller,
                           TicketItem item, std::function<void()> onChanged)
{
    // Ends silently when there is nothing to edit. Host, palette, line and callback are taken by
    // value because the coroutine goes on after its caller has returned; a reference to the
    // caller's locals would dangle after the first suspension.
    if (!host || !controller.snapshot())
        co_return;
    // A copy, because the controller may replace its snapshot while the dialog is open. `found`
    // points into this copy.
    const TicketSnapshot snapshot = *controller.snapshot();
    const TicketProduct *found = ticketProductOf(snapshot, item.productId);
    if (!found)
        co_return;
    const TicketProduct product = *found;
    const QList<TicketOptionCategory> groups = offeredOptionCategories(snapshot.catalog, product);

    struct Choice {
        std::optional<qint64> variant;
        QList<qint64> options; // insertion order, each id once
    };
    // Shared by the handlers and this coroutine, so the picks can still be read after the answer
    // even if the widgets are gone by then.
    auto choice = std::make_shared<Choice>();
    choice->variant = initialTicketVariant(item, product);
    // Repeated ids are dropped: 4, 7, 4 becomes 4, 7. An id that belongs to none of the offered
    // groups gets no check box, but it stays in the list and is sent back with the rest.
    for (qint64 id : item.optionIds) {
        if (!choice->options.contains(id))
            choice->options.append(id);
    }

    QVBoxLayout *outer = nullptr;
    QFrame *card = dialogCard(u"editOptionsDialog"_s, fittedContentWidth(host, 540), u"Ürün Düzenle"_s, palette, outer);
    auto *scroll = new DialogScrollArea(card);
    scroll->setObjectName(u"editOptionsScroll"_s);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(scroll->styleSheet() + panelScrollBarStyleSheet(palette));
    // Has no parent until hold() gives it to the scroll area further down.
    auto *content = new QWidget;
    content->setObjectName(u"editOptionsContent"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(styledLabel(product.title, u"editOptionsProductTitle"_s, panelFont(14, QFont::Medium),
                                  palette.mutedText(), content));

    if (!product.variants.isEmpty()) {
        layout->addSpacing(16);
        QLabel *variantCaption = fieldCaption(u"Varyant"_s, palette, content);
        layout->addWidget(variantCaption);
        layout->addSpacing(6);
        auto *variants = new PanelComboBox(palette, content);
        variantCaption->setBuddy(variants);
        variants->setObjectName(u"variantField"_s);
        for (const TicketVariant &variant : product.variants)
            variants->addItem(ticketVariantLabel(variant), QVariant::fromValue(variant.id));
        // A variant the catalogue no longer has shows as no entry and is sent unchanged.
        variants->setCurrentIndex(choice->variant ? variants->findData(QVariant::fromValue(*choice->variant)) : -1);
        // `activated` reports only a pick by the user, not a change made in code. The preselection
        // above therefore never overwrites the line's variant, not even when it sets the index to
        // -1.
        QObject::connect(variants, &QComboBox::activated, variants, [variants, choice](int index) {
            if (index >= 0)
                choice->variant = variants->itemData(index).toLongLong();
        });
        layout->addWidget(variants);
    }

    for (const TicketOptionCategory &group : groups) {
        layout->addSpacing(18);
        layout->addWidget(styledLabel(group.title, u"optionGroupTitle-"_s + QString::number(group.id),
                                      panelFont(15, QFont::DemiBold), palette.text(), content));
        layout->addSpacing(2);
        // Zero or a negative maximum is shown as unlimited, which matches how canTickOption treats
        // it.
        layout->addWidget(styledLabel(group.maxSelection > 0
                                          ? u"En fazla "_s + QString::number(group.maxSelection) + u" seçim"_s
                                          : u"Sınırsız seçim"_s,
                                      u"optionGroupLimit-"_s + QString::number(group.id), panelFont(12),
                                      palette.mutedText(), content));
        layout->addSpacing(6);
        for (const TicketOption &option : group.options) {
            auto *box = new TickBox(ticketOptionLabel(option), palette, content);
            box->setObjectName(u"optionCheck-"_s + QString::number(option.id));
            box->setFont(panelFont(14, QFont::Medium));
            // Set before the handler is connected, so the line's present options do not pass
            // through the limit check. A line that already exceeds a lowered maximum keeps its
            // ticks until the user changes them.
            box->setChecked(choice->options.contains(option.id));
            const qint64 id = option.id;
            // Keeps `choice->options` in step with the boxes. The group is captured by value
            // because the loop variable refers to a list inside this coroutine's frame, while the
            // handler lives as long as the box.
            QObject::connect(box, &QCheckBox::toggled, box, [box, choice, group, id](bool ticked) {
                if (!ticked) {
                    choice->options.removeAll(id);
                    return;
                }
                if (choice->options.contains(id))
                    return;
                // The clicked id is not in the list yet, so the test asks whether one more fits:
                // with a maximum of 2 and two chosen, the third tick is refused; after one is
                // unticked it is accepted.
                if (!canTickOption(group, choice->options)) {
                    // Beyond the group's maximum: silently stays unticked.
                    const QSignalBlocker blocker(box);
                    // With signals blocked, this does not call the handler again; the id was never
                    // added, so there is nothing to remove.
                    box->setChecked(false);
                    return;
                }
                choice->options.append(id);
            });
            layout->addWidget(box);
        }
    }

    layout->addSpacing(18);
    QLabel *noteCaption = fieldCaption(u"Sipariş notu"_s, palette, content);
    layout->addWidget(noteCaption);
    layout->addSpacing(6);
    // Guarded, because it is read after the await, when the card may already have been destroyed.
    QPointer<QPlainTextEdit> note = twoLineField(item.note, u"itemNoteField"_s, content);
    noteCaption->setBuddy(note);
    layout->addWidget(note);
    layout->addStretch(1);
    // Comes after the last row and the stretch, since the height is measured from the finished
    // content.
    scroll->hold(content, 560);
    outer->addWidget(scroll);

    outer->addSpacing(20);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    QPushButton *cancel = stackedButton(buttons, u"Vazgeç"_s, u"cancelEditOptionsButton"_s, false, palette, card);
    QPushButton *save = stackedButton(buttons, u"Ürünü Güncelle"_s, u"saveEditOptionsButton"_s, true, palette, card);
    outer->addLayout(buttons);

    // Created only once the card is complete. The overlay is also the context object of both
    // connections, so they end with it, and finish() delivers the answer that the await below
    // receives.
    QPointer<ModalOverlay> overlay = new ModalOverlay(host, card, true);
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    QObject::connect(save, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });

    const ModalOverlay::Answer answer = co_await ModalOverlay::answer(overlay);
    // If the field no longer exists, the line's own note is used, so that saving does not clear
    // it.
    const QString noteText = note ? note->toPlainText().trimmed() : item.note.trimmed();
    // Comparing with true treats a dialog closed without an answer like a press on the cancel
    // button.
    if (answer != true || !host)
        co_return;
    // Copied into locals of the coroutine, so the arguments stay alive and unchanged for the whole
    // of the awaited call.
    const QList<qint64> options = choice->options;
    const std::optional<qint64> variant = choice->variant;
    const bool ok = co_await controller.customize(item, noteText, options, variant);
    // The host may have been destroyed while the change was being saved; in that case neither the
    // callback nor the message runs.
    if (!host)
        co_return;
    afterTicketMutation(host, ok, u"Ürün seçenekleri güncellendi."_s, controller, onChanged);
}

// Payment -----------------------------------------------------------------------------------

// Enter presses the button that has the focus, as Space does.
class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Null when the watched object is not a button, in which case the event goes on as
            // usual.
            auto *button = qobject_cast<QAbstractButton *>(watched);
            // Return and the keypad's Enter both count. A handled key is swallowed, so it does not
            // travel up to the parents as well; a disabled button leaves the key alone.
            if (button && (key == Qt::Key_Return || key == Qt::Key_Enter) && button->isEnabled()) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QString splitLabel(int count)
{
    return count == 1 ? u"Bölme"_s : QString::number(count);
}

QString chipStyle(const PanelPalette &palette)
{
    // Checked chips invert the colours: white with dark text on a dark card, the reverse on a
    // light one. The corner radius of 16 is half the fixed height of 32, which gives round ends,
    // so change the two together.
    const QString on = palette.isDark() ? u"#FFFFFF"_s : u"#111314"_s;
    const QString onText = palette.isDark() ? u"#111314"_s : u"#FFFFFF"_s;
    return u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px; padding: 0 14px;"
           u" min-height: 32px; max-height: 32px; font-size: 13px; }"
           u" QPushButton:checked { background: %4; color: %5; border-color: %4; }"_s.arg(
               cssColor(palette.surface()), cssColor(palette.text()), cssColor(controlEdge(palette)), on, onText);
}

QCoro::Task<void> pay(QPointer<QWidget> host, PanelPalette palette, TicketController &controller,
                      std::function<void()> onChanged, std::function<void()> onBack)
{
    // A payment needs an open order, because the remaining amount is read from it.
    if (!host || !controller.snapshot() || !controller.snapshot()->order)
        co_return;
    // Lines and remaining amount come from this copy for as long as the dialog is open, so the
    // amount shown and the amount sent rest on the same figures even if the controller reloads in
    // between.
    const TicketSnapshot snapshot = *controller.snapshot();
    QList<TicketItem> unpaid;
    for (const TicketItem &line : snapshot.items) {
        if (!line.isPaid)
            unpaid.append(line);
    }
    // When every line is already paid, no dialog opens.
    if (unpaid.isEmpty())
        co_return;
    const double remaining = snapshot.order->remaining;

    struct State {
        // Pairs of line id and quantity for the ticked lines, at most one per line. Empty means
        // there is nothing to pay.
        ItemUnits units;
        // The tile whose option has this code is shown as selected when the dialog opens.
        QString type = u"cash"_s;
        int split = 1;
        double tickedSum(const QList<TicketItem> &lines) const
        {
            // A ticked line counts with its full total; the quantity in the entry is not
            // multiplied in again. Lines of 40 and 25, both ticked, give 65. Two entries with the
            // same id would count the line twice, which the toggle handler prevents.
            double sum = 0;
            for (const TicketItem &line : lines) {
                for (const auto &entry : units) {
                    if (entry.first == line.id)
                        sum += line.total;
                }
            }
            return sum;
        }
    };
    auto state = std::make_shared<State>();
    // Everything unpaid starts ticked, with its whole quantity. The boxes are checked to match
    // when they are created, before their handlers are connected.
    for (const TicketItem &line : unpaid)
        state->units.append({line.id, line.quantity});

    QVBoxLayout *outer = nullptr;
    // A host at least 856 wide gives the full 760 and two columns; one 800 wide gives 704 and the
    // stacked form.
    const int contentWidth = fittedContentWidth(host, 760);
    // Too narrow a window puts the lines above the payment's choices.
    const bool stacked = contentWidth < 760;
    QFrame *card = dialogCard(u"paymentDialog"_s, contentWidth, u"Ödeme Al"_s, palette, outer);
    auto *halves = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    halves->setSpacing(stacked ? 16 : 24);
    outer->addLayout(halves, 1);

    // Left half: the unpaid lines.
    auto *scroll = new QScrollArea(card);
    scroll->setObjectName(u"paymentItemsScroll"_s);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(panelScrollBarStyleSheet(palette));
    // In the stacked form the lines stand above the payment choices, so a long ticket is capped
    // here and scrolls instead of pushing them down.
    if (stacked)
        scroll->setMaximumHeight(180);
    auto *lines = new QWidget;
    auto *linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 6, 0);
    linesLayout->setSpacing(10);
    // In the same order as `unpaid`; the connections below pair box and line by index.
    QList<QCheckBox *> boxes;
    for (const TicketItem &line : unpaid) {
        auto *row = new QWidget(lines);
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        auto *box = new TickBox(QString::number(line.quantity) + u" × "_s + line.productName, palette, row);
        box->setObjectName(u"paymentItemCheck-"_s + QString::number(line.id));
        box->setMinimumHeight(26);
        box->setChecked(true);
        box->setFont(panelFont(14, QFont::Medium));
        rowLayout->addWidget(box);
        auto *money = styledLabel(formatOrderMoney(line.total), u"paymentItemTotal-"_s + QString::number(line.id),
                                  panelFont(13), palette.mutedText(), row);
        money->setContentsMargins(26, 0, 0, 0);
        rowLayout->addWidget(money);
        linesLayout->addWidget(row);
        boxes.append(box);
    }
    linesLayout->addStretch(1);
    scroll->setWidget(lines);
    // Side by side, the payment types take the room of three tiles to a row, so that all seven
    // show in three rows on a 680-high window; the lines take the rest and scroll.
    halves->addWidget(scroll, stacked ? 0 : 1);

    // Right half: the amount, the split and the payment type.
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    halves->addLayout(right, stacked ? 1 : 0);
    QLabel *amount = styledLabel(QString(), u"paymentAmountText"_s, panelFont(24, QFont::DemiBold), palette.text(), card);
    right->addWidget(amount);
    right->addSpacing(14);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The chips and the payment types are Tab stops each (an exclusive button group would leave
    // only the checked one to Tab); a tap leaves the focus where it was.
    auto *enterPresses = new EnterPresses(card);
    // The chip at index i stands for a split into i + 1 shares, which the click handler relies on.
    QList<QPushButton *> splitChips;
    for (int count = 1; count <= 5; ++count) {
        auto *chip = new QPushButton(splitLabel(count), card);
        chip->setObjectName(u"splitChip-"_s + QString::number(count));
        if (count > 1)
            chip->setAccessibleName(u"%1 parçaya böl"_s.arg(count)); // it shows the number alone
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFocusPolicy(Qt::TabFocus);
        chip->installEventFilter(enterPresses);
        chip->setStyleSheet(chipStyle(palette));
        chip->setChecked(count == 1);
        chips->addWidget(chip);
        splitChips.append(chip);
    }
    chips->addStretch(1);
    right->addLayout(chips);
    right->addSpacing(18);
    right->addWidget(styledLabel(u"Ödeme Yöntemi"_s, u"paymentMethodCaption"_s, panelFont(13, QFont::DemiBold),
                                 palette.mutedText(), card));
    right->addSpacing(8);
    auto *methodsBox = new QWidget(card);
    if (!stacked)
        methodsBox->setMinimumWidth(3 * PaymentMethodButton::tileWidth + 2 * methodGap);
    auto *methods = new FlowLayout(methodGap, methodGap, methodsBox);
    QList<PaymentMethodButton *> methodButtons;
    for (const PaymentMethodOption &option : paymentMethodOptions()) {
        auto *button = new PaymentMethodButton(option, palette, methodsBox);
        button->setSelected(option.code == state->type, false);
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(enterPresses);
        methods->addWidget(button);
        methodButtons.append(button);
    }
    right->addWidget(methodsBox);
    right->addStretch(1);

    outer->addSpacing(20);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    QPushButton *cancel = stackedButton(buttons, u"Vazgeç"_s, u"cancelPaymentButton"_s, false, palette, card);
    QPushButton *complete = stackedButton(buttons, u"Ödemeyi Tamamla"_s, u"completePaymentButton"_s, true, palette, card);
    outer->addLayout(buttons);

    // Run after a change of the ticks or of the split; the payment type does not affect the
    // amount, so its handler leaves this out. With 65 ticked, three shares and enough remaining,
    // 21.666… is rounded up to 21.67. With nothing ticked the amount is 0 and the payment cannot
    // be completed.
    const auto refresh = [state, unpaid, remaining, amount, complete] {
        const TicketPaymentPlan plan = planTicketPayment(state->tickedSum(unpaid), state->split, remaining);
        amount->setText(u"Ödenecek: "_s + formatOrderMoney(plan.amount));
        complete->setEnabled(!state->units.isEmpty());
    };
    for (int i = 0; i < boxes.size(); ++i) {
        const TicketItem line = unpaid.at(i);
        QObject::connect(boxes[i], &QCheckBox::toggled, boxes[i], [state, line, refresh](bool ticked) {
            // Removing before appending keeps a single entry per line, whatever state the list was
            // in. A line ticked again moves to the end, which does not change the sum.
            state->units.removeIf([&](const auto &entry) { return entry.first == line.id; });
            if (ticked)
                state->units.append({line.id, line.quantity});
            refresh();
        });
    }
    for (int i = 0; i < splitChips.size(); ++i) {
        // `clicked` is used because setChecked in the loop below emits `toggled` but not
        // `clicked`; with `toggled` the chips would set off each other's handlers.
        QObject::connect(splitChips[i], &QPushButton::clicked, card, [state, refresh, splitChips, count = i + 1] {
            state->split = count;
            // One chip is checked at a time: pressing the checked one keeps it.
            for (int j = 0; j < splitChips.size(); ++j)
                splitChips[j]->setChecked(j + 1 == count);
            refresh();
        });
    }
    for (PaymentMethodButton *button : methodButtons) {
        QObject::connect(button, &QAbstractButton::clicked, button, [state, button, methodButtons] {
            state->type = button->option().code;
            // Comparing each tile with the pressed one leaves exactly one selected, also when the
            // selected tile is pressed again.
            for (PaymentMethodButton *other : methodButtons)
                other->setSelected(other == button);
        });
    }
    // The amount label was created empty, so this fills it and sets the button's state before the
    // dialog appears.
    refresh();

    QPointer<ModalOverlay> overlay = new ModalOverlay(host, card, true);
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    QObject::connect(complete, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });

    const ModalOverlay::Answer answer = co_await ModalOverlay::answer(overlay);
    // The check for an empty selection repeats the rule behind the disabled button, so that no
    // other way of answering with true can start a payment of nothing.
    if (answer != true || !host || state->units.isEmpty())
        co_return;
    // Planned again from the same inputs as the label, so what is sent equals what was last shown.
    const TicketPaymentPlan plan = planTicketPayment(state->tickedSum(unpaid), state->split, remaining);
    const QString type = state->type;
    bool ok = false;
    // Whole lines are sent with their ids and quantities; otherwise only a sum goes out and the
    // controller is not told which lines were ticked. With 65 ticked and 50 remaining, the plan is
    // an amount of 50.
    if (plan.kind == TicketPaymentPlan::Kind::items) {
        const ItemUnits units = state->units;
        ok = co_await controller.payItems(type, units);
    } else {
        const double share = plan.amount;
        ok = co_await controller.payAmount(type, share);
    }
    if (!host)
        co_return;
    // Called after a failed payment too, and before the message is shown.
    if (onChanged)
        onChanged();
    showOutcome(host, ok, u"Ödeme başarıyla alındı."_s, controller, u"Ödeme alınamadı."_s);
    // Tests the controller's present snapshot, not the copy from the start: the ticket is left
    // only when no order is open any more. After a partial payment the order is still there and
    // the user stays.
    if (ok && (!controller.snapshot() || !controller.snapshot()->order) && onBack)
        onBack();
}

// Needs no controller or snapshot: the total comes from the caller, and either button just closes
// the dialog.
QCoro::Task<void> payLocally(QPointer<QWidget> host, PanelPalette palette, double localTotal)
{
    if (!host)
        co_return;
    QVBoxLayout *layout = nullptr;
    QFrame *card = dialogCard(u"paymentDialog"_s, fittedContentWidth(host, 372), u"Ödeme Al"_s, palette, layout);
    layout->addWidget(styledLabel(u"Ödenecek: "_s + formatOrderMoney(localTotal), u"paymentAmountText"_s,
                                  panelFont(22, QFont::DemiBold), palette.text(), card));
    auto [cancel, complete] = buttonRow(layout, u"Vazgeç"_s, u"cancelPaymentButton"_s, u"Ödemeyi Tamamla"_s,
                                        u"completePaymentButton"_s, palette, card);
    QPointer<ModalOverlay> overlay = new ModalOverlay(host, card, true);
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    QObject::connect(complete, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });
    co_await ModalOverlay::answer(overlay);
}

// Order information -------------------------------------------------------------------------

QCoro::Task<void> editOrderMeta(QPointer<QWidget> host, PanelPalette palette, TicketController &controller,
                                std::function<void()> onChanged)
{
    if (!host || !controller.snapshot() || !controller.snapshot()->order)
        co_return;
    // A copy, so the fields are filled from one state of the order even if the controller reloads.
    const TicketOrder order = *controller.snapshot()->order;

    QVBoxLayout *layout = nullptr;
    QFrame *card = dialogCard(u"orderInfoDialog"_s, fittedContentWidth(host, 460), u"Adisyon Bilgileri"_s, palette, layout);
    QLabel *personsCaption = fieldCaption(u"Kişi Sayısı"_s, palette, card);
    layout->addWidget(personsCaption);
    layout->addSpacing(6);
    QPointer<QLineEdit> persons = new QLineEdit(QString::number(order.personCount), card);
    personsCaption->setBuddy(persons);
    persons->setObjectName(u"orderPersonCountField"_s);
    // This only steers on-screen keyboards. Other text can still be typed or pasted, which is why
    // the count is parsed and checked after the answer.
    persons->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(persons);
    layout->addSpacing(14);
    QLabel *waiterCaption = fieldCaption(u"Garson"_s, palette, card);
    layout->addWidget(waiterCaption);
    layout->addSpacing(6);
    QPointer<QLineEdit> waiter = new QLineEdit(order.waiterName, card);
    waiterCaption->setBuddy(waiter);
    waiter->setObjectName(u"orderWaiterField"_s);
    layout->addWidget(waiter);
    layout->addSpacing(14);
    QLabel *noteCaption = fieldCaption(u"Adisyon Notu"_s, palette, card);
    layout->addWidget(noteCaption);
    layout->addSpacing(6);
    QPointer<QPlainTextEdit> note = twoLineField(order.note, u"orderNoteField"_s, card);
    noteCaption->setBuddy(note);
    layout->addWidget(note);
    auto [cancel, save] = buttonRow(layout, u"Vazgeç"_s, u"cancelOrderInfoButton"_s, u"Kaydet"_s,
                                    u"saveOrderInfoButton"_s, palette, card);

    QPointer<ModalOverlay> overlay = new ModalOverlay(host, card, true);
    persons->setFocus();
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    QObject::connect(save, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });

    const ModalOverlay::Answer answer = co_await ModalOverlay::answer(overlay);
    // A field that no longer exists reads as empty. For the count this means no valid number, so
    // the edit is dropped and cannot overwrite the order with empty texts.
    const QString countText = persons ? persons->text().trimmed() : QString();
    const QString waiterText = waiter ? waiter->text().trimmed() : QString();
    const QString noteText = note ? note->toPlainText().trimmed() : QString();
    // " 4 " gives 4, while "0", "4.5" and an empty text give none.
    const std::optional<qint64> count = parsePersonCount(countText);
    // A count that is empty, not an integer or below 1 drops the whole edit without a word.
    if (answer != true || !count || !host)
        co_return;
    // Note and waiter are both strings with the count between them, so mixing them up would still
    // compile.
    const bool ok = co_await controller.updateMeta(noteText, *count, waiterText);
    if (!host)
        co_return;
    afterTicketMutation(host, ok, u"Adisyon bilgileri güncellendi."_s, controller, onChanged);
}

// Table move --------------------------------------------------------------------------------

QCoro::Task<void> moveTable(QPointer<QWidget> host, PanelPalette palette, TicketController &controller,
                            std::function<void()> onChanged, std::function<void()> onBack)
{
    // At least one empty table is required here, because the code below takes the first target
    // without asking again.
    if (!host || !controller.snapshot() || !controller.snapshot()->order
        || controller.snapshot()->emptyTables.isEmpty())
        co_return;
    const QList<EmptyRestaurantTable> targets = controller.snapshot()->emptyTables;

    QVBoxLayout *layout = nullptr;
    QFrame *card = dialogCard(u"moveTableDialog"_s, fittedContentWidth(host, 372), u"Masayı Taşı"_s, palette, layout);
    QLabel *targetCaption = fieldCaption(u"Hedef masa"_s, palette, card);
    layout->addWidget(targetCaption);
    layout->addSpacing(6);
    auto *field = new PanelComboBox(palette, card);
    targetCaption->setBuddy(field);
    field->setObjectName(u"moveTargetField"_s);
    for (const EmptyRestaurantTable &table : targets)
        field->addItem(table.name, QVariant::fromValue(table.id));
    field->setCurrentIndex(0);
    layout->addWidget(field);
    auto [cancel, confirm] = buttonRow(layout, u"Vazgeç"_s, u"cancelMoveTableButton"_s, u"Masayı Taşı"_s,
                                       u"confirmMoveTableButton"_s, palette, card);
    // Starts with the table that index 0 shows. The index was set before the handler was
    // connected, so no signal would report this first choice, and confirming without touching the
    // list needs it.
    auto target = std::make_shared<qint64>(targets.first().id);
    // The index is -1 when the box has no current entry; the last table chosen is then kept.
    QObject::connect(field, &QComboBox::currentIndexChanged, field, [field, target](int index) {
        if (index >= 0)
            *target = field->itemData(index).toLongLong();
    });

    QPointer<ModalOverlay> overlay = new ModalOverlay(host, card, true);
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    QObject::connect(confirm, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });

    const ModalOverlay::Answer answer = co_await ModalOverlay::answer(overlay);
    if (answer != true || !host)
        co_return;
    const qint64 targetId = *target;
    const bool ok = co_await controller.transfer(targetId);
    if (!host)
        co_return;
    // As with a payment, this runs whether or not the move succeeded.
    if (onChanged)
        onChanged();
    showOutcome(host, ok, u"Adisyon hedef masaya taşındı."_s, controller, u"Masa taşınamadı."_s);
    // A successful move is enough to leave the view, since the ticket now belongs to another
    // table; a payment additionally waits for the order to be gone.
    if (ok && onBack)
        onBack();
}

QCoro::Task<void> moveTableLocally(QPointer<QWidget> host, PanelPalette palette)
{
    if (!host)
        co_return;
    QVBoxLayout *layout = nullptr;
    QFrame *card = dialogCard(u"moveTableDialog"_s, fittedContentWidth(host, 372), u"Masayı Taşı"_s, palette, layout);
    auto *text = styledLabel(u"Adisyonun taşınacağı masayı seçin."_s, u"moveTableText"_s, panelFont(14),
                             palette.mutedText(), card);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto [cancel, confirm] = buttonRow(layout, u"Vazgeç"_s, u"cancelMoveTableButton"_s, u"Masayı Taşı"_s,
                                       u"confirmMoveTableButton"_s, palette, card);
    QPointer<ModalOverlay> overlay = new ModalOverlay(host, card, true);
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    QObject::connect(confirm, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });
    co_await ModalOverlay::answer(overlay);
}

// QR orders ---------------------------------------------------------------------------------

// The list of the table's QR orders; answers the order chosen for rejection, or none.
QCoro::Task<std::optional<OrderPreview>> chooseQrOrder(QPointer<QWidget> host, const PanelPalette &palette,
                                                       const QList<OrderPreview> &orders)
{
    // `palette` and `orders` are references, valid because the caller keeps both in its own
    // coroutine frame and awaits this one to the end. Started detached, it would need copies.
    QVBoxLayout *outer = nullptr;
    const int contentWidth = fittedContentWidth(host, 560);
    QFrame *card = dialogCard(u"qrOrdersDialog"_s, contentWidth, u"Adisyondaki QR Siparişleri"_s, palette, outer);
    auto *scroll = new DialogScrollArea(card);
    scroll->setObjectName(u"qrOrdersScroll"_s);
    scroll->setAccessibleName(u"QR siparişleri"_s); // a Tab stop: the arrows scroll it
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(panelScrollBarStyleSheet(palette));
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);

    // Filled by a reject button just before the overlay is finished, and read after the await.
    auto chosen = std::make_shared<std::optional<OrderPreview>>();
    QPointer<ModalOverlay> overlay;
    // The overlay that a reject click must finish does not exist while the rows are built, so the
    // buttons are collected with their orders and connected once it does.
    QList<std::pair<QPushButton *, OrderPreview>> rejectButtons;
    if (orders.isEmpty()) {
        auto *empty = styledLabel(u"Bu açık adisyona aktarılmış QR siparişi yok."_s, u"qrOrdersEmptyText"_s,
                                  panelFont(14), palette.mutedText(), content);
        empty->setWordWrap(true);
        layout->addWidget(empty);
    }
    for (int i = 0; i < orders.size(); ++i) {
        const OrderPreview &order = orders.at(i);
        if (i > 0) {
            auto *divider = new QFrame(content);
            divider->setFixedHeight(1);
            divider->setStyleSheet(u"background: %1; border: none;"_s.arg(cssColor(palette.border())));
            layout->addWidget(divider);
        }
        auto *row = new QWidget(content);
        row->setObjectName(u"qrOrderRow-"_s + QString::number(order.id));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 10, 0, 10);
        rowLayout->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(styledLabel(u"#"_s + order.code + u" · "_s + formatOrderMoney(order.total),
                                     u"qrOrderTitle-"_s + QString::number(order.id), panelFont(15, QFont::DemiBold),
                                     palette.text(), row));
        auto *subtitle = styledLabel(order.createdAt + u"\n"_s + qrOrderItemsText(order.items),
                                     u"qrOrderSubtitle-"_s + QString::number(order.id), panelFont(13),
                                     palette.mutedText(), row);
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        // An order that may not be rejected simply has no button, so it can never become this
        // dialog's answer.
        if (order.canReject) {
            auto *reject = new QPushButton(u"Reddet"_s, row);
            reject->setObjectName(u"rejectQrOrder-"_s + QString::number(order.id));
            reject->setCursor(Qt::PointingHandCursor);
            styleSecondary(reject, palette);
            rowLayout->addWidget(reject, 0, Qt::AlignVCenter);
            rejectButtons.append({reject, order});
        }
        layout->addWidget(row);
    }
    layout->addStretch(1);
    // The subtitles wrap, so their height depends on the width. Fixing the width first lets hold()
    // measure the lines as they will really break.
    content->setFixedWidth(contentWidth);
    scroll->hold(content, 420);
    outer->addWidget(scroll);

    outer->addSpacing(18);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = new QPushButton(u"Kapat"_s, card);
    close->setObjectName(u"closeQrOrdersButton"_s);
    close->setCursor(Qt::PointingHandCursor);
    styleSecondary(close, palette);
    row->addWidget(close);
    outer->addLayout(row);

    overlay = new ModalOverlay(host, card, true);
    // The close button finishes with no value, which the test for true below treats like a cancel.
    QObject::connect(close, &QPushButton::clicked, overlay, [overlay] { overlay->finish(std::nullopt); });
    for (const auto &[button, order] : rejectButtons) {
        // The order is copied into the handler, because the name in the loop refers to an element
        // of a local list. `chosen` is written before finish(), since finishing may resume the
        // waiting coroutine at once.
        QObject::connect(button, &QPushButton::clicked, overlay, [overlay, chosen, order = order] {
            *chosen = order;
            overlay->finish(true);
        });
    }
    const ModalOverlay::Answer answer = co_await ModalOverlay::answer(overlay);
    if (answer != true)
        co_return std::nullopt;
    std::optional<OrderPreview> result = *chosen;
    co_return result;
}

QCoro::Task<void> runQrOrders(QPointer<QWidget> host, PanelPalette palette, TicketController &controller,
                              OrdersRepository &repository, std::function<void()> onChanged,
                              std::function<void()> onBack)
{
    // Read before the first await, so the request is for the table that was current when the list
    // was asked for.
    const qint64 tableId = controller.tableId();
    std::optional<OrderPreview> chosen;
    // The catch block only notes the failure; it is reported further down, after the host has been
    // tested, as the message needs a living widget.
    bool failed = false;
    try {
        const QList<OrderPreview> orders = co_await repository.tableOrders(tableId);
        // Loading may take longer than the view lives, and the list dialog needs the host to
        // appear in.
        if (!host)
            co_return;
        // Still inside the try block, so an exception from the list dialog ends in the same
        // message as a failed load.
        chosen = co_await chooseQrOrder(host, palette, orders);
    } catch (...) {
        failed = true;
    }
    if (!host)
        co_return;
    if (failed) {
        SnackBar::showMessage(host, u"QR siparişleri yüklenemedi. Lütfen tekrar deneyin."_s, SnackBarMode::hideShown,
                              qrMessageDuration);
        co_return;
    }
    // The list was closed without choosing an order to reject.
    if (!chosen)
        co_return;

    // A pointer and the plain id are captured by value below, so the two callbacks hold no
    // reference into this coroutine; the repository itself has to outlive them.
    OrdersRepository *orders = &repository;
    const qint64 orderId = chosen->id;
    RejectionOptionsLoader loader = [orders, orderId]() { return orders->rejectionOptions(orderId); };
    RejectionAction action = [orders, orderId](OrderRejection rejection) {
        return orders->reject(orderId, std::move(rejection));
    };
    const OrderPreview order = *chosen;
    // The dialog gets the loading of the options and the rejection itself as callbacks. What comes
    // back is only whether the order was rejected, and a dismissed dialog ends the flow without a
    // message or a reload.
    const bool rejected = co_await showOrderRejectionDialog(host, std::move(loader), order, std::move(action), palette);
    if (!rejected || !host)
        co_return;
    if (onChanged)
        onChanged();
    // The rejection went through the repository, past the controller, so its snapshot may still
    // hold the rejected order's lines. The check for leaving the ticket below depends on this
    // reload.
    co_await controller.load();
    if (!host)
        co_return;
    SnackBar::showMessage(host, u"Sipariş reddedildi; gerekçesi geçmiş siparişlere kaydedildi."_s,
                          SnackBarMode::afterShown, qrMessageDuration);
    // Looks at the state after the reload. The ticket is left when no snapshot or order is there,
    // or when the rejection took its last line; with other lines left the user stays.
    const std::optional<TicketSnapshot> &snapshot = controller.snapshot();
    if ((!snapshot || !snapshot->order || snapshot->items.isEmpty()) && onBack)
        onBack();
}

} // namespace

void afterTicketMutation(QWidget *host, bool ok, const QString &success, const TicketController &controller,
                         const std::function<void()> &onChanged)
{
    // Runs on failure as well, and before the message. An empty function is allowed.
    if (onChanged)
        onChanged();
    showOutcome(host, ok, success, controller, u"İşlem tamamlanamadı."_s);
}

void showTicketItemEditor(QWidget *host, const PanelPalette &palette, TicketController &controller,
                          const TicketItem &item, std::function<void()> onChanged)
{
    // Returns while the dialog is still open. The host becomes a guarded pointer and palette and
    // line are copied into the coroutine, so these references need to be valid only for the call;
    // the controller is kept by reference and must live until the dialog has finished.
    fireAndForget(editItem(host, palette, controller, item, std::move(onChanged)), "ticket line editor");
}

void showTicketPayment(QWidget *host, const PanelPalette &palette, TicketController &controller,
                       std::function<void()> onChanged, std::function<void()> onBack)
{
    // `onChanged` follows each attempted payment while the host exists; `onBack` follows only one
    // that leaves no open order.
    fireAndForget(pay(host, palette, controller, std::move(onChanged), std::move(onBack)), "ticket payment");
}

void showLocalTicketPayment(QWidget *host, const PanelPalette &palette, double localTotal)
{
    fireAndForget(payLocally(host, palette, localTotal), "local ticket payment");
}

void showTicketOrderInfo(QWidget *host, const PanelPalette &palette, TicketController &controller,
                         std::function<void()> onChanged)
{
    fireAndForget(editOrderMeta(host, palette, controller, std::move(onChanged)), "ticket order information");
}

void showTicketMoveTable(QWidget *host, const PanelPalette &palette, TicketController &controller,
                         std::function<void()> onChanged, std::function<void()> onBack)
{
    // `onBack` runs only after a successful move, and after `onChanged`.
    fireAndForget(moveTable(host, palette, controller, std::move(onChanged), std::move(onBack)), "ticket table move");
}

void showLocalTicketMoveTable(QWidget *host, const PanelPalette &palette)
{
    fireAndForget(moveTableLocally(host, palette), "local ticket table move");
}

QCoro::Task<void> showTicketQrOrders(QWidget *host, const PanelPalette &palette, TicketController &controller,
                                     OrdersRepository &ordersRepository, std::function<void()> onChanged,
                                     std::function<void()> onBack)
{
    QPointer<QWidget> guard(host);
    // A second call for the same host while one is running ends here, so a double click cannot
    // open two lists. The flag stays set through loading, list, rejection and reload, not just for
    // the request.
    if (!guard || isTicketQrOrdersLoading(guard))
        co_return;
    guard->setProperty(qrLoadingProperty, true);
    // Copied before the first suspension: a coroutine keeps a reference parameter as a reference,
    // and the caller's palette may be gone when it resumes.
    const PanelPalette colours = palette;
    try {
        co_await runQrOrders(guard, colours, controller, ordersRepository, std::move(onChanged), std::move(onBack));
    } catch (...) {
        // Reported here and not passed on, so that the flag below is cleared after a failure too;
        // left set, it would block this host's QR orders from then on.
        reportDetachedFailure("ticket QR orders", std::current_exception());
    }
    // If the host is gone, its flag went with it.
    if (guard)
        guard->setProperty(qrLoadingProperty, false);
}

bool isTicketQrOrdersLoading(const QWidget *host)
{
    // A host that was never marked has no such property, and the invalid variant reads as false,
    // as does a null host.
    return host && host->property(qrLoadingProperty).toBool();
}

} // namespace velnora
