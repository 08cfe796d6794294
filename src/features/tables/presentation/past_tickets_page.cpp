/*
 * Shows the closed tickets as a searchable, sortable table and opens one ticket's detail in a
 * dialog that can send its receipt to the printer. Data flows one way: the controller reads, its
 * change signal calls rebuild, and rebuild filters the tickets, hands rows to the table and picks
 * which of four views is visible. The table owns the sort order, so shownTickets asks it for the
 * row sequence. Opening a detail and printing are coroutines that check, after waiting, that the
 * page still exists.
 */
#include "features/tables/presentation/past_tickets_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/data_table.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/search_field.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "core/widgets/table_helpers.h"
#include "features/orders/domain/order_money.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/tables/domain/payment_types.h"
#include "features/tables/domain/ticket_times.h"
#include "features/tables/presentation/past_tickets_controller.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

#include <QHash>

#include <algorithm>
#include <memory>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t refreshSymbol = 0xf2f9; // rotate-right
constexpr char32_t backSymbol = 0xf060;    // arrow-left
constexpr char32_t printSymbol = 0xf02f;   // print
constexpr char32_t detailSymbol = 0xf06e;  // eye
const QColor totalGreen = QColor::fromRgba(0xFF12B886);

// The colour roles of the detail dialog's labels, read again on a palette change.
enum class Tone { title, muted, text, strong, total };

// The tone is kept as a dynamic property, not applied here: styleDetail later finds the label by
// it and sets font and colour. Plain text format makes markup characters in a product or table
// name appear literally.
QLabel *toned(const QString &text, Tone tone, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("tone", int(tone));
    return label;
}

QColor toneColor(Tone tone, const PanelPalette &palette)
{
    switch (tone) {
    case Tone::muted:
        return palette.mutedText();
    case Tone::total:
        return totalGreen;
    // Title, text and strong share the normal text colour and differ only in the font from
    // toneFont.
    default:
        return palette.text();
    }
}

QFont toneFont(Tone tone)
{
    switch (tone) {
    case Tone::title:
        return panelFont(19, QFont::DemiBold);
    case Tone::muted:
    case Tone::text:
        return panelFont(13, QFont::Normal);
    case Tone::strong:
        return panelFont(13, QFont::DemiBold);
    case Tone::total:
        return panelFont(16, QFont::Bold);
    }
    return panelFont(13);
}

// Ink and background of the filled print button are a pair: a dark palette gives near-black ink on
// white, a light one white ink on near-black. Change both together or the label loses its
// contrast.
QColor filledInk(const PanelPalette &palette)
{
    return palette.isDark() ? QColor::fromRgba(0xFF111314) : QColor(Qt::white);
}

QColor filledBackground(const PanelPalette &palette)
{
    return palette.isDark() ? QColor(Qt::white) : QColor::fromRgba(0xFF111314);
}

// Runs when the dialog is built and again when the palette changes while it is open, so it sets
// everything that depends on colour. The placeholders follow the argument order, and %5 serves as
// both fill and border of the print button.
void styleDetail(QFrame &card, const PanelPalette &p)
{
    card.setStyleSheet(
        u"QFrame#pastTicketDetailDialog { background: %1; border-radius: 14px; }"
        u"QFrame#pastTicketDetailDivider { background: %2; border: none; }"
        u"QFrame#pastTicketItemsHeader { background: %3; border: none; border-radius: 6px; }"
        u"QWidget#pastTicketDetailContent { background: transparent; }"
        u"QScrollArea { background: transparent; border: none; }"
        u"QPushButton#pastTicketDetailClose { background: transparent; color: %4; border: 1px solid %7;"
        u" border-radius: 8px; padding: 0 16px; font-size: 14px; font-weight: 600; }"
        u"QPushButton#printReceiptButton { background: %5; color: %6; border: 1px solid %5; border-radius: 8px;"
        u" padding: 0 16px; font-size: 14px; font-weight: 600; }"_s.arg(
            cssColor(p.surface()), cssColor(p.border()), cssColor(p.hover()), cssColor(p.text()),
            cssColor(filledBackground(p)), cssColor(filledInk(p)), cssColor(controlEdge(p)))
        + panelScrollBarStyleSheet(p));
    for (QLabel *label : card.findChildren<QLabel *>()) {
        const QVariant tone = label->property("tone");
        // The property's validity is tested rather than its number, because Tone::title is 0, the
        // same number a missing property would convert to. Labels without a tone are left as they
        // are.
        if (tone.isValid())
            setLabelStyle(*label, toneFont(Tone(tone.toInt())), toneColor(Tone(tone.toInt()), p));
    }
    // The icon is drawn in a fixed ink, which the style sheet cannot recolour, so it is made anew
    // for each palette.
    if (auto *print = card.findChild<QPushButton *>(u"printReceiptButton"_s))
        print->setIcon(IconFont::icon(IconStyle::solid, printSymbol, filledInk(p)));
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(u"pastTicketDetailDivider"_s);
    line->setFixedHeight(1);
    return line;
}

