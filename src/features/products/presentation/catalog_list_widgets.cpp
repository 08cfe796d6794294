/*
 * Supplies the shared look and behaviour of the catalogue lists and their dialogs, from price
 * texts and painted badges to row buttons and a dialog card. A row's buttons find their row
 * through a key stored on the box around them, so a box can be handed to another row by rewriting
 * that key. A dialog is built top down on CatalogDialogCard: captions, fields, then actions.
 * openCatalogDialog looks the buttons up by object name, so they must exist before it is called.
 * askCatalogConfirmation runs that whole path and awaits the answer.
 */
#include "features/products/presentation/catalog_list_widgets.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/panel_combo_box.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/table_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t editSymbol = 0xf044;   // pen-to-square
constexpr char32_t deleteSymbol = 0xf2ed; // trash-can
constexpr int cardMargin = 24;
constexpr int dialogButtonHeight = 46;
constexpr int inputHeight = 44;
constexpr int titleGap = 18;
constexpr int actionsGap = 8;
// The key of the row that catalogRowActions() act on.
constexpr char rowKeyProperty[] = "catalogRowKey";

// Replaces the colour's own alpha. Text in the full colour is drawn over this ground, and a dark
// page gets the stronger tint, 0.22 against 0.12.
QColor tint(QRgb rgb, const PanelPalette &palette)
{
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(palette.isDark() ? 0.22 : 0.12);
    return color;
}

// Pairs with onFillColor: both switch on isDark(), so a change to one needs the matching change in
// the other or the text loses its contrast with the fill.
QColor fillColor(const PanelPalette &palette)
{
    return palette.isDark() ? QColor(Qt::white) : QColor(0x111314);
}

QColor onFillColor(const PanelPalette &palette)
{
    return palette.isDark() ? QColor(0x111314) : QColor(Qt::white);
}

// A row's icon button that paints itself: its glyph, on a rounded ground of the hover colour while
// the pointer is on it or it is held down. Row buttons are made for each row that comes into view;
// through a style sheet each would be matched on its own, and drawn through its rules at every frame.
class RowIconButton : public QToolButton {
public:
    RowIconButton(const QColor &hover, QWidget *parent) : QToolButton(parent), hover_(hover) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // isDown() keeps the ground while the button is held, even without the hover. A disabled
        // button shows no hover.
        if (isDown() || (isEnabled() && underMouse())) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover_);
            painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        }
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const qreal ratio = devicePixelRatio();
        Glyph &glyph = glyphs_[mode == QIcon::Disabled ? 1 : 0];
        // The rendered glyph is kept until the icon is replaced or the button moves to a screen
        // with another pixel ratio. Separate slots for enabled and disabled mean that toggling the
        // state does not render again.
        if (glyph.iconKey != icon().cacheKey() || glyph.ratio != ratio)
            glyph = {icon().cacheKey(), ratio, icon().pixmap(iconSize(), ratio, mode)};
        // Measured in logical pixels, since the pixmap itself is larger on a dense screen: at
        // ratio 2 a 17 px icon has 34 pixels but is drawn 17 wide, starting at (34 - 17) / 2 = 8
        // in a 34 px button.
        const QSize shown = glyph.pixmap.deviceIndependentSize().toSize();
        painter.drawPixmap(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
                           glyph.pixmap);
    }

private:
    static constexpr qreal cornerRadius = 7;
    struct Glyph {
        qint64 iconKey = 0;
        qreal ratio = 0;
        QPixmap pixmap;
    };
    QColor hover_;
    Glyph glyphs_[2]; // enabled, disabled
};

} // namespace

QString catalogPriceText(double amount)
{
    // QString::number ignores the locale, so 1234.5 gives "1234.50" with a point and no grouping,
    // a text that parseCatalogPrice reads back.
    return QString::number(amount, 'f', 2);
}

QString catalogMoneyText(double amount)
{
    return catalogPriceText(amount) + u" TL"_s;
}

