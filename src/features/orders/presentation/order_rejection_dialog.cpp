/*
 * Builds a modal card that loads what an order's rejection may contain, collects a reason, a
 * product where needed and a note, and hands them to a callback. showOrderRejectionDialog() makes
 * the card and its overlay, joins them with attach(), starts load() without waiting for it and
 * then awaits the overlay's answer. load(), chooseReason() and send() change the shared state
 * (options, flags, error, choices) and then call rebuild(), which works out from it what is shown
 * and enabled. Both load() and send() check after their co_await that the card still exists before
 * they touch a member.
 */
#include "features/orders/presentation/order_rejection_dialog.h"

#include "core/async/fire_and_forget.h"
#include "core/network/api_exception.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/click_once.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/panel_combo_box.h"
#include "core/widgets/progress_line.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t cancelSymbol = 0xe5c9;
constexpr QRgb rejectRed = 0xFFD9233B;
constexpr QRgb errorRed = 0xFFB3261E;

const QString qrNotice = u"Bu siparişe ait ürünler adisyondan kaldırılır. Masadaki diğer siparişler korunur. Adisyon "
                         u"boşalırsa masa açılır. Gerekçe geçmiş siparişlere kaydedilir."_s;
const QString platformNotice = u"Ret isteği sipariş platformuna gönderilir. Platform onayı olmadan sipariş reddedilmiş "
                               u"sayılmaz. Gerekçe geçmiş siparişlere kaydedilir."_s;

// Plain text format matters because some labels show messages that come from outside this code: a
// "<" or "&" in them appears as typed and is not read as markup. Word wrap makes the label's
// height depend on its width, which fitContent() takes into account.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setLabelStyle(*label, font, color);
    return label;
}

// Starts hidden, so an unused check takes no room in the layout until showCheck() gives it a text.
QLabel *checkLabel(const QString &name, QWidget *parent)
{
    QLabel *label = textLabel(QString(), panelFont(12, QFont::Normal), QColor::fromRgba(errorRed), parent);
    label->setObjectName(name);
    label->hide();
    return label;
}

// Text and visibility change together: an empty optional both clears and hides the label.
// Visibility follows the optional and not the text, so a present but empty string would still show
// an empty line.
void showCheck(QLabel *label, const std::optional<QString> &text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

} // namespace