// A label and value row of the detail dialog, the label column 120 wide.
void addInfoRow(QVBoxLayout *layout, const QString &name, const QString &value, const QString &key, QWidget *parent)
{
    // The row layout starts without a parent; addLayout at the end hands it to the dialog's
    // layout. The value label carries the plain key as object name and the caption the key with
    // "Label" added.
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *label = toned(name, Tone::muted, parent);
    label->setObjectName(key + u"Label"_s);
    label->setFixedWidth(120);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(label);
    QLabel *shown = toned(value, Tone::strong, parent);
    shown->setObjectName(key);
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(shown, 1);
    layout->addLayout(row);
}

// One line of the items: the name takes the rest, the quantity 60 and the amount 110 (right).
QWidget *itemLine(const QString &name, const QString &quantity, const QString &amount, Tone tone,
                  const QString &key, QWidget *parent)
{
    // The header and the item rows are both built here, so their columns line up. Without a scroll
    // bar the content is 680 - 48 - 6 = 626 wide; less 20 of margins, 16 of spacing and the two
    // fixed columns (170), 420 remain for the name, which wraps beyond that.
    auto *line = new QFrame(parent);
    line->setObjectName(key);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    QLabel *nameLabel = toned(name, tone, line);
    nameLabel->setObjectName(u"itemName"_s);
    nameLabel->setWordWrap(true);
    row->addWidget(nameLabel, 1);
    QLabel *quantityLabel = toned(quantity, tone, line);
    quantityLabel->setObjectName(u"itemQuantity"_s);
    quantityLabel->setFixedWidth(60);
    quantityLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(quantityLabel);
    QLabel *amountLabel = toned(amount, tone, line);
    amountLabel->setObjectName(u"itemAmount"_s);
    amountLabel->setFixedWidth(110);
    amountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(amountLabel);
    return line;
}

// Empty parts are skipped so that no separator is left dangling: "Çay", no variant and "Limonlu"
// give "Çay · Limonlu", and a product alone gives just its name.
QString itemName(const TicketItem &item)
{
    QStringList parts;
    for (const QString &part : {item.productName, item.variantName, item.optionNames}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u" · "_s);
}

} // namespace