std::optional<double> parseCatalogPrice(const QString &text)
{
    QString typed = text.trimmed();
    typed.replace(u',', u'.');
    bool ok = false;
    const double value = typed.toDouble(&ok);
    // toDouble takes "inf" and "nan", which JSON cannot carry.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString catalogFooterText(int shown, int total)
{
    // The count in view decides alone: with none shown the total is not mentioned. Otherwise the
    // range starts at 1, so 20 of 57 reads "Gösterilen 1 ile 20 · toplam 57 kayıt".
    if (shown <= 0)
        return u"Kayıt bulunamadı"_s;
    return u"Gösterilen 1 ile %1 · toplam %2 kayıt"_s.arg(shown).arg(total);
}

QString catalogStatusText(bool isActive)
{
    return isActive ? u"Göster"_s : u"Gizle"_s;
}

void paintCatalogStatusBadge(QPainter &painter, const DataTableCell &cell)
{
    const QString text = cell.row.value(cell.column).toString();
    // The cell carries the status only as text, so the colour is found by comparing with
    // catalogStatusText(true). Any other text is painted red, which means the rows must be filled
    // from the same function.
    const bool shown = text == catalogStatusText(true);
    const QRgb colour = shown ? catalogGreen : catalogRed;
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = panelFont(12.5, QFont::DemiBold);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int height = 26;
    // The text gets 13 px on either side, and the pill never grows past its cell.
    const int width = std::min(cell.rect.width(), metrics.horizontalAdvance(text) + 26);
    // The + 1 makes up for QRect::center() rounding down: in a 48 px cell starting at 0 the centre
    // is 23, so the pill starts at 23 - 13 + 1 = 11 and leaves 11 px above and below.
    const QRect pill(cell.rect.left(), cell.rect.center().y() - height / 2 + 1, width, height);
    QPainterPath path;
    path.addRoundedRect(QRectF(pill), height / 2.0, height / 2.0);
    painter.fillPath(path, tint(colour, cell.palette));
    painter.setPen(QColor::fromRgba(colour));
    painter.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, text);
}

QWidget *catalogRowActions(const PanelPalette &palette, QObject *receiver, qint64 key,
                           std::function<void(qint64)> edit, std::function<void(qint64)> remove, QWidget *parent)
{
    // The table's cell aligns it to the right.
    auto *box = new QWidget(parent);
    // The key lives on the box and not in the click handlers, so both buttons follow when
    // reuseCatalogRowActions gives the box another row.
    box->setProperty(rowKeyProperty, key);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const auto makeButton = [&](const QString &name, const QString &tip, char32_t symbol, const QColor &colour,
                                std::function<void(qint64)> action) {
        // The hover colour is copied into the button and has no setter, so a new palette reaches
        // it only when the box is made again.
        auto *button = new RowIconButton(palette.hover(), box);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedSize(34, 34);
        button->setIconSize(QSize(17, 17));
        button->setIcon(IconFont::icon(IconStyle::regular, symbol, colour));
        button->setAutoRaise(true);
        QObject::connect(button, &QToolButton::clicked, receiver, [receiver, box, action = std::move(action)] {
            // The row at the click, which a later rebinding does not change.
            const qint64 row = box->property(rowKeyProperty).toLongLong();
            // Queued, so the action runs after the click has been handled; it may then rebuild the
            // table and delete this very button. With the receiver as context, a call still
            // waiting is dropped when the receiver is destroyed. The action is called without a
            // check, so edit and remove must both be callable.
            QMetaObject::invokeMethod(receiver, [action, row] { action(row); }, Qt::QueuedConnection);
        });
        row->addWidget(button);
    };
    makeButton(u"catalogEditButton"_s, u"Düzenle"_s, editSymbol, palette.text(), std::move(edit));
    makeButton(u"catalogDeleteButton"_s, u"Sil"_s, deleteSymbol, QColor::fromRgba(catalogRed), std::move(remove));
    return box;
}

void reuseCatalogRowActions(DataTable *table, int column)
{
    table->setCellWidgetBinder(column, [](QWidget *actions, const DataTableRow &row) {
        // Refuses a widget that does not carry the key, that is, one not made by
        // catalogRowActions. For a box that does, rewriting the key is enough: icons, tips and
        // connections stay as they are. The row's id must be a whole number, because toLongLong()
        // gives 0 for other text.
        if (!actions->property(rowKeyProperty).isValid())
            return false;
        actions->setProperty(rowKeyProperty, row.id.toLongLong());
        return true;
    });
}

QPushButton *catalogHeaderButton(const QString &objectName, const QString &text, char32_t symbol, bool filled,
                                 QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    // Remembered on the button so that setCatalogHeaderButtonPalette can later choose the right
    // style without being told.
    button->setProperty("filled", filled);
    if (filled)
        applyTablePrimaryActionButtonStyle(button, PanelPalette(false)); // until the page hands its palette
    else
        applyTableSecondaryActionButtonStyle(button);
    // A symbol of 0 leaves the button without an icon. The icon's colour follows only the filled
    // flag and is not touched by a later palette change.
    if (symbol) {
        button->setIcon(IconFont::materialIcon(symbol, filled ? QColor(Qt::white) : QColor(0x111314)));
        button->setIconSize(QSize(18, 18));
    }
    return button;
}