OrderRejectionCard::OrderRejectionCard(RejectionOptionsLoader loadOptions, OrderPreview order,
                                       RejectionAction onReject, const PanelPalette &palette)
    : loadOptions_(std::move(loadOptions)), order_(std::move(order)), onReject_(std::move(onReject)),
      palette_(palette)
{
    setObjectName(u"orderRejectionDialog"_s);
    setFixedWidth(cardWidth);
    const QColor text = palette.text();
    const QColor muted = palette.mutedText();
    // All nine colours are filled in by one arg() call, so a colour's place in the list is its
    // number in the sheet: the sixth argument is %6, the red of the send button. The combo box
    // rules are joined on after that and take no part in the substitution.
    setStyleSheet(
        u"QFrame#orderRejectionDialog { background: %1; border-radius: 16px; }"
        u"QLabel { background: transparent; }"
        u"QComboBox, QPlainTextEdit { background: %2; color: %3; border: 1px solid %4; border-radius: 8px;"
        u" padding: 6px 10px; font-size: 14px; }"
        u"QComboBox:disabled, QPlainTextEdit:disabled { color: %5; }"
        u"QPushButton { font-size: 14px; font-weight: 600; border-radius: 8px; padding: 0 16px; min-height: 40px; }"
        u"QPushButton#cancelOrderRejection { background: transparent; color: %3; border: 1px solid %9; }"
        u"QPushButton#cancelOrderRejection:disabled { color: %5; }"
        u"QPushButton#confirmOrderRejection { background: %6; color: white; border: none; }"
        u"QPushButton#confirmOrderRejection:disabled { background: %7; color: rgba(255,255,255,0.75); }"
        u"QPushButton#retryRejectionOptions { background: transparent; color: %8; border: none; min-height: 30px; }"_s
            .arg(cssColor(palette.surface()), cssColor(palette.background()), cssColor(text), cssColor(palette.border()),
                 cssColor(muted), cssColor(QColor::fromRgba(rejectRed)),
                 cssColor(QColor::fromRgba(rejectRed).lighter(150)), cssColor(palette.accent()),
                 cssColor(controlEdge(palette)))
        + PanelComboBox::panelComboBoxRules(palette));
    applyDialogCardShadow(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 20);
    outer->setSpacing(14);
    QLabel *title = textLabel(u"Siparişi reddet"_s, panelFont(19, QFont::DemiBold), text, this);
    title->setObjectName(u"orderRejectionTitle"_s);
    outer->addWidget(title);

    // The content scrolls when the window is short.
    auto *scroll = scroll_ = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: "
                          u"transparent; }"_s + panelScrollBarStyleSheet(palette));
    auto *content = content_ = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The content already has its layout at this point, as QScrollArea expects of the widget it is
    // given. The controls added to that layout further down still appear.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Reads the member order_, because the parameter `order` was moved from in the initializer
    // list.
    QLabel *subject = textLabel(order_.platform + u" · #"_s + order_.code, panelFont(14, QFont::DemiBold), text, content);
    subject->setObjectName(u"orderRejectionSubject"_s);
    layout->addWidget(subject);
    // Only the exact code masa_qr gets the notice about the table's bill; every other platform
    // code gets the one about the platform's approval.
    QLabel *notice = textLabel(order_.platformCode == u"masa_qr" ? qrNotice : platformNotice,
                               panelFont(13, QFont::Normal), muted, content);
    notice->setObjectName(u"orderRejectionNotice"_s);
    layout->addWidget(notice);

    progress_ = new ProgressLine(4, content);
    progress_->setObjectName(u"rejectionOptionsProgress"_s);
    progress_->setColors(palette.accent());
    progress_->setCornerRadius(2);
    layout->addWidget(progress_);

    refusal_ = textLabel(QString(), panelFont(14, QFont::Normal), text, content);
    refusal_->setObjectName(u"rejectionNotAllowed"_s);
    layout->addWidget(refusal_);

    fields_ = new QWidget(content);
    fields_->setObjectName(u"rejectionFields"_s);
    auto *fieldsLayout = new QVBoxLayout(fields_);
    fieldsLayout->setContentsMargins(0, 4, 0, 0);
    fieldsLayout->setSpacing(6);
    QLabel *reasonCaption = textLabel(u"Ret nedeni"_s, panelFont(13, QFont::DemiBold), text, fields_);
    fieldsLayout->addWidget(reasonCaption);
    reasonField_ = new PanelComboBox(palette_, fields_);
    reasonCaption->setBuddy(reasonField_);
    reasonField_->setObjectName(u"rejectionReasonField"_s);
    reasonField_->setMinimumHeight(40);
    fieldsLayout->addWidget(reasonField_);
    reasonCheck_ = checkLabel(u"rejectionReasonCheck"_s, fields_);
    fieldsLayout->addWidget(reasonCheck_);

    productBox_ = new QWidget(fields_);
    productLayout_ = new QVBoxLayout(productBox_);
    productLayout_->setContentsMargins(0, 6, 0, 0);
    productLayout_->setSpacing(6);
    // The caption becomes item 0 of this layout and the check label item 1. buildProductField()
    // relies on that order when it inserts the product control between them.
    productLayout_->addWidget(textLabel(u"Eksik ürün"_s, panelFont(13, QFont::DemiBold), text, productBox_));
    productCheck_ = checkLabel(u"rejectionProductCheck"_s, productBox_);
    productLayout_->addWidget(productCheck_);
    productBox_->hide();
    fieldsLayout->addWidget(productBox_);

    fieldsLayout->addSpacing(6);
    QLabel *noteCaption = textLabel(u"Açıklama (zorunlu)"_s, panelFont(13, QFont::DemiBold), text, fields_);
    fieldsLayout->addWidget(noteCaption);
    noteField_ = new QPlainTextEdit(fields_);
    noteCaption->setBuddy(noteField_);
    noteField_->setObjectName(u"rejectionNoteField"_s);
    // Tab moves on to the next control and does not put a tab character into the note.
    noteField_->setTabChangesFocus(true);
    // The field grows from two to four text lines plus 20 pixels: with a line spacing of 17 that
    // is 54 to 88 pixels. Longer notes scroll inside it. The font measured here has the same 14
    // pixel size as the one in the style sheet, so the two should change together.
    const int line = QFontMetrics(panelFont(14, QFont::Normal)).lineSpacing();
    noteField_->setMinimumHeight(2 * line + 20);
    noteField_->setMaximumHeight(4 * line + 20);
    fieldsLayout->addWidget(noteField_);
    auto *noteFoot = new QHBoxLayout;
    noteCheck_ = checkLabel(u"rejectionNoteCheck"_s, fields_);
    noteFoot->addWidget(noteCheck_, 1);
    noteCounter_ = textLabel(u"0/%1"_s.arg(noteLimit), panelFont(12, QFont::Normal), muted, fields_);
    noteCounter_->setObjectName(u"rejectionNoteCounter"_s);
    // textLabel() turned wrapping on; the counter has to stay on one line beside the check text.
    noteCounter_->setWordWrap(false);
    noteFoot->addWidget(noteCounter_, 0, Qt::AlignRight | Qt::AlignTop);
    fieldsLayout->addLayout(noteFoot);
    layout->addWidget(fields_);

    errorLabel_ = textLabel(QString(), panelFont(13, QFont::Normal), QColor::fromRgba(errorRed), content);
    errorLabel_->setObjectName(u"rejectionError"_s);
    layout->addWidget(errorLabel_);
    retryButton_ = new QPushButton(u"Tekrar Dene"_s, content);
    retryButton_->setObjectName(u"retryRejectionOptions"_s);
    retryButton_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(retryButton_, 0, Qt::AlignLeft);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(u"Vazgeç"_s, this);
    cancelButton_->setObjectName(u"cancelOrderRejection"_s);
    sendButton_ = new QPushButton(this);
    sendButton_->setObjectName(u"confirmOrderRejection"_s);
    sendButton_->setIcon(IconFont::materialIcon(cancelSymbol, Qt::white));
    for (QPushButton *button : {cancelButton_, sendButton_}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    outer->addLayout(buttons);

    connect(reasonField_, &QComboBox::currentIndexChanged, this, &OrderRejectionCard::chooseReason);
    // Enforces the limit after the fact, so typed and pasted text are treated alike: a paste that
    // makes 1040 characters is cut to the first 1000 and the counter reads 1000/1000. The length
    // is QString's, in UTF-16 units, so an emoji usually counts as two or more.
    connect(noteField_, &QPlainTextEdit::textChanged, this, [this] {
        QString note = noteField_->toPlainText();
        if (note.size() > noteLimit) {
            note.truncate(noteLimit);
            // Without the blocker, setPlainText() would emit textChanged and enter this handler
            // again. It also puts the cursor at the start, so the next line moves it back to the
            // end, where typing goes on.
            const QSignalBlocker block(noteField_);
            noteField_->setPlainText(note);
            noteField_->moveCursor(QTextCursor::End);
        }
        noteCounter_->setText(u"%1/%2"_s.arg(note.size()).arg(noteLimit));
        if (noteIsLongEnough())
            clearCheck(noteCheck_);
    });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { close(false); });
    ClickOnce::connect(sendButton_, this, [this] { return send(); }, "order rejection");
    connect(retryButton_, &QPushButton::clicked, this, [this] { fireAndForget(load(), "rejection options"); });
    // loading_ starts out true, so this first pass already shows the progress line and keeps the
    // send button disabled before load() has been called.
    rebuild();
}

