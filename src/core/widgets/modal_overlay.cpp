#include "core/widgets/modal_overlay.h"

#include "core/widgets/click_once.h"
#include "core/widgets/keyboard_focus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace velnora {

namespace {

constexpr const char *hostProperty = "velnoraOverlayHost";
constexpr const char *focusPlaceProperty = "velnoraFocusPlace";
constexpr int screenMargin = 24;

int answerCode(ModalOverlay::Answer answer)
{
    return answer ? (*answer ? 1 : 0) : -1;
}

ModalOverlay::Answer answerFrom(int code)
{
    if (code < 0)
        return std::nullopt;
    return code == 1;
}

// Waits for an overlay's answer. The waiting coroutine goes on from the event loop, never from
// inside the code that answered (a destructor, say).
struct AnswerAwaiter {
    QPointer<ModalOverlay> overlay;
    int code = -1;
    QMetaObject::Connection connection{};

    bool await_ready()
    {
        if (overlay && overlay->isAnswered())
            code = answerCode(overlay->givenAnswer());
        return !overlay || overlay->isAnswered();
    }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        connection = QObject::connect(overlay.data(), &ModalOverlay::answered, [this, waiting](int answer) {
            QObject::disconnect(connection);
            code = answer;
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
        });
    }
    int await_resume() const { return code; }
};

// Whether `widget` can take the focus back from a closed dialog: a Tab stop, or a table row's
// button, which takes the focus from the arrows only.
bool canTakeFocusBack(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

// Whether `widget` only scrolls what it holds (not a list, a table or a text field).
bool isPane(const QWidget *widget)
{
    return qobject_cast<const QAbstractScrollArea *>(widget) && !qobject_cast<const QAbstractItemView *>(widget) &&
           !qobject_cast<const QTextEdit *>(widget) && !qobject_cast<const QPlainTextEdit *>(widget);
}

// Where `widget` stands in the focus's way back: its focus place, else its object name.
QString focusPlaceOf(const QWidget *widget)
{
    const QVariant place = widget->property(focusPlaceProperty);
    return place.isValid() ? place.toString() : widget->objectName();
}

// The first control under `root` of the place `name` that can take the focus back, outside closed
// overlays.
QWidget *usableNamed(QWidget *root, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (focusPlaceOf(widget) != name)
            continue;
        bool closed = false;
        for (QWidget *parent = widget->parentWidget(); parent && !closed; parent = parent->parentWidget()) {
            if (auto *overlay = qobject_cast<ModalOverlay *>(parent))
                closed = overlay->isAnswered();
        }
        if (!closed && canTakeFocusBack(widget))
            return widget;
    }
    return nullptr;
}

// The focus of a closed dialog on its way back to the control that opened it, which cannot take it
// yet (disabled while its work runs, or rebuilt and not shown yet): it goes there as soon as it
// can, unless something else takes the focus first.
class FocusReturn : public QObject {
public:
    FocusReturn(QWidget *scope, QWidget *opener, const QString &name)
        : QObject(scope), scope_(scope), opener_(opener), name_(name)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now)
                deleteLater();
        });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::EnabledChange) && watched->isWidgetType() && scope_) {
            auto *widget = static_cast<QWidget *>(watched);
            QWidget *target = nullptr;
            if (widget == opener_ ||
                (!name_.isEmpty() && focusPlaceOf(widget) == name_ && !(opener_ && opener_->isVisible())))
                target = widget;
            if (canTakeFocusBack(target) && target->window() == scope_->window() && !QApplication::focusWidget()) {
                qApp->removeEventFilter(this);
                target->setFocus(Qt::OtherFocusReason);
                deleteLater();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> scope_;
    QPointer<QWidget> opener_;
    QString name_;
};

} // namespace

ModalOverlay::ModalOverlay(QWidget *context, QWidget *card, bool dismissible)
    : QWidget(hostFor(context)), host_(parentWidget()), card_(card), cardMinimumWidth_(card->minimumWidth()),
      dismissible_(dismissible)
{
    setObjectName(QStringLiteral("modalOverlay"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::install();
    KeyboardFocus::setRingless(this);
    // The control that opened the overlay: the one last used (a tool button takes no focus from a
    // click; a control busy with its work has handed the focus to a holder), else the focused one.
    opener_ = KeyboardFocus::lastControl(host_);
    // (A table row's button built anew while the dialog loaded, which the table gave the focus.)
    if (!opener_ && canTakeFocusBack(QApplication::focusWidget()))
        opener_ = QApplication::focusWidget();
    if (opener_)
        openerName_ = focusPlaceOf(opener_);
    card_->setParent(this);
    card_->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && card_->isAncestorOf(now))
            focusedInCard_ = now;
        if (now != openingFocus_)
            openingFocus_.clear(); // moved on by the user or by the dialog itself
    });
    host_->installEventFilter(this);
    setGeometry(host_->rect());
    placeCard();
    raise();
    show();
    shownAt_ = ClickOnce::now();
    card_->show();
    // The keyboard goes to the card's first control; while it stays there, to the one that comes
    // before it once the card has built more (the choices of a dialog that loads them).
    openingFocus_ = openingControl();
    openingFocus_->setFocus(Qt::OtherFocusReason);
}

QWidget *ModalOverlay::openingControl()
{
    // The first in reading order, else a pane of the card (one that scrolls what it holds), else
    // the overlay.
    QWidget *pane = nullptr;
    for (QWidget *control : KeyboardFocus::tabOrder(card_)) {
        if (control == card_ || !control->isEnabled() || !control->isVisible())
            continue;
        if (!isPane(control))
            return control;
        if (!pane)
            pane = control;
    }
    return pane ? pane : this;
}

