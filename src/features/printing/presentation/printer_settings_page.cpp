/*
 * Shows the printer list, a card for table receipts and one for online receipts, and the shared
 * template fields, and edits the printer settings through a working copy, `draft_`. The
 * constructor builds the widgets first, since `applyPalette`, `arrange` and `sync` then reach them
 * through members without a null test. From there the controller's `changed` signal drives the
 * page: it fills the working copy once loading has ended, and `sync` brings the widgets in line
 * with the controller and the working copy. A choice in a drop-down goes through `setDraft` and
 * stays on the page until `runSave` hands the working copy, with the typed business name, to the
 * controller.
 */
#include "features/printing/presentation/printer_settings_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/click_once.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/panel_combo_box.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "features/printing/presentation/printer_controller.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// Used for the content's margins and again in `availableWidth`; the two must agree, or the layout
// switches at the wrong width.
constexpr int pagePadding = 24;
// The padding inside the cards, which `arrange` subtracts to get the width left for the template
// fields.
constexpr int cardPadding = 20;
constexpr int partSpacing = 18;
// Shared by a button's icon and its spinner, so that one takes exactly the other's place.
constexpr int buttonIconSize = 16;
// Every text field and drop-down of the page: one height, so that fields side by side line up.
constexpr int inputHeight = 40;

// Icon font code points.
constexpr char32_t printIcon = 0xf02f;
constexpr char32_t refreshIcon = 0xf021;
constexpr char32_t tableIcon = 0xf2e7; // utensils: a restaurant table
constexpr char32_t riderIcon = 0xf21c; // motorcycle: a delivery rider
constexpr char32_t saveIcon = 0xf0c7;

const QColor availableGreen = QColor::fromRgba(0xFF12B886);
const QColor unavailableRed = QColor::fromRgba(0xFFE03131);

// Draws an icon font glyph into a square of `size` logical pixels. The pixmap holds twice as many
// pixels each way and carries that ratio, so the painter still works in logical units: a size of
// 18 gives 36 by 36 pixels, drawn in an 18 by 18 rectangle.
QPixmap glyphPixmap(char32_t code, const QColor &color, int size, bool crossed = false)
{
    const qreal ratio = 2;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph is 4 smaller than its box, so 18 gives 14 and 22 gives 18; the floor of 6 keeps
    // the font size positive for tiny boxes.
    painter.setFont(IconFont::font(IconStyle::solid, std::max(6, size - 4)));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, IconFont::glyph(code));
    // The stroke runs corner to corner, held 2 in from the edges so that its round caps are not
    // cut off. It tells the crossed icon apart by shape as well as by colour.
    if (crossed) {
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(2, 2), QPointF(size - 2, size - 2));
    }
    return pixmap;
}

// The colour is written with its alpha: the plain `name()` would drop it, and a translucent text
// colour would turn opaque.
QString colourRule(const QColor &color)
{
    return u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb));
}

// A choice field shows `texts` with `values`; it is refilled only when they differ, so an open
// list of an unchanged field stays open.
void setChoices(QComboBox &field, const QStringList &texts, const QStringList &values, int current)
{
    // Both the shown text and the value are compared, as two printers may share a name and a
    // printer may keep its address under a new one. `texts` and `values` run in parallel and must
    // be equally long; a differing count ends the comparison before any index is used.
    bool same = field.count() == texts.size();
    for (int i = 0; same && i < field.count(); ++i)
        same = field.itemText(i) == texts.at(i) && field.itemData(i).toString() == values.at(i);
    // Clearing, filling and selecting would otherwise send index signals for changes the user did
    // not make.
    const QSignalBlocker blocker(field);
    if (!same) {
        field.clear();
        for (qsizetype i = 0; i < texts.size(); ++i)
            field.addItem(texts.at(i), values.at(i));
    }
    // Qt selects the first item itself when an empty field is filled, so a `current` of -1 has to
    // be set explicitly to leave the field without a choice.
    if (field.currentIndex() != current)
        field.setCurrentIndex(current);
}

// For fields whose items are fixed once built: just the selection moves, without signals. An index
// of -1 shows no choice.
void setCurrent(QComboBox &field, int index)
{
    if (field.currentIndex() == index)
        return;
    const QSignalBlocker blocker(field);
    field.setCurrentIndex(index);
}

} // namespace