// Null while no options are loaded, nothing is chosen or the index lies outside the list. The
// pointer leads into options_, so it is valid only until load() replaces them: fetch it anew and
// don't keep it across a co_await.
const RejectionReason *OrderRejectionCard::chosenReason() const
{
    if (!options_ || !reasonIndex_ || *reasonIndex_ < 0 || *reasonIndex_ >= options_->reasons.size())
        return nullptr;
    return &options_->reasons.at(*reasonIndex_);
}

// overlay_ is empty before attach() and after the overlay was destroyed; closing then does
// nothing.
void OrderRejectionCard::close(bool answer)
{
    if (overlay_)
        overlay_->finish(answer);
}

// The constructor's fit ran with neither overlay nor parent and so used the fallback height. It is
// repeated here because the overlay's height is now available as the limit.
void OrderRejectionCard::attach(ModalOverlay *overlay)
{
    overlay_ = overlay;
    fitContent();
}

void OrderRejectionCard::keyPressEvent(QKeyEvent *event)
{
    // Escape is the back action: it closes the dialog, but not while the rejection is sent.
    if (event->key() == Qt::Key_Escape) {
        // Accepted while sending too: an ignored key event would travel on to the parent widget.
        event->accept();
        if (!sending_)
            close(false);
        return;
    }
    QFrame::keyPressEvent(event);
}