PastTicketsPage::PastTicketsPage(const PanelPalette &palette, std::function<void()> onBack,
                                 PrinterController &printerController, OfflineFirstTicketsRepository &repository,
                                 QWidget *parent)
    : PanelPage(parent), palette_(palette), onBack_(std::move(onBack)), printer_(printerController),
      controller_(new PastTicketsController(repository, this))
{
    setObjectName(u"pastTicketsPage"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 0, 24, 24);
    page->setSpacing(16);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    search_ = new SearchField(u"Adisyon no veya masa ara..."_s, palette_, this);
    search_->setObjectName(u"pastTicketSearch"_s);
    search_->setMaximumWidth(460);
    connect(search_, &QLineEdit::textChanged, this, &PastTicketsPage::rebuild);
    top->addWidget(search_, 1);
    top->addStretch(0);
    reload_ = new QPushButton(u"Yenile"_s, this);
    reload_->setObjectName(u"pastTicketsReloadButton"_s);
    back_ = new QPushButton(u"Masa Ekranına Dön"_s, this);
    back_->setObjectName(u"pastTicketsOpenFloorButton"_s);
    for (QPushButton *button : {reload_, back_}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        applyTableSecondaryActionButtonStyle(button);
        top->addWidget(button);
    }
    connect(reload_, &QPushButton::clicked, this, [this] { fireAndForget(controller_->load(), "past tickets load"); });
    connect(back_, &QPushButton::clicked, this, [this] {
        if (onBack_)
            onBack_();
    });
    page->addLayout(top);

    // The stack holds the spinner, the error view, the empty text and the table card; rebuild
    // alone decides which one is current.
    body_ = new QStackedLayout;
    spinnerHost_ = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerHost_);
    spinner_ = new Spinner(36, 3, palette_.accent(), spinnerHost_);
    spinner_->setObjectName(u"pastTicketsSpinner"_s);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    body_->addWidget(spinnerHost_);

    error_ = new ErrorRetryView(palette_, ErrorRetryView::ButtonStyle::outlined, this);
    error_->setObjectName(u"pastTicketsError"_s);
    connect(error_, &ErrorRetryView::retryRequested, this,
            [this] { fireAndForget(controller_->load(), "past tickets load"); });
    body_->addWidget(error_);

    empty_ = new QLabel(u"Kapanmış adisyon bulunamadı."_s, this);
    empty_->setObjectName(u"pastTicketsEmpty"_s);
    empty_->setAlignment(Qt::AlignCenter);
    body_->addWidget(empty_);

    card_ = new QFrame(this);
    card_->setObjectName(u"pastTicketsTableCard"_s);
    auto *cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    table_ = new DataTable(palette_,
                           {{u"Adisyon No"_s, u"code"_s, 0, 1, Qt::AlignLeft, true, 1, QFont::Medium},
                            {u"Masa"_s, u"table"_s, 0, 1},
                            {u"Açılış"_s, u"opened"_s, 170},
                            {u"Kapanış"_s, u"closed"_s, 170},
                            {u"Toplam"_s, u"total"_s, 150, 0, Qt::AlignRight},
                            {u"İşlemler"_s, u"actions"_s, 110, 0, Qt::AlignRight, false}},
                           card_);
    table_->setObjectName(u"pastTicketsTable"_s);
    table_->setTableName(u"Geçmiş adisyonlar"_s);
    table_->setMinimumTableWidth(860);
    table_->setHeaderBackground([](const PanelPalette &p) { return p.hover(); });
    // The two time columns sort on the same values they display, so they are given their own
    // comparison instead of the table's default one.
    table_->setColumnComparison(openedColumn, compareTicketTimes);
    table_->setColumnComparison(closedColumn, compareTicketTimes);
    table_->setSort(sortColumn_, sortAscending_);
    // Makes the detail button of one row. The ticket id is copied into the click handler, so the
    // button keeps pointing at its own ticket and does not depend on the row reference, which is
    // only lent for this call.
    table_->setCellWidgetFactory(actionsColumn, [this](const DataTableRow &row, const PanelPalette &p, QWidget *parent) {
        const QString code = row.value(codeColumn).toString();
        auto *button = new QToolButton;
        button->setObjectName(u"pastTicketDetail-"_s + code);
        button->setToolTip(u"Detayı Gör"_s);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoRaise(true);
        button->setStyleSheet(panelIconButtonStyleSheet(p));
        button->setFixedSize(36, 34);
        button->setIconSize(QSize(18, 18));
        button->setIcon(IconFont::icon(IconStyle::regular, detailSymbol, p.text()));
        const qint64 id = row.id.toLongLong();
        connect(button, &QToolButton::clicked, this, [this, id] { fireAndForget(openDetails(id), "past ticket detail"); });
        return rightAlignedTableCell(button, parent);
    });
    connect(table_, &DataTable::sortChanged, this, [this](int column, bool ascending) {
        sortColumn_ = column; // the table has sorted its rows already
        sortAscending_ = ascending;
    });
    cardLayout->addWidget(table_);
    body_->addWidget(card_);
    page->addLayout(body_, 1);

    // The order matters: load flags itself as loading and notifies before its first wait, so the
    // connection and the widgets rebuild touches must exist by then. The closing rebuild sets the
    // first view from the controller's current state.
    connect(controller_, &ChangeNotifier::changed, this, &PastTicketsPage::rebuild);
    applyPalette();
    fireAndForget(controller_->load(), "past tickets load");
    rebuild();
}