// A push button whose icon gives way to a turning spinner while it is busy.
class PrinterSettingsPage::BusyButton : public QPushButton {
public:
    // The spinner is a child of the button, so it is drawn over it and deleted with it.
    BusyButton(const QString &text, const QString &key) : QPushButton(text)
    {
        setObjectName(key);
        setIconSize(QSize(buttonIconSize, buttonIconSize));
        spinner_ = new Spinner(buttonIconSize, 2, QColor(), this);
        // The spinner is named after its button: "refreshPrintersButton" loses its last 6
        // characters and becomes "refreshPrintersSpinner". A key without that ending gets the
        // suffix added whole.
        spinner_->setObjectName(key.endsWith(u"Button") ? key.chopped(6) + u"Spinner"_s : key + u"Spinner"_s);
        // A click on the spinner's area goes to the button beneath.
        spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
        spinner_->hide();
    }

    // While busy, the new icon is only kept, for `setBusy(false)` to show; a palette change in the
    // middle of a save thus recolours the spinner without bringing the icon back beside it.
    void setGlyph(char32_t code, const QColor &color)
    {
        icon_ = IconFont::icon(IconStyle::solid, code, color);
        spinner_->setColor(color);
        if (!busy_)
            setIcon(icon_);
    }

    void setBusy(bool busy)
    {
        // `sync` passes the state on every controller notification, so an unchanged one must cost
        // nothing and leave the running spinner alone.
        if (busy == busy_)
            return;
        busy_ = busy;
        if (busy) {
            // An empty icon of the same size keeps the text where it is.
            QPixmap blank(iconSize());
            // A new pixmap's content is undefined until it is filled.
            blank.fill(Qt::transparent);
            setIcon(QIcon(blank));
            // Placed again before it shows, as the text or font may have changed without a resize.
            place();
            spinner_->show();
        } else {
            spinner_->hide();
            setIcon(icon_);
        }
    }

protected:
    // The icon's position depends on the button's width and height, so the spinner has to follow
    // both.
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        place();
    }

private:
    // Where the style draws the icon: at the left of the centred icon and text.
    void place()
    {
        // The icon, a gap of 4 and the text are centred as one block. In a button 200 wide with a
        // text of 100, the block is 16 + 4 + 100 = 120 and the spinner starts at (200 - 120) / 2 =
        // 40. A block wider than the button starts at 0.
        const int icon = iconSize().width();
        const int label = icon + (text().isEmpty() ? 0 : 4 + fontMetrics().horizontalAdvance(text()));
        spinner_->move(std::max(0, (width() - label) / 2), std::max(0, (height() - icon) / 2));
    }

    Spinner *spinner_ = nullptr;
    // The real icon, kept here while the blank one stands in for it.
    QIcon icon_;
    bool busy_ = false;
};

// The controller is held by reference and must outlive the page. The working copy starts from its
// current settings, which are the defaults while it still loads; `hydrate` replaces them.
PrinterSettingsPage::PrinterSettingsPage(PanelPalette palette, PrinterController &controller, QWidget *parent)
    : PanelPage(parent), palette_(palette), controller_(controller), draft_(controller.settings())
{
    setAutoFillBackground(true);

    // Two layers, of which one shows at a time: the spinner while the controller loads, the
    // scrolling content afterwards. `sync` chooses between them.
    stack_ = new QStackedLayout(this);
    loadingBox_ = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loadingBox_);
    loadingSpinner_ = new Spinner(36, 3);
    loadingSpinner_->setObjectName(u"printerSettingsSpinner"_s);
    loadingLayout->addStretch();
    loadingLayout->addWidget(loadingSpinner_, 0, Qt::AlignCenter);
    loadingLayout->addStretch();

    scroll_ = new QScrollArea;
    scroll_->setObjectName(u"printerSettingsPage"_s);
    scroll_->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    // The content follows the width of the view, so it is the cards that rearrange; with the
    // horizontal bar off, anything wider would be out of reach.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    content_ = new QWidget;
    content_->setObjectName(u"printerSettingsContent"_s);
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    column->setSpacing(partSpacing);
    column->addWidget(buildPrinterListCard());
    kindsLayout_ = new QBoxLayout(QBoxLayout::TopToBottom);
    kindsLayout_->setSpacing(partSpacing);
    // Equal stretch gives both cards the same share of the width when they stand side by side.
    kindsLayout_->addWidget(buildKindCard(Kind::table), 1);
    kindsLayout_->addWidget(buildKindCard(Kind::online), 1);
    column->addLayout(kindsLayout_);
    column->addWidget(buildTemplateCard());

    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveButton_ = new BusyButton(u"Ayarları Kaydet"_s, u"savePrinterSettingsButton"_s);
    saveButton_->setGlyph(saveIcon, Qt::white);
    saveButton_->setMinimumHeight(42);
    ClickOnce::connect(saveButton_, this, [this] { return runSave(); }, "printer settings save");
    saveRow->addWidget(saveButton_);
    column->addLayout(saveRow);
    column->addStretch();
    // The scroll area takes ownership of the content, whose layout is complete by now; a layout
    // set after this call would not be picked up.
    scroll_->setWidget(content_);

    stack_->addWidget(loadingBox_);
    stack_->addWidget(scroll_);

    // With the page as the receiver, Qt drops the connection when the page is destroyed, so a
    // controller that lives on does not call into it.
    connect(&controller_, &PrinterController::changed, this, &PrinterSettingsPage::controllerChanged);
    // A controller that has already loaded may send no further notification, so the page cannot
    // wait for one to fill itself.
    if (!controller_.loading())
        hydrate();
    applyPalette();
    arrange();
    sync();
}