// Serves both the first load and the retry button. A failing loader doesn't make this task throw:
// its message ends up in error_, options_ stays as it was, and rebuild() then offers the retry.
QCoro::Task<void> OrderRejectionCard::load()
{
    loading_ = true;
    error_.reset();
    rebuild();
    // The card can be destroyed while the loader runs, but the coroutine resumes all the same. The
    // QPointer lives in the coroutine's frame and turns null in that case, which is why it is
    // tested before any member is used again.
    QPointer<OrderRejectionCard> self(this);
    std::optional<RejectionOptions> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await loadOptions_();
    } catch (const ApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = u"Ret seçenekleri yüklenemedi."_s;
    }
    if (!self)
        co_return;
    if (loaded) {
        options_ = std::move(loaded);
        // Filling the combo box changes its current index, since the first addItem() into an empty
        // one selects entry 0. Unblocked, each change would run chooseReason() on a half-built
        // list. The state that handler would have kept is therefore reset by hand below.
        const QSignalBlocker block(reasonField_);
        reasonField_->clear();
        for (const RejectionReason &reason : options_->reasons)
            reasonField_->addItem(reason.label);
        // Undoes the automatic selection of entry 0, so the user has to pick a reason.
        reasonField_->setCurrentIndex(-1);
        reasonIndex_.reset();
        buildProductField();
    }
    error_ = failure;
    loading_ = false;
    rebuild();
}

// An index of -1 means that nothing is selected. The new index is stored first, because
// buildProductField() and rebuild() both read it through chosenReason(). The product is dropped
// since it was picked for the previous reason.
void OrderRejectionCard::chooseReason(int index)
{
    if (index < 0) {
        reasonIndex_.reset();
    } else {
        reasonIndex_ = index;
        clearCheck(reasonCheck_);
    }
    productId_.reset();
    buildProductField();
    rebuild();
}

// The old control can be deleted at once because the signal that leads here comes from
// reasonField_, not from the product control itself. Its deletion also takes it out of the layout.
void OrderRejectionCard::buildProductField()
{
    // A new control for each reason, so a reason change starts it empty.
    delete productField_;
    productField_ = nullptr;
    showCheck(productCheck_, std::nullopt);
    const RejectionReason *reason = chosenReason();
    if (!reason || !reason->requiresProduct)
        return;
    productField_ = new PanelComboBox(palette_, productBox_);
    productField_->setObjectName(u"rejectionProduct-"_s + reason->code);
    productField_->setAccessibleName(u"Eksik ürün"_s);
    productField_->setMinimumHeight(40);
    // The label is what the user sees; the id travels as item data and is what the handler below
    // stores in productId_.
    for (const auto &[id, label] : options_->products)
        productField_->addItem(label, id);
    productField_->setCurrentIndex(-1);
    // Position 1 is right after the caption and pushes the check label from 1 to 2. Another widget
    // placed ahead of them in this layout would need a new index here. The signal is connected
    // only after the list is filled, so filling it can't choose a product.
    productLayout_->insertWidget(1, productField_);
    connect(productField_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            productId_ = productField_->itemData(index).toString();
            clearCheck(productCheck_);
        } else {
            productId_.reset();
        }
    });
}

// Tests each field that applies without stopping at the first failure, so all messages appear
// together. With no reason chosen and the note "ab", both the reason and the note checks show and
// the result is false. The product counts only when the chosen reason needs one.
bool OrderRejectionCard::check()
{
    const RejectionReason *reason = chosenReason();
    bool valid = true;
    auto verdict = [&valid](bool ok, const QString &text) -> std::optional<QString> {
        if (ok)
            return std::nullopt;
        valid = false;
        return text;
    };
    showCheck(reasonCheck_, verdict(reason != nullptr, u"Ret nedeni seçin."_s));
    if (reason && reason->requiresProduct)
        showCheck(productCheck_, verdict(productId_.has_value(), u"Eksik ürünü seçin."_s));
    showCheck(noteCheck_, verdict(noteIsLongEnough(), u"En az 3 karakter açıklama yazın."_s));
    return valid && reason;
}

// Outer white space doesn't count: "  ab  " has length 2 and fails, "abc" passes. send() passes on
// the same trimmed text.
bool OrderRejectionCard::noteIsLongEnough() const
{
    return noteField_->toPlainText().trimmed().size() >= 3;
}

// Runs on each edit of a long enough note, so the early return also spares a layout pass per
// keystroke. isHidden() asks for the label's own state, whether or not its parents are on screen.
void OrderRejectionCard::clearCheck(QLabel *label)
{
    // A check's text goes once its field is filled; a new one appears only on the next send.
    if (label->isHidden())
        return;
    showCheck(label, std::nullopt);
    fitContent();
}