// The controller is a child of the page and is deleted by the base class destructor, after this
// class's own members are gone. Disconnecting first keeps a late change from calling rebuild on a
// half-destroyed page, and dispose makes a read still in flight end without touching its results.
PastTicketsPage::~PastTicketsPage()
{
    disconnect(controller_, nullptr, this, nullptr);
    controller_->dispose();
}

// The shown tickets in the table's order: the table alone sorts them.
QList<PastTicketSummary> PastTicketsPage::shownTickets() const
{
    // The map points into shown_, which stays unchanged during this call. A table row whose id is
    // not in the map yields null and is skipped.
    QHash<qint64, const PastTicketSummary *> byId;
    for (const PastTicketSummary &ticket : shown_)
        byId.insert(ticket.id, &ticket);
    QList<PastTicketSummary> ordered;
    ordered.reserve(shown_.size());
    for (const DataTableRow &row : table_->rows())
        if (const PastTicketSummary *ticket = byId.value(row.id.toLongLong()))
            ordered.append(*ticket);
    return ordered;
}

// Runs on every search edit and every controller change. It filters the tickets already in memory,
// so typing starts no read; an empty query keeps them all.
void PastTicketsPage::rebuild()
{
    const QString query = search_->query();
    shown_.clear();
    for (const PastTicketSummary &ticket : controller_->tickets()) {
        if (query.isEmpty() || matchesSearch(ticket.orderCode, query) || matchesSearch(ticket.tableName, query))
            shown_.append(ticket);
    }
    QList<DataTableRow> rows;
    rows.reserve(shown_.size());
    for (const PastTicketSummary &ticket : std::as_const(shown_)) {
        DataTableRow row;
        row.id = ticket.id;
        row.values = {ticket.orderCode, ticket.tableName, ticket.openedAt, ticket.closedAt,
                      formatOrderMoney(ticket.total), QVariant()};
        // The total is sorted by its number, not by the formatted text shown in the cell: as text,
        // 100 would come before 20. The entries must stay in the order of the Column enum, with an
        // empty one for the actions.
        row.sortValues = {ticket.orderCode, ticket.tableName, ticket.openedAt, ticket.closedAt, ticket.total,
                          QVariant()};
        rows.append(row);
    }
    table_->setRows(std::move(rows));

    // This looks at the unfiltered list. With tickets held, a reload or a failed read leaves the
    // table in place; the spinner and the error view appear only when there is nothing to show. If
    // 40 tickets are held and the search matches none, the empty text appears, as it does after a
    // successful read without tickets.
    const bool held = !controller_->tickets().isEmpty();
    if (controller_->loading() && !held) {
        body_->setCurrentWidget(spinnerHost_);
    } else if (controller_->error() && !held) {
        error_->setText(*controller_->error());
        body_->setCurrentWidget(error_);
    } else if (shown_.isEmpty()) {
        body_->setCurrentWidget(empty_);
    } else {
        body_->setCurrentWidget(card_);
    }
}

// The id is taken by value because the coroutine outlives the click that started it. A detail read
// before is shown without a new read, and a failed read opens no dialog.
QCoro::Task<void> PastTicketsPage::openDetails(qint64 ticketId)
{
    QPointer<PastTicketsPage> self(this);
    PastTicketsController *controller = controller_;
    const std::optional<TicketReceipt> receipt = co_await controller->receipt(ticketId);
    if (!self || !receipt)
        co_return;
    showDetails(*receipt);
}