void setCatalogHeaderButtonPalette(QPushButton *button, const PanelPalette &palette)
{
    const bool filled = button->property("filled").toBool();
    // The filled button keeps its colours; on a dark page a light edge keeps it apart.
    button->setStyleSheet(filled ? tablePrimaryActionButtonStyle(palette) : tableSecondaryActionButtonStyle());
}

// --- error line ---------------------------------------------------------------------------

CatalogErrorLine::CatalogErrorLine(const PanelPalette &palette, bool asPanel, QWidget *parent)
    : QFrame(parent), palette_(palette), asPanel_(asPanel)
{
    // The panel's style rule selects the frame by this name, so the name here and the selector in
    // applyPalette must stay equal.
    setObjectName(asPanel ? u"catalogErrorPanel"_s : u"catalogErrorLine"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(asPanel ? QMargins(16, 10, 10, 10) : QMargins(0, 0, 0, 0));
    row->setSpacing(10);
    text_ = new QLabel(this);
    text_->setObjectName(u"catalogErrorText"_s);
    // Markup characters in a message are shown literally and not interpreted.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
    retry_ = new QPushButton(u"Tekrar Dene"_s, this);
    retry_->setObjectName(u"catalogRetryButton"_s);
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setAutoDefault(false);
    row->addWidget(retry_, 0, Qt::AlignVCenter);
    connect(retry_, &QPushButton::clicked, this, &CatalogErrorLine::retryRequested);
    // Comes last because it styles the label and the button, which must exist by then.
    applyPalette();
}

void CatalogErrorLine::setMessage(const QString &message)
{
    text_->setText(message);
}

QString CatalogErrorLine::message() const
{
    return text_->text();
}

void CatalogErrorLine::setPanelPalette(const PanelPalette &palette)
{
    palette_ = palette;
    applyPalette();
}

void CatalogErrorLine::applyPalette()
{
    const QColor red = QColor::fromRgba(catalogRed);
    setLabelStyle(*text_, panelFont(13.5, QFont::Normal), red);
    retry_->setStyleSheet(u"QPushButton { background: transparent; color: %1; border: none; padding: 6px 10px;"
                          u" font-size: 14px; font-weight: 600; border-radius: 6px; }"
                          u"QPushButton:hover { background: %2; }"_s.arg(cssColor(palette_.accent()),
                                                                         cssColor(palette_.hover())));
    // Only the panel form has a ground of its own. asPanel_ is set at construction, so the plain
    // form has no earlier style to clear.
    if (asPanel_)
        setStyleSheet(u"QFrame#catalogErrorPanel { background: %1; border-radius: 10px; }"_s.arg(
            cssColor(tint(catalogRed, palette_))));
}

// --- dialog card --------------------------------------------------------------------------

CatalogDialogCard::CatalogDialogCard(const PanelPalette &palette, const QString &objectName, const QString &title,
                                     int width, QWidget *parent)
    : QFrame(parent), palette_(palette), width_(width + 2 * cardMargin)
{
    setObjectName(objectName);
    // The width asked for is that of the content: 420 gives a card of 420 + 2 × 24 = 468. It is a
    // maximum, so a narrow window can still squeeze the card.
    setMaximumWidth(width_);
    // The id selector keeps the ground and the round corners off the child widgets, so the object
    // name must be valid in a style sheet selector. The scroll bar rules have to be in the same
    // string, since setStyleSheet replaces the whole sheet.
    setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 18px; }"_s.arg(objectName,
                                                                            cssColor(palette.surface())) +
                  panelScrollBarStyleSheet(palette));
    applyDialogCardShadow(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(cardMargin, cardMargin, cardMargin, cardMargin);
    layout->setSpacing(0);
    title_ = new QLabel(title, this);
    title_->setObjectName(u"catalogDialogTitle"_s);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    setLabelStyle(*title_, panelFont(19, QFont::DemiBold), palette.text());
    layout->addWidget(title_);
    layout->addSpacing(titleGap);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(u"catalogDialogScroll"_s);
    scroll_->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so long text wraps; with the horizontal bar off,
    // anything wider could not be reached.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    content_->setObjectName(u"catalogDialogContent"_s);
    // Content, scroll area and viewport are each made see-through, so that the card's surface
    // shows behind the fields.
    content_->setStyleSheet(u"QWidget#catalogDialogContent { background: transparent; }"_s);
    scroll_->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    scroll_->viewport()->setAutoFillBackground(false);
    fields_ = new QVBoxLayout(content_);
    fields_->setContentsMargins(0, 0, 0, 0);
    fields_->setSpacing(0);
    fields_->setAlignment(Qt::AlignTop);
    // Passes ownership of the content to the scroll area. Its layout is installed first, as
    // QScrollArea expects.
    scroll_->setWidget(content_);
    layout->addWidget(scroll_, 1);
    layout->addSpacing(actionsGap);

    // The actions sit outside the scroll area and stay in view while the fields scroll. They stack
    // from top to bottom in the order they are added.
    actions_ = new QVBoxLayout;
    actions_->setSpacing(10);
    layout->addLayout(actions_);
}