PrinterSettingsPage::~PrinterSettingsPage() = default;

// Restyling sets the style sheets anew and redraws the glyphs and badges, so an equal palette is
// ignored.
void PrinterSettingsPage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    applyPalette();
}

// Takes over the loaded settings a single time. Later notifications, such as the end of a print or
// a refresh, would otherwise overwrite unsaved choices and the name being typed.
void PrinterSettingsPage::hydrate()
{
    if (hydrated_)
        return;
    hydrated_ = true;
    draft_ = controller_.settings();
    businessField_->setText(draft_.businessName());
}

// Fills the page before syncing, so that the first sync after loading shows the loaded settings
// and not the defaults.
void PrinterSettingsPage::controllerChanged()
{
    if (!hydrated_ && !controller_.loading())
        hydrate();
    sync();
}

// The width inside the page's margins. Room for the vertical scroll bar is taken off whether or
// not it shows, so its coming and going cannot flip the layout back and forth. With a bar of 16, a
// page 1000 wide leaves 1000 - 16 - 48 = 936.
int PrinterSettingsPage::availableWidth() const
{
    // The page's own width: the scroll area follows it only after this resize has been handled.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(0, width() - scrollBar - 2 * pagePadding);
}

void PrinterSettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Picks the layout for the current width: two independent thresholds decide whether the receipt
// cards stand side by side and whether the template fields share one row.
void PrinterSettingsPage::arrange()
{
    const int available = availableWidth();
    kindsLayout_->setDirection(available >= sideBySideCardsWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The fields lie inside a card, so its padding on both sides comes off as well.
    const int contentWidth = available - 2 * cardPadding;
    const bool oneRow = contentWidth >= oneRowFieldsWidth;
    fieldsLayout_->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    fieldsLayout_->setSpacing(oneRow ? 9 : 12);
    for (QWidget *box : std::as_const(fieldBoxes_)) {
        if (oneRow) {
            // Four equal boxes with three gaps of 9 between them: the gaps take 27 of the 28 held
            // back. A content width of 828 gives boxes of 200, together 827 with the gaps.
            box->setFixedWidth(std::max(0, (contentWidth - 28) / 4));
        } else {
            // Lifts the fixed width left by an earlier one-row layout; without this the stacked
            // fields would stay a quarter of the row wide.
            box->setMinimumWidth(0);
            box->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
}

// The path of every drop-down choice: it changes the working copy and redraws from it, without
// touching the controller's settings.
void PrinterSettingsPage::setDraft(const PrinterSettings &settings)
{
    draft_ = settings;
    sync();
}

// Can run at any moment after construction and as often as needed: it reads the controller and the
// working copy and changes neither.
void PrinterSettingsPage::sync()
{
    // Until loading has ended the settings may still be the defaults, so the controls behind the
    // spinner are left as they are.
    if (controller_.loading()) {
        stack_->setCurrentWidget(loadingBox_);
        return;
    }
    stack_->setCurrentWidget(scroll_);

    refreshButton_->setBusy(controller_.refreshing());
    BusyControl::setEnabled(refreshButton_, !controller_.refreshing());
    syncPrinterList();
    syncKindCard(Kind::table);
    syncKindCard(Kind::online);

    // The position in the list that also filled the field. A stored width that is not on offer
    // yields -1: the field shows no choice, and the working copy keeps the value until the user
    // picks another.
    setCurrent(*paperField_, int(selectableReceiptPaperWidths().indexOf(draft_.paperWidth())));
    setCurrent(*marginField_, int(allReceiptMarginSizes().indexOf(draft_.margin())));
    setCurrent(*fontSizeField_, int(allReceiptFontSizes().indexOf(draft_.fontSize())));

    saveButton_->setBusy(controller_.saving());
    BusyControl::setEnabled(saveButton_, !controller_.saving());
}

// Cards, labels and glyphs are created without colours and registered in lists that `applyPalette`
// walks. One created after the constructor stays unstyled until the next palette change, and a
// registered widget must live as long as the page.
QFrame *PrinterSettingsPage::card()
{
    auto *frame = new QFrame;
    // One name for all cards, because their style rule selects by it. A plain QFrame rule would
    // also put a border around the labels inside, as QLabel is itself a QFrame.
    frame->setObjectName(u"printerCard"_s);
    cards_.append(frame);
    return frame;
}

QLabel *PrinterSettingsPage::textLabel(const QString &text, Tone tone, int pointSize, bool bold)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    // Only the tone is recorded; the colour it stands for is looked up on each palette change.
    labels_.append({label, tone});
    return label;
}

// Reserves the space only; the pixmap is drawn in `applyPalette`, since its colour is part of the
// image.
QLabel *PrinterSettingsPage::glyphLabel(char32_t code, int size)
{
    auto *label = new QLabel;
    label->setFixedSize(size, size);
    glyphs_.append({label, code, size});
    return label;
}

// Applies the current palette to everything already built, so it needs the cards, buttons and
// fields in place. Colours inside pixmaps and style sheets do not follow a palette by themselves
// and are written again here.
void PrinterSettingsPage::applyPalette()
{
    // Paints the page's own ground, which shows behind the loading spinner; it works together with
    // the automatic background fill switched on in the constructor.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, palette_.background());
    setPalette(colours);
    content_->setStyleSheet(u"QWidget#printerSettingsContent { background: %1; }"_s.arg(palette_.background().name()));
    // The dark fill stands on the page ground: in the dark theme its edge shows it.
    saveButton_->setStyleSheet(u"QPushButton { background: #111314; color: white; border: %1; border-radius: 7px;"
                               u" padding: 0 18px; } QPushButton:disabled { background: #636E72; }"_s.arg(
                                   darkFillBorder(palette_)));
    for (QFrame *frame : std::as_const(cards_)) {
        frame->setStyleSheet(u"QFrame#printerCard { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            palette_.surface().name(), palette_.border().name()));
    }
    for (const ToneLabel &entry : std::as_const(labels_))
        entry.label->setStyleSheet(colourRule(entry.tone == Tone::text ? palette_.text() : palette_.mutedText()));
    for (const Glyph &glyph : std::as_const(glyphs_))
        glyph.label->setPixmap(glyphPixmap(glyph.code, palette_.text(), glyph.size));
    listMessage_->setStyleSheet(u"QLabel { color: %1; border: 1px solid %2; border-radius: 8px; padding: 12px; "
                                u"background: %3; }"_s.arg(palette_.text().name(), palette_.border().name(),
                                                           palette_.hover().name()));
    loadingSpinner_->setColor(palette_.accent());
    QColor disabledText = palette_.text();
    // The alpha survives only where the colour is written with it, as the button and field rules
    // below do.
    disabledText.setAlphaF(0.4);
    const QString buttonStyle =
        u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 7px; padding: 6px 12px; }"
        u"QPushButton:hover { border-color: %4; } QPushButton:disabled { color: %5; }"_s.arg(
            palette_.hover().name(), palette_.text().name(), controlEdge(palette_).name(), palette_.mutedText().name(),
            disabledText.name(QColor::HexArgb));
    refreshButton_->setStyleSheet(buttonStyle);
    // Colours the spinner too, so a refresh in progress changes over with the rest.
    refreshButton_->setGlyph(refreshIcon, palette_.text());
    for (const KindCard &kindCard : kindCards_) {
        kindCard.testButton->setStyleSheet(buttonStyle);
        kindCard.testButton->setGlyph(printIcon, palette_.text());
    }
    // The fields in the page's colours, with a style of their own: the application's text field
    // style (taller, more padding) would stand the business name apart from the drop-downs beside it.
    const QString fieldColours = u"background: %1; color: %2; border: 1px solid %3; border-radius: 7px;"_s.arg(
        cssColor(palette_.surface()), cssColor(palette_.text()), cssColor(palette_.border()));
    const QString fieldStyle =
        u"QLineEdit { %1 padding: 0 10px; } QLineEdit:focus { border: 1px solid %2; padding: 0 10px; }"
        u"QComboBox { %1 padding: 0 10px; } QComboBox:focus { border: 1px solid %2; }"
        u"QComboBox:disabled { color: %3; }"_s.arg(fieldColours, cssColor(palette_.accent()), cssColor(disabledText))
        + PanelComboBox::panelComboBoxRules(palette_);
    // The page's seven drop-downs, listed by hand: one added to the page has to be added here, or
    // it keeps the look it was created with.
    for (PanelComboBox *field : {kindCards_[0].printerField, kindCards_[0].copiesField, kindCards_[1].printerField,
                                 kindCards_[1].copiesField, paperField_, marginField_, fontSizeField_}) {
        field->setStyleSheet(fieldStyle);
        field->setPanelPalette(palette_);
    }
    businessField_->setStyleSheet(fieldStyle);
    scroll_->verticalScrollBar()->setStyleSheet(panelScrollBarStyleSheet(palette_));
    badgePrinters_.reset(); // the badges are drawn anew in the new colours
    // While the controller loads the badges can wait: with `badgePrinters_` reset, the first full
    // sync builds them.
    if (!controller_.loading())
        syncPrinterList();
}

QWidget *PrinterSettingsPage::buildPrinterListCard()
{
    QFrame *frame = card();
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(glyphLabel(printIcon, 20));
    // The title takes the spare width and so pushes the refresh button to the right edge.
    header->addWidget(textLabel(u"Bilgisayara Bağlı Yazıcılar"_s, Tone::text, 13, true), 1);
    refreshButton_ = new BusyButton(u"Yenile"_s, u"refreshPrintersButton"_s);
    // Passing false marks this as a user's refresh: the controller clears its last error and
    // reports `refreshing`, which turns the button's spinner.
    ClickOnce::connect(refreshButton_, this, [this] { return controller_.refreshPrinters(false); }, "printer refresh");
    header->addWidget(refreshButton_);
    layout->addLayout(header);

    layout->addWidget(textLabel(u"Bu bilgisayarda kurulu yazıcılar otomatik algılanır. Her fiş türü için farklı "
                                u"yazıcı seçebilirsiniz."_s,
                                Tone::muted, 10));

    listMessage_ = new QLabel;
    listMessage_->setObjectName(u"printerListMessage"_s);
    listMessage_->setWordWrap(true);
    QFont messageFont = listMessage_->font();
    messageFont.setPointSize(10);
    listMessage_->setFont(messageFont);
    layout->addWidget(listMessage_);

    badges_ = new QWidget;
    badgeFlow_ = new FlowLayout(10, 10, badges_);
    layout->addWidget(badges_);
    return frame;
}

// Shows either the badges or the message. A failed listing empties the controller's list and sets
// its last error, so the reason appears here; without an error the text tells how to add a
// printer.
void PrinterSettingsPage::syncPrinterList()
{
    const QList<InstalledPrinter> &printers = controller_.printers();
    listMessage_->setVisible(printers.isEmpty());
    badges_->setVisible(!printers.isEmpty());
    if (printers.isEmpty()) {
        listMessage_->setText(controller_.lastError().value_or(
            u"Kurulu yazıcı bulunamadı. Sistem ayarlarının Yazıcılar bölümünden ya da http://localhost:631 adresinden "
            u"bir yazıcı ekleyin."_s));
    }
    // Notifications come for prints and saves as well, so badges are rebuilt only for a changed
    // list. After a reset `badgePrinters_` holds no list and differs from any, even an empty one.
    if (badgePrinters_ != printers)
        rebuildBadges();
}

void PrinterSettingsPage::rebuildBadges()
{
    badgePrinters_ = controller_.printers();
    // `takeAt` hands the layout item over to the caller, and the item does not own its widget, so
    // both are deleted.
    while (QLayoutItem *item = badgeFlow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const InstalledPrinter &printer : *badgePrinters_) {
        auto *badge = new QFrame;
        badge->setObjectName(u"printerBadge-"_s + printer.url);
        badge->setMinimumWidth(210);
        // Labels are frames too and would get the badge's border and fill; the second rule takes
        // these off them.
        badge->setStyleSheet(u"QFrame { border: 1px solid %1; border-radius: 8px; background: %2; }"
                             u"QLabel { border: none; background: transparent; }"_s.arg(palette_.border().name(),
                                                                                     palette_.hover().name()));
        auto *row = new QHBoxLayout(badge);
        row->setContentsMargins(10, 8, 10, 8);
        auto *icon = new QLabel;
        icon->setFixedSize(18, 18);
        icon->setPixmap(printer.isAvailable ? glyphPixmap(printIcon, availableGreen, 18)
                                            : glyphPixmap(printIcon, unavailableRed, 18, true));
        row->addWidget(icon);
        auto *name = new QLabel;
        QFont nameFont = name->font();
        nameFont.setPointSize(10);
        name->setFont(nameFont);
        name->setStyleSheet(colourRule(palette_.text()));
        // Measured after the font is set, since the cut at 260 pixels depends on it. The tooltip
        // holds the full name.
        name->setText(name->fontMetrics().elidedText(printer.name, Qt::ElideRight, 260));
        name->setToolTip(printer.name);
        row->addWidget(name, 1);
        if (printer.isDefault) {
            auto *tag = new QLabel(u"Varsayılan"_s);
            QFont tagFont = tag->font();
            tagFont.setPointSize(8);
            tagFont.setBold(true);
            tag->setFont(tagFont);
            tag->setStyleSheet(u"QLabel { color: white; background: #0010F7; border-radius: 6px; padding: 2px 6px; }"_s);
            row->addWidget(tag);
        }
        // Comes after the row is complete, so that the size hint counts the default tag: a hint of
        // 180 gives 210, one of 300 stays 300.
        badge->setFixedWidth(std::max(210, badge->sizeHint().width()));
        badgeFlow_->addWidget(badge);
    }
}

// Builds either receipt card; the kind decides the texts, the object names and which half of the
// settings its fields write to.
QWidget *PrinterSettingsPage::buildKindCard(Kind kind)
{
    const bool table = kind == Kind::table;
    const QString prefix = table ? u"table"_s : u"online"_s;
    // Place 0 is the table card and place 1 the online card; `syncKindCard` and `applyPalette`
    // rely on the same order.
    KindCard &kindCard = kindCards_[table ? 0 : 1];
    QFrame *frame = card();
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->addWidget(glyphLabel(table ? tableIcon : riderIcon, 22), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(textLabel(table ? u"Masa Adisyon Fişi"_s : u"Online Sipariş Fişi"_s, Tone::text, 13, true));
    titles->addWidget(textLabel(
        table ? u"Masa, kişi, ürün seçenekleri ve ödeme toplamlarını termal fiş olarak yazdırır."_s
              : u"Trendyol, Getir, Yemeksepeti ve Migros siparişlerini platform bilgileriyle yazdırır."_s,
        Tone::muted, 10));
    header->addLayout(titles, 1);
    layout->addLayout(header);

    layout->addWidget(textLabel(u"Kullanılacak Yazıcı"_s, Tone::muted, 9, true));
    auto *printerField = new PanelComboBox(palette_);
    printerField->setObjectName(prefix + u"PrinterField"_s);
    printerField->setFixedHeight(inputHeight);
    // The field's width follows a minimum of characters and not its longest item, so a long
    // printer name cannot stretch the card.
    printerField->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    printerField->setMinimumContentsLength(12);
    // Qt sends `activated` for a user's choice alone, so a selection made by `syncKindCard` does
    // not write itself back into the working copy.
    connect(printerField, &QComboBox::activated, this, [this, printerField, table](int index) {
        PrinterSettingsChanges changes;
        const QString url = printerField->itemData(index).toString();
        if (table)
            changes.tablePrinterUrl = url;
        else
            changes.onlinePrinterUrl = url;
        setDraft(draft_.copyWith(changes));
    });
    layout->addWidget(printerField);
    kindCard.printerField = printerField;

    layout->addWidget(textLabel(u"Kopya Sayısı"_s, Tone::muted, 9, true));
    auto *copiesField = new PanelComboBox(palette_);
    copiesField->setObjectName(prefix + u"CopiesField"_s);
    copiesField->setFixedHeight(inputHeight);
    // The items run upwards from `minCopies` without gaps, which lets `syncKindCard` compute the
    // index as copies minus `minCopies`.
    for (int copies = PrinterSettings::minCopies; copies <= PrinterSettings::maxCopies; ++copies)
        copiesField->addItem(QString::number(copies) + u" kopya"_s, copies);
    connect(copiesField, &QComboBox::activated, this, [this, copiesField, table](int index) {
        PrinterSettingsChanges changes;
        const int copies = copiesField->itemData(index).toInt();
        if (table)
            changes.tableCopies = copies;
        else
            changes.onlineCopies = copies;
        setDraft(draft_.copyWith(changes));
    });
    layout->addWidget(copiesField);
    kindCard.copiesField = copiesField;

    auto *test = new BusyButton(u"Test Fişi Yazdır"_s, prefix + u"TestPrintButton"_s);
    // Both cards' buttons carry the same text, so a screen reader needs a name that tells them
    // apart.
    test->setAccessibleName(table ? u"Masa adisyon fişi için test fişi yazdır"_s
                                  : u"Online sipariş fişi için test fişi yazdır"_s);
    test->setMinimumHeight(38);
    test->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ClickOnce::connect(test, this, [this, kind] { return runTest(kind); }, "printer test");
    layout->addWidget(test);
    // Side by side, the cards share the height of the taller one; the stretch keeps the shorter
    // one's controls at the top.
    layout->addStretch();
    kindCard.testButton = test;
    return frame;
}

void PrinterSettingsPage::syncKindCard(Kind kind)
{
    const bool table = kind == Kind::table;
    const KindCard &kindCard = kindCards_[table ? 0 : 1];

    // The printer field: the available printers; the shown one is the working copy's, else the one
    // that would be used.
    const std::optional<QString> stored = table ? draft_.tablePrinterUrl() : draft_.onlinePrinterUrl();
    // With nothing stored, the field shows the controller's own pick: the default printer, else
    // the first available one. This is display only and is not written to the working copy, so the
    // automatic choice stays in force until the user selects a printer.
    const std::optional<QString> shown =
        stored ? stored : (table ? controller_.effectiveTablePrinterUrl() : controller_.effectiveOnlinePrinterUrl());
    QStringList texts;
    QStringList urls;
    // Stays -1 when the shown printer is unavailable or no longer listed. The field is then empty
    // while the working copy keeps the stored address, so the choice returns when the printer
    // does.
    int current = -1;
    const QFontMetrics metrics = kindCard.printerField->fontMetrics();
    for (const InstalledPrinter &printer : controller_.printers()) {
        if (!printer.isAvailable)
            continue;
        const QString text = printer.isDefault ? printer.name + u" (Varsayılan)"_s : printer.name;
        texts.append(metrics.elidedText(text, Qt::ElideRight, 320));
        urls.append(printer.url);
        // The address was just appended, so its index is the size less one: the third available
        // printer gives 3 - 1 = 2. Skipped printers do not count.
        if (shown && printer.url == *shown)
            current = int(urls.size()) - 1;
    }
    setChoices(*kindCard.printerField, texts, urls, current);
    setCurrent(*kindCard.copiesField, (table ? draft_.tableCopies() : draft_.onlineCopies()) - PrinterSettings::minCopies);
    // The controller runs one print at a time and turns a second one down without an error text,
    // so both test buttons wait while any print runs.
    BusyControl::setEnabled(kindCard.testButton, !controller_.printing() && !controller_.printers().isEmpty());
}

QWidget *PrinterSettingsPage::buildTemplateCard()
{
    QFrame *frame = card();
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(10);
    layout->addWidget(textLabel(u"Fiş Şablonu Ayarları"_s, Tone::text, 13, true));
    layout->addWidget(textLabel(u"İki fiş şablonuna da uygulanır. Kağıt genişliğini seçin; fiş uzunluğu sipariş "
                                u"içeriğine göre otomatik ayarlanır."_s,
                                Tone::muted, 10));

    // Stacks a caption over its input and registers the box, whose width `arrange` then sets.
    auto field = [this](const QString &label, QWidget *input) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        QLabel *caption = textLabel(label, Tone::muted, 9, true);
        caption->setBuddy(input); // names the field for assistive technology
        column->addWidget(caption);
        column->addWidget(input);
        fieldBoxes_.append(box);
        return box;
    };
    // Builds a drop-down without item values: the index alone identifies a choice, and `apply`
    // turns it into the new working copy.
    auto choice = [this](const QString &name, const QStringList &labels, auto apply) {
        auto *combo = new PanelComboBox(palette_);
        combo->setObjectName(name);
        combo->setFixedHeight(inputHeight);
        // Narrow enough for a quarter of the row: a longer choice is cut, not the row broken.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(6);
        combo->addItems(labels);
        connect(combo, &QComboBox::activated, this, [this, apply](int index) { setDraft(apply(index)); });
        return combo;
    };

    // These labels come from the same lists, in the same order, that the handlers index and `sync`
    // searches; a differing order would store another choice than the one shown.
    QStringList paperLabels;
    for (ReceiptPaperWidth width : selectableReceiptPaperWidths())
        paperLabels.append(label(width));
    QStringList marginLabels;
    for (ReceiptMarginSize margin : allReceiptMarginSizes())
        marginLabels.append(label(margin));
    QStringList fontLabels;
    for (ReceiptFontSize size : allReceiptFontSizes())
        fontLabels.append(label(size));

    businessField_ = new QLineEdit;
    businessField_->setObjectName(u"businessNameField"_s);
    businessField_->setFixedHeight(inputHeight);
    // Typing does not update the working copy: `runSave` reads the field itself, and the
    // drop-downs' syncs leave the text alone.
    businessField_->setText(draft_.businessName());
    paperField_ = choice(u"paperWidthField"_s, paperLabels, [this](int index) {
        PrinterSettingsChanges changes;
        changes.paperWidth = selectableReceiptPaperWidths().at(index);
        return draft_.copyWith(changes);
    });
    marginField_ = choice(u"marginField"_s, marginLabels, [this](int index) {
        PrinterSettingsChanges changes;
        changes.margin = allReceiptMarginSizes().at(index);
        return draft_.copyWith(changes);
    });
    fontSizeField_ = choice(u"fontSizeField"_s, fontLabels, [this](int index) {
        PrinterSettingsChanges changes;
        changes.fontSize = allReceiptFontSizes().at(index);
        return draft_.copyWith(changes);
    });

    // Starts stacked; `arrange` sets the direction that fits as soon as the constructor calls it,
    // and again on each resize.
    fieldsLayout_ = new QBoxLayout(QBoxLayout::TopToBottom);
    // Side by side, the fields' labels stand on one line even when one of them wraps.
    fieldsLayout_->addWidget(field(u"Fiş Başlığı / İşletme Adı"_s, businessField_), 0, Qt::AlignTop);
    fieldsLayout_->addWidget(field(u"Fiş Boyutu"_s, paperField_), 0, Qt::AlignTop);
    fieldsLayout_->addWidget(field(u"Kenar Boşluğu"_s, marginField_), 0, Qt::AlignTop);
    fieldsLayout_->addWidget(field(u"Yazı Boyutu"_s, fontSizeField_), 0, Qt::AlignTop);
    // In one row, takes the few pixels that the division into quarters leaves over.
    fieldsLayout_->addStretch();
    layout->addLayout(fieldsLayout_);
    return frame;
}

// Prints with the controller's settings, not the working copy: a printer, copy count or paper
// width chosen here but not yet saved has no effect on the test.
QCoro::Task<void> PrinterSettingsPage::runTest(Kind kind)
{
    // The page may be closed while the print runs. The pointer turns null then, and the check
    // after the wait keeps the message from touching a destroyed page.
    QPointer<PrinterSettingsPage> self(this);
    const bool ok = kind == Kind::table ? co_await controller_.printTableTest() : co_await controller_.printOnlineTest();
    if (!self)
        co_return;
    // A refused print may leave no error behind, for instance when another one was already
    // running; the general text covers that case.
    const QString message = ok ? u"Test fişi yazıcıya gönderildi."_s
                               : controller_.lastError().value_or(u"Test fişi yazdırılamadı."_s);
    SnackBar::showMessage(this, message, SnackBarMode::hideShown);
}

// Saves the working copy as a whole, so choices made in both receipt cards and the template card
// go out together.
QCoro::Task<void> PrinterSettingsPage::runSave()
{
    QPointer<PrinterSettingsPage> self(this);
    PrinterSettingsChanges changes;
    // The name is read at the moment of the click. The controller trims it and puts its own
    // default in place of a blank one.
    changes.businessName = businessField_->text();
    const bool ok = co_await controller_.save(draft_.copyWith(changes));
    if (!self)
        co_return;
    const QString message = ok ? u"Yazıcı ayarları kaydedildi."_s
                               : controller_.lastError().value_or(u"Ayarlar kaydedilemedi."_s);
    SnackBar::showMessage(this, message, SnackBarMode::hideShown);
}

} // namespace velnora