ModalOverlay::~ModalOverlay()
{
    // The card goes with the widget below, after the members: the focus it loses meanwhile is
    // none of this overlay's business.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (!answered_) {
        answered_ = true;
        given_.reset();
        emit answered(answerCode(std::nullopt));
    }
}

void ModalOverlay::finish(Answer answer)
{
    if (answered_)
        return;
    answered_ = true;
    given_ = answer;
    giveFocusBack();
    hide();
    emit answered(answerCode(answer));
    deleteLater();
}

void ModalOverlay::setFocusPlace(QWidget *widget, const QString &place)
{
    widget->setProperty(focusPlaceProperty, place);
}

void ModalOverlay::installHost(QWidget *widget)
{
    widget->setProperty(hostProperty, true);
}

QWidget *ModalOverlay::hostFor(QWidget *context)
{
    for (QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (widget->property(hostProperty).toBool())
            return widget;
    }
    return context->window();
}

QList<ModalOverlay *> ModalOverlay::overlays(QWidget *context)
{
    QList<ModalOverlay *> open;
    const QObjectList children = hostFor(context)->children();
    for (QObject *child : children) {
        auto *overlay = qobject_cast<ModalOverlay *>(child);
        if (overlay && !overlay->answered_)
            open.append(overlay);
    }
    return open;
}

ModalOverlay *ModalOverlay::topmost(QWidget *context)
{
    const QList<ModalOverlay *> open = overlays(context);
    return open.isEmpty() ? nullptr : open.constLast();
}

bool ModalOverlay::closeTopmost(QWidget *context)
{
    ModalOverlay *overlay = topmost(context);
    if (!overlay)
        return false;
    overlay->finish(std::nullopt);
    return true;
}

QCoro::Task<ModalOverlay::Answer> ModalOverlay::answer(QPointer<ModalOverlay> overlay)
{
    // A named awaiter: g++ 12 destroys a temporary one twice.
    AnswerAwaiter awaiter{overlay};
    const int code = co_await awaiter;
    co_return answerFrom(code);
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        setGeometry(host_->rect());
    // A card whose content changes (a longer text, say) is measured and centred again.
    if (watched == card_ && event->type() == QEvent::LayoutRequest) {
        placeCard();
        if (openingFocus_ && QApplication::focusWidget() == openingFocus_) {
            if (QWidget *first = openingControl(); first != openingFocus_) {
                openingFocus_ = first;
                first->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), scrimColor_);
}

void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    const bool settled =
        ClickOnce::now() - shownAt_ >= QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (dismissible_ && settled && !card_->geometry().contains(event->position().toPoint()))
        finish(std::nullopt);
}

void ModalOverlay::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // A tap on the card that takes no focus itself (a chip only Tab reaches, the card's ground)
    // leaves the focus on the card's control that had it.
    if (event->reason() == Qt::MouseFocusReason && focusedInCard_ && focusedInCard_->isVisible() &&
        focusedInCard_->isEnabled())
        focusedInCard_->setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::keyPressEvent(QKeyEvent *event)
{
    // Nothing gets past the overlay: Escape closes a dismissible one, the back keys are refused.
    event->accept();
    if (event->key() == Qt::Key_Escape && dismissible_)
        finish(std::nullopt);
}

void ModalOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

bool ModalOverlay::focusNextPrevChild(bool next)
{
    // Tab moves round the card's controls only.
    QList<QWidget *> controls = KeyboardFocus::tabOrder(card_);
    controls.removeAll(card_);
    if (controls.isEmpty())
        return true;
    qsizetype index = controls.indexOf(focusWidget());
    index = index < 0 ? 0 : (index + (next ? 1 : controls.size() - 1)) % controls.size();
    controls.at(index)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ModalOverlay::giveFocusBack()
{
    // Only the focus this overlay holds: one opened over it keeps its own.
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != this && !isAncestorOf(focused))
        return;
    QWidget *scope = host_->window();
    QWidget *target = canTakeFocusBack(opener_) ? opener_.data() : usableNamed(scope, openerName_);
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!opener_ && openerName_.isEmpty())
        return;
    // Nowhere rather than on whatever follows the card in the focus chain, until the opener is back.
    if (focused)
        focused->clearFocus();
    new FocusReturn(scope, opener_, openerName_);
}

void ModalOverlay::placeCard()
{
    // The card's own width limits win over its size hint (a fixed-width card, say), but never over
    // the window: a card wider than the window less its margins is narrowed to fit.
    const int wanted = std::clamp(card_->sizeHint().width(), cardMinimumWidth_, card_->maximumWidth());
    const int width = std::min(wanted, std::max(0, this->width() - 2 * screenMargin));
    card_->setMinimumWidth(std::min(cardMinimumWidth_, width));
    const int height = card_->hasHeightForWidth() ? card_->heightForWidth(width) : card_->sizeHint().height();
    const int shown = std::min(height, std::max(0, this->height() - 2 * screenMargin));
    card_->setGeometry((this->width() - width) / 2, (this->height() - shown) / 2, width, shown);
}

void applyDialogCardShadow(QWidget *card)
{
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(40);
    shadow->setOffset(0, 12);
    shadow->setColor(QColor(0, 0, 0, 70));
    card->setGraphicsEffect(shadow);
}

} // namespace velnora