QSize CatalogDialogCard::sizeHint() const
{
    // The whole content's height: the overlay cuts it to the window and the content scrolls.
    const int inside = width_ - 2 * cardMargin;
    // The part that does not scroll. With a one-line title 24 px high and two 46 px actions 10 px
    // apart it is 48 + 24 + 18 + 8 + 102 = 200. The title wraps, so its height is asked for at the
    // real inner width.
    const int chrome = 2 * cardMargin + title_->heightForWidth(inside) + titleGap + actionsGap +
                       actions_->sizeHint().height();
    QLayout *fields = content_->layout();
    // Wrapped notes grow taller as the card gets narrower, so the layout is measured at the inner
    // width; the plain size hint serves only when no field's height depends on its width.
    const int inner = fields->hasHeightForWidth() ? fields->heightForWidth(inside) : content_->sizeHint().height();
    return {width_, chrome + inner + 2};
}

QLabel *CatalogDialogCard::addLabel(const QString &text)
{
    auto *label = new QLabel(text, content_);
    label->setTextFormat(Qt::PlainText);
    setLabelStyle(*label, panelFont(13.5, QFont::DemiBold), palette_.text());
    fields_->addWidget(label);
    fields_->addSpacing(8);
    // Kept for the next addField, which ties the caption to its field.
    caption_ = label;
    return label;
}

QLabel *CatalogDialogCard::addNote(const QString &text)
{
    // Leaves caption_ alone, so a note may stand between a caption and its field without breaking
    // their link.
    auto *label = new QLabel(text, content_);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setLabelStyle(*label, panelFont(12, QFont::Normal), palette_.mutedText());
    fields_->addWidget(label);
    fields_->addSpacing(16);
    return label;
}

void CatalogDialogCard::addField(QWidget *field, int spacingAfter)
{
    // The caption just above names the field for assistive technology.
    if (caption_ && !caption_->buddy())
        caption_->setBuddy(field);
    // Cleared after one use: a second field under the same caption is not tied to it.
    caption_ = nullptr;
    // A field made without a parent, such as the confirmation text, becomes the content's child
    // here and is deleted with it.
    field->setParent(content_);
    fields_->addWidget(field);
    fields_->addSpacing(spacingAfter);
}

void CatalogDialogCard::styleInput(QWidget *input)
{
    input->setFixedHeight(inputHeight);
    input->setFont(panelFont(14, QFont::Normal));
    const QString colours = u"background: %1; color: %2; border: 1px solid %3; border-radius: 7px;"_s.arg(
        cssColor(palette_.surface()), cssColor(palette_.text()), cssColor(palette_.border()));
    // The multi-argument arg() fills all places in one pass. The combo box rules are appended
    // after it, so a percent sign in them would not be taken for a place.
    input->setStyleSheet(u"QLineEdit { %1 padding: 0 12px; } QLineEdit:focus { border: 1px solid %2; }"
                         u"QComboBox { %1 padding: 0 12px; } QComboBox:focus { border: 1px solid %2; }"_s.arg(
                             colours, cssColor(palette_.accent()))
                         + PanelComboBox::panelComboBoxRules(palette_));
    // The rules above set no placeholder colour, so the hint gets its colour through the palette.
    QPalette colourSet = input->palette();
    colourSet.setColor(QPalette::PlaceholderText, palette_.hint());
    colourSet.setColor(QPalette::ButtonText, palette_.text());
    colourSet.setColor(QPalette::Text, palette_.text());
    input->setPalette(colourSet);
}