// The first test mirrors the condition that enables the send button, so a call from elsewhere
// meets the same rules. sending_ is set before the co_await, which makes a second call return at
// once and keeps Escape from closing the card.
QCoro::Task<void> OrderRejectionCard::send()
{
    if (sending_ || loading_ || !options_ || !options_->allowed)
        co_return;
    if (!check())
        co_return;
    sending_ = true;
    error_.reset();
    rebuild();
    const RejectionReason *reason = chosenReason();
    // Everything the callback needs is copied out before the wait, so the request doesn't depend
    // on the card's lifetime. A product is passed only when the reason requires one.
    OrderRejection rejection{reason->code, noteField_->toPlainText().trimmed(),
                             reason->requiresProduct ? productId_ : std::nullopt};
    QPointer<OrderRejectionCard> self(this);
    std::optional<QString> failure;
    try {
        co_await onReject_(std::move(rejection));
    } catch (const ApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = u"Ret işlemi tamamlanamadı. Siparişin güncel durumunu kontrol edin."_s;
    }
    if (!self)
        co_return;
    sending_ = false;
    // Only a callback that finished without an exception closes the dialog with true. After a
    // failure the card stays open with its inputs, shows the message and can send again.
    if (!failure) {
        close(true);
        co_return;
    }
    error_ = failure;
    rebuild();
}

// Derives the whole view from the state, so it can be called after any change. While loading, the
// progress line shows; afterwards either the refusal text or the fields. If the first load fails,
// options_ is empty and error_ is set: the error and the retry button show and sending stays
// disabled.
void OrderRejectionCard::rebuild()
{
    const bool loaded = options_.has_value();
    const bool allowed = loaded && options_->allowed;
    progress_->setVisible(loading_);
    refusal_->setVisible(!loading_ && loaded && !allowed);
    if (loaded && !allowed)
        refusal_->setText(options_->message.value_or(u"Sipariş reddedilemiyor."_s));
    fields_->setVisible(!loading_ && allowed);
    const RejectionReason *reason = chosenReason();
    productBox_->setVisible(reason && reason->requiresProduct);
    for (QWidget *field : {static_cast<QWidget *>(reasonField_), static_cast<QWidget *>(noteField_)})
        BusyControl::setEnabled(field, !sending_);
    if (productField_)
        BusyControl::setEnabled(productField_, !sending_);
    errorLabel_->setVisible(error_.has_value());
    errorLabel_->setText(error_.value_or(QString()));
    // Retrying means loading the options again, so the button stays away after a failed send, when
    // they are already there.
    retryButton_->setVisible(error_.has_value() && !loaded && !loading_);
    BusyControl::setEnabled(cancelButton_, !sending_);
    sendButton_->setText(sending_ ? u"Reddediliyor..."_s : u"Siparişi Reddet"_s);
    BusyControl::setEnabled(sendButton_, !sending_ && !loading_ && allowed);
    fitContent();
}

void OrderRejectionCard::fitContent()
{
    // The scroll area takes the content's height, up to what the window leaves.
    QLayout *layout = content_->layout();
    // Showing or hiding widgets only marks the layout as outdated; activating it now makes the
    // heights read below match the current content.
    layout->activate();
    // The outer layout's left and right margins of 24 each leave 480 - 48 = 432 pixels. Wrapped
    // labels need the real width to give their height, so this has to follow those margins.
    const int width = cardWidth - 48;
    const int wanted = layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
    const QWidget *window = overlay_ ? overlay_.data() : parentWidget();
    // A window 700 high allows 520, one 300 high allows 160 instead of 120, and without a usable
    // height the limit is 560. Content of 400 in the 700 window gets its 400; content of 600 gets
    // 520 and scrolls.
    const int limit = window && window->height() > 0 ? std::max(160, window->height() - 180) : 560;
    scroll_->setMinimumHeight(std::min(wanted, limit));
}

QCoro::Task<bool> showOrderRejectionDialog(QWidget *context, RejectionOptionsLoader loadOptions, OrderPreview order,
                                           RejectionAction onReject, PanelPalette palette)
{
    auto *card = new OrderRejectionCard(std::move(loadOptions), std::move(order), std::move(onReject), palette);
    QPointer<ModalOverlay> overlay = new ModalOverlay(context, card, false);
    // Comes before load(), whose first rebuild() then already fits the card to the overlay.
    card->attach(overlay);
    fireAndForget(card->load(), "rejection options");
    const ModalOverlay::Answer answer = co_await ModalOverlay::answer(overlay);
    // An overlay that ends without an answer counts as not rejected.
    co_return answer.value_or(false);
}

} // namespace velnora