// Title and buttons stay fixed while the ticket's facts, items and payments scroll between them.
// The card is filled, styled and measured before the overlay receives it, and the receipt is only
// read during this call, apart from the copy kept for printing.
ModalOverlay *PastTicketsPage::showDetails(const TicketReceipt &receipt)
{
    auto *card = new QFrame;
    card->setObjectName(u"pastTicketDetailDialog"_s);
    card->setFixedWidth(detailWidth);
    applyDialogCardShadow(card);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(24, 22, 24, 20);
    outer->setSpacing(14);
    outer->addWidget(toned(u"Adisyon Detayı"_s, Tone::title, card));

    auto *scroll = new QScrollArea(card);
    scroll->setAccessibleName(u"Adisyon ayrıntısı"_s); // a Tab stop: the arrows scroll it
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(u"pastTicketDetailContent"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setSpacing(10);

    const PastTicketSummary &ticket = receipt.ticket;
    addInfoRow(layout, u"Adisyon No"_s, ticket.orderCode, u"pastTicketDetailCode"_s, content);
    addInfoRow(layout, u"Masa"_s, ticket.tableName, u"pastTicketDetailTable"_s, content);
    addInfoRow(layout, u"Kişi"_s, QString::number(ticket.personCount), u"pastTicketDetailPersons"_s, content);
    addInfoRow(layout, u"Açılış"_s, ticket.openedAt, u"pastTicketDetailOpened"_s, content);
    addInfoRow(layout, u"Kapanış"_s, ticket.closedAt, u"pastTicketDetailClosed"_s, content);

    layout->addWidget(divider(content));
    layout->addWidget(itemLine(u"Ürün"_s, u"Adet"_s, u"Tutar"_s, Tone::strong, u"pastTicketItemsHeader"_s, content));
    // The items get a layout of their own with no spacing, so their rows touch instead of taking
    // the 10 pixel gap of the surrounding content.
    auto *items = new QVBoxLayout;
    items->setSpacing(0);
    for (const TicketItem &item : receipt.items) {
        items->addWidget(itemLine(itemName(item), QString::number(item.quantity), formatOrderMoney(item.total),
                                  Tone::text, u"pastTicketItem"_s, content));
    }
    layout->addLayout(items);

    // A ticket without payments gets neither payment rows nor their divider, so two dividers never
    // stand next to each other.
    if (!receipt.payments.isEmpty()) {
        layout->addWidget(divider(content));
        for (const TicketPayment &payment : receipt.payments) {
            addInfoRow(layout, paymentLabel(payment.paymentType), formatOrderMoney(payment.amount),
                       u"pastTicketPayment"_s, content);
        }
    }
    layout->addWidget(divider(content));
    QLabel *total = toned(u"Toplam: "_s + formatOrderMoney(ticket.total), Tone::total, content);
    total->setObjectName(u"pastTicketDetailTotal"_s);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(total);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *close = new QPushButton(u"Kapat"_s, card);
    close->setObjectName(u"pastTicketDetailClose"_s);
    auto *print = new QPushButton(u"Fiş Yazdır"_s, card);
    print->setObjectName(u"printReceiptButton"_s);
    for (QPushButton *button : {close, print}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        button->setMinimumHeight(44);
        outer->addWidget(button);
    }
    // Styling comes after the last label and button has been added, because styleDetail searches
    // the card's children and would miss later ones.
    styleDetail(*card, palette_);

    // The overlay comes once the card is complete; the buttons reach it through `holder`.
    auto holder = std::make_shared<QPointer<ModalOverlay>>();
    // The handler shares ownership of the holder, which therefore outlives this function. The
    // guarded pointer inside turns null once the overlay is deleted, so a later click does
    // nothing.
    connect(close, &QPushButton::clicked, card, [holder] {
        if (*holder)
            (*holder)->finish(false);
    });
    // The receipt is captured by value, since the reference belongs to the caller and may be gone
    // by the time of the click. The handler leaves the dialog open, so the receipt can be printed
    // repeatedly.
    connect(print, &QPushButton::clicked, this,
            [this, receipt] { fireAndForget(this->print(receipt), "past ticket reprint"); });

    // The content scrolls within what the window leaves.
    const QWidget *host = ModalOverlay::hostFor(this);
    // The layout is activated first so that the measurement covers the rows just added. The width
    // 680 - 48 = 632 is the card less its left and right margins of 24.
    layout->activate();
    const int wanted = layout->hasHeightForWidth() ? layout->heightForWidth(detailWidth - 48)
                                                   : content->sizeHint().height();
    // 300 pixels of the host's height are left for the rest of the dialog and its surroundings,
    // but the area never gets a limit below 160. A host 900 high gives 600, one 400 high gives 160
    // instead of 100, and no host gives 500. Content wanting 420 in the first case gets 420.
    const int limit = std::max(160, (host ? host->height() : 800) - 300);
    scroll->setMinimumHeight(std::min(wanted, limit));
    auto *overlay = new ModalOverlay(this, card, true);
    *holder = overlay;
    // A guarded pointer, so applyPalette can restyle the dialog while it exists and skips it once
    // it is deleted.
    openDialog_ = card;
    // Measured again once laid out at its real width.
    QTimer::singleShot(0, scroll, [scroll, content, limit] {
        // A scroll bar narrows the content and can make long names wrap onto more lines, which the
        // first estimate could not know. A height that is not positive is ignored and the estimate
        // stays. With the scroll area as context, the call is dropped if the dialog is gone before
        // it fires.
        const int height = content->layout()->totalHeightForWidth(content->width());
        if (height > 0)
            scroll->setMinimumHeight(std::min(height, limit));
    });
    return overlay;
}

// The receipt is taken by value so the coroutine owns it while it waits. If the page has gone
// meanwhile, the caller still gets the result, but no message is shown.
QCoro::Task<bool> PastTicketsPage::print(TicketReceipt receipt)
{
    QPointer<PastTicketsPage> self(this);
    PrinterController *printer = &printer_;
    const bool printed = co_await printer->printTableReceipt(std::move(receipt));
    if (!self)
        co_return printed;
    // On failure the printer's own error text is preferred, and the general sentence is used only
    // when it has none.
    const QString message = printed ? u"Masa adisyon fişi yazıcıya gönderildi."_s
                                    : printer->lastError().value_or(u"Fiş yazdırılamadı."_s);
    SnackBar::showMessage(this, message, SnackBarMode::afterShown);
    co_return printed;
}

// Needs all widgets to exist, so the constructor calls it after building them; no dialog is open
// at that point.
void PastTicketsPage::applyPalette()
{
    const PanelPalette &p = palette_;
    setStyleSheet(u"QWidget#pastTicketsPage { background: %1; }"_s.arg(cssColor(p.background())));
    search_->setPanelPalette(p);
    // These two icons keep the same dark ink in both palettes, as the style of their buttons is
    // set without a palette too.
    reload_->setIcon(IconFont::icon(IconStyle::solid, refreshSymbol, QColor::fromRgba(0xFF111314)));
    back_->setIcon(IconFont::icon(IconStyle::solid, backSymbol, QColor::fromRgba(0xFF111314)));
    spinner_->setColor(p.accent());
    error_->setPanelPalette(p);
    setLabelStyle(*empty_, panelFont(15, QFont::Medium), p.mutedText());
    card_->setStyleSheet(panelCardStyleSheet(u"pastTicketsTableCard"_s, p, 10));
    table_->setPanelPalette(p);
    if (openDialog_)
        styleDetail(*openDialog_, p);
}

void PastTicketsPage::setPanelPalette(const PanelPalette &palette)
{
    // An unchanged palette returns early and spares restyling the table and the dialog. Otherwise
    // it is stored first, because applyPalette and dialogs opened later read the member.
    if (palette == palette_)
        return;
    palette_ = palette;
    applyPalette();
}

} // namespace velnora