QLineEdit *CatalogDialogCard::addLineEdit(const QString &objectName, const QString &text, const QString &hint)
{
    auto *field = new QLineEdit(text, content_);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    // Styled before addField places it, so the layout already sees the fixed height. The card's
    // content owns the field; the caller only borrows the pointer.
    styleInput(field);
    addField(field);
    return field;
}

QComboBox *CatalogDialogCard::addComboBox(const QString &objectName)
{
    auto *box = new PanelComboBox(palette_, content_);
    box->setObjectName(objectName);
    styleInput(box);
    addField(box);
    return box;
}

QComboBox *CatalogDialogCard::addStatusChoice(const QString &objectName, bool isActive)
{
    QComboBox *box = addComboBox(objectName);
    // Each item carries its bool as data, so the choice can be read without comparing texts. The
    // order matters: index 0 is shown and 1 is hidden, as setCurrentIndex below assumes.
    box->addItem(catalogStatusText(true), true);
    box->addItem(catalogStatusText(false), false);
    box->setCurrentIndex(isActive ? 0 : 1);
    return box;
}

QPushButton *CatalogDialogCard::addAction(const QString &objectName, const QString &text, bool filled, bool danger)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setFixedHeight(dialogButtonHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    const QString shape = u"border-radius: 10px; font-size: 14px; font-weight: 600; padding: 0 18px;"_s;
    // The danger flag has an effect only on a filled button; an outlined one looks the same with
    // or without it.
    if (filled) {
        const QColor fill = danger ? QColor::fromRgba(catalogRed) : fillColor(palette_);
        const QColor onFill = danger ? QColor(Qt::white) : onFillColor(palette_);
        // darker(115) divides the brightness by 1.15, so a white fill of 255 drops to about 222
        // under the pointer.
        button->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none; %3 }"
                              u"QPushButton:hover { background: %4; }"_s.arg(cssColor(fill), cssColor(onFill), shape,
                                                                             cssColor(fill.darker(115))));
    } else {
        button->setStyleSheet(u"QPushButton { background: transparent; color: %1; border: 1px solid %2; %3 }"
                              u"QPushButton:hover { background: %4; }"_s.arg(
                                  cssColor(palette_.text()), cssColor(controlEdge(palette_)), shape,
                                  cssColor(palette_.hover())));
    }
    actions_->addWidget(button);
    return button;
}

ModalOverlay *openCatalogDialog(QWidget *context, CatalogDialogCard *card, const QString &closeName,
                                const QString &saveName, std::function<bool()> accept)
{
    auto *overlay = new ModalOverlay(context, card, true);
    // The lookup happens once, now: a button added to the card later is not connected, and a name
    // that matches nothing is passed over silently.
    if (auto *close = card->findChild<QPushButton *>(closeName))
        QObject::connect(close, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    if (auto *save = card->findChild<QPushButton *>(saveName)) {
        QObject::connect(save, &QPushButton::clicked, overlay, [overlay, accept = std::move(accept)] {
            // A second click after the dialog was answered must not run accept again, since it may
            // act on the fields.
            if (overlay->isAnswered())
                return;
            // When accept returns false the dialog stays open with its fields as typed, for
            // instance after a failed check. Without an accept the button answers true at once.
            if (!accept || accept())
                overlay->finish(true);
        });
    }
    return overlay;
}

// Palette and confirmation are taken by value because the coroutine outlives the call: its frame
// keeps the copies while the dialog is open, when the caller's temporaries may be gone.
QCoro::Task<bool> askCatalogConfirmation(QWidget *context, PanelPalette palette, CatalogConfirmation confirmation)
{
    auto *card = new CatalogDialogCard(palette, confirmation.objectName, confirmation.title, confirmation.width);
    auto *text = new QLabel(confirmation.text);
    text->setObjectName(u"confirmationText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    setLabelStyle(*text, panelFont(14, QFont::Normal), palette.mutedText());
    card->addField(text, 12);
    card->addAction(u"cancelConfirmationButton"_s, confirmation.cancelText, false);
    card->addAction(u"confirmConfirmationButton"_s, confirmation.confirmText, true, true);
    // The two names must match those given to addAction above, or the buttons would do nothing.
    // The guarded pointer turns null if the overlay is destroyed, for example along with its page.
    QPointer<ModalOverlay> overlay =
        openCatalogDialog(context, card, u"cancelConfirmationButton"_s, u"confirmConfirmationButton"_s);
    const ModalOverlay::Answer answer = co_await ModalOverlay::answer(overlay);
    // Only a plain true counts as consent; the cancel button finishes with false.
    co_return answer == true;
}

} // namespace velnora
