/*
 * Builds a modal card that edits a working copy of the order automation settings. Each control's
 * handler sends a partial change to change(), which replaces the copy, and rebuild() then writes
 * the copy back to the controls, so the copy and not the controls holds the truth. The test button
 * tries the unsaved copy out, while save() hands it to the controller and closes the overlay only
 * if that succeeds. showOrderSettingsDialog() needs a controller that is already loaded; it joins
 * card and overlay, awaits the answer and confirms a save with a snack bar.
 */
#include "features/orders/presentation/order_settings_dialog.h"
#include "core/widgets/click_once.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/keyboard_focus.h"
#include "core/widgets/panel_switch.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/snack_bar.h"
#include "features/orders/services/order_automation_controller.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t settingsSymbol = 0xe8b8;     // settings
constexpr char32_t ringingBellSymbol = 0xe7f7;  // notifications_active
constexpr char32_t printerSymbol = 0xe8ad;      // print
constexpr QRgb statusGreen = 0xFF12B886;
constexpr QRgb darkCard = 0xFF1F1F1F;
const QString toastSystemName = u"Masaüstü"_s;

// Sets the alpha outright and doesn't scale what was there: a half transparent colour passed with
// 0.6 comes back at 0.6, not 0.3. The colour is taken by value, so the caller's stays as it is.
QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

// Wrapping makes a label's height depend on its width, which is why SettingsScroll asks its
// content for a height at a given width.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setLabelStyle(*label, font, color);
    return label;
}

// The green dot in front of the status line.
class StatusDot : public QWidget {
public:
    // A bare QWidget has no size hint, so the fixed size is what gives the dot its room in the
    // status row.
    explicit StatusDot(QWidget *parent) : QWidget(parent) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(statusGreen));
        painter.drawEllipse(rect());
    }
};

// The settings between the title and the buttons: as high as they are at the card's width, and
// lower where the window is short, where they scroll (the wheel over a slider or a switch scrolls
// them too). Its controls take the focus, not the pane.
class SettingsScroll : public QScrollArea {
public:
    // contentWidth is the width at which the content's height is measured. It has to match the
    // width the pane really gets, or wrapped texts would be measured with the wrong number of
    // lines.
    SettingsScroll(int contentWidth, QWidget *parent) : QScrollArea(parent), contentWidth_(contentWidth)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override { return {contentWidth_, wantedHeight()}; }
    // Lets the layout shrink the pane to 96 pixels and no further: content 400 high may go down to
    // 96 and scroll, while content only 60 high asks for its full 60.
    QSize minimumSizeHint() const override { return {contentWidth_, std::min(wantedHeight(), leastHeight)}; }

private:
    static constexpr int leastHeight = 96;

    int wantedHeight() const
    {
        const QWidget *content = widget();
        // The layout may ask for a size before setWidget() was called.
        if (!content)
            return 0;
        return content->hasHeightForWidth() ? content->heightForWidth(contentWidth_) : content->sizeHint().height();
    }

    int contentWidth_;
};

// Runs the test; its failure stays unseen in the dialog.
QCoro::Task<void> runQuietly(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

// The working copy is taken once, here. Later changes of the controller's own settings don't flow
// into an open card, and edits on the card don't touch the controller's settings before save().
OrderSettingsCard::OrderSettingsCard(const PanelPalette &palette, OrderAutomationController &controller,
                                     std::function<void()> onOpenPrinterSettings)
    : palette_(palette), controller_(&controller), onOpenPrinterSettings_(std::move(onOpenPrinterSettings)),
      working_(controller.settings())
{
    setObjectName(u"orderSettingsDialog"_s);
    setFixedWidth(cardWidth);
    const bool dark = palette.isDark();
    const QColor text = palette.text();
    const QColor muted = palette.mutedText();
    const QColor border = palette.border();
    const QColor cardColor = dark ? QColor::fromRgba(darkCard) : QColor(Qt::white);
    const QColor filled = dark ? QColor(Qt::white) : palette.text();
    const QColor filledText = dark ? QColor::fromRgba(0xFF141414) : QColor(Qt::white);
    // The first arg() call fills %1 to %9 in one pass, and the second fills %10, the only marker
    // left. Qt reads two digits after the percent sign, so %10 is not taken for %1 followed by a
    // zero. A further colour would be %11 and go into another arg() after these.
    setStyleSheet(
        u"QFrame#orderSettingsDialog { background: %1; border-radius: 16px; }"
        u"QLabel { background: transparent; }"
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"
        u"QFrame#orderSettingsStatus { background: %2; border: 1px solid %3; border-radius: 10px; }"
        u"QFrame[settingBox=\"true\"] { background: transparent; border: 1px solid %3; border-radius: 10px; }"
        u"QPushButton { font-size: 14px; font-weight: 600; border-radius: 8px; padding: 0 16px; min-height: 42px; }"
        u"QPushButton#testOrderNotificationButton { background: transparent; color: %4; border: none;"
        u" min-height: 34px; padding: 0 6px; }"
        u"QPushButton#testOrderNotificationButton:disabled { color: %5; }"
        u"QPushButton#openPrinterSettingsButton { background: transparent; color: %6; border: 1px solid %10; }"
        u"QPushButton#saveOrderSettingsButton { background: %7; color: %8; border: none; }"
        u"QPushButton#saveOrderSettingsButton:disabled { background: %9; color: %5; }"
        u"QSlider::groove:horizontal { height: 4px; background: %3; border-radius: 2px; }"
        u"QSlider::sub-page:horizontal { background: %4; border-radius: 2px; }"
        u"QSlider::handle:horizontal { background: %4; width: 18px; height: 18px; margin: -7px 0; border-radius: 9px; }"_s
            .arg(cssColor(cardColor), cssColor(dark ? palette.surface() : palette.background()), cssColor(border),
                 cssColor(palette.accent()), cssColor(withAlpha(muted, 0.6)), cssColor(text), cssColor(filled),
                 cssColor(filledText), cssColor(border))
            .arg(cssColor(controlEdge(palette))));
    applyDialogCardShadow(this);

    // The settings pane reaches a focus ring's width beyond the title and the buttons, so that a
    // ring around a control at its edge is drawn whole.
    constexpr int ring = KeyboardFocus::ringReach;
    auto *layout = new QVBoxLayout(this);
    // What is taken off here is given back inside the rows and the pane. If the ring were 3, the
    // margin of 21 plus an inner 3 would put the texts 24 pixels from the edge, and the spacing of
    // 9 plus 3 would make 12. The ring must stay below 12, or the spacing is no longer positive.
    layout->setContentsMargins(24 - ring, 22, 24 - ring, 20 - ring);
    layout->setSpacing(12 - ring);

    // Title.
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(ring, 0, ring, 0);
    titleRow->setSpacing(10);
    auto *titleIcon = new QLabel(this);
    titleIcon->setPixmap(IconFont::materialPixmap(settingsSymbol, 24, text));
    titleRow->addWidget(titleIcon);
    QLabel *title = textLabel(u"Sipariş Ayarları"_s, panelFont(19, QFont::DemiBold), text, this);
    title->setObjectName(u"orderSettingsTitle"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    // The settings scroll between the title and the buttons when the window is short.
    const QMargins margins = layout->contentsMargins();
    // The pane's width is the card's without both outer margins, read back from the layout so that
    // it follows any change made to them above.
    auto *scroll = new SettingsScroll(cardWidth - margins.left() - margins.right(), this);
    scroll->setObjectName(u"orderSettingsScroll"_s);
    scroll->setStyleSheet(panelScrollBarStyleSheet(palette));
    auto *body = new QWidget(scroll);
    body->setObjectName(u"orderSettingsBody"_s);
    auto *settings = new QVBoxLayout(body);
    settings->setContentsMargins(ring, ring, ring, ring);
    settings->setSpacing(12);

    // Status card.
    auto *statusBox = new QFrame(body);
    statusBox->setObjectName(u"orderSettingsStatus"_s);
    auto *statusRow = new QHBoxLayout(statusBox);
    statusRow->setContentsMargins(14, 10, 14, 10);
    statusRow->setSpacing(10);
    statusRow->addWidget(new StatusDot(statusBox), 0, Qt::AlignVCenter);
    status_ = textLabel(QString(), panelFont(13, QFont::Normal), text, statusBox);
    status_->setObjectName(u"orderSettingsStatusText"_s);
    statusRow->addWidget(status_, 1);
    settings->addWidget(statusBox);

    // Volume.
    auto *volume = new QWidget(body);
    volume->setObjectName(u"notificationVolumeSetting"_s);
    auto *volumeLayout = new QVBoxLayout(volume);
    volumeLayout->setContentsMargins(0, 4, 0, 0);
    volumeLayout->setSpacing(4);
    auto *volumeHead = new QHBoxLayout;
    volumeHead->addWidget(textLabel(u"Bildirim sesi düzeyi"_s, panelFont(14, QFont::DemiBold), text, volume), 1);
    volumeValue_ = textLabel(QString(), panelFont(14, QFont::DemiBold), text, volume);
    volumeValue_->setObjectName(u"notificationVolumeValue"_s);
    volumeValue_->setWordWrap(false);
    volumeHead->addWidget(volumeValue_, 0, Qt::AlignRight);
    volumeLayout->addLayout(volumeHead);
    volumeLayout->addWidget(textLabel(u"%50 normal seviyedir. %100, tam seviyeli güçlü mutfak alarmıdır."_s,
                                      panelFont(12, QFont::Normal), muted, volume));
    volumeSlider_ = new QSlider(Qt::Horizontal, volume);
    volumeSlider_->setObjectName(u"notificationVolumeSlider"_s);
    volumeSlider_->setAccessibleName(u"Bildirim sesi düzeyi"_s); // its value is read apart
    // The slider counts whole steps; the stored volume is the step divided by volumeDivisions, so
    // it runs from 0 to 1. Arrow keys and page steps both move by one.
    volumeSlider_->setRange(0, volumeDivisions);
    volumeSlider_->setSingleStep(1);
    volumeSlider_->setPageStep(1);
    volumeSlider_->setMinimumHeight(28);
    volumeSlider_->setCursor(Qt::PointingHandCursor);
    volumeLayout->addWidget(volumeSlider_);
    settings->addWidget(volume);

    // Switches.
    settings->addWidget(switchBox(u"orderAlarmSetting"_s, u"VELNORA bildirim sesi"_s,
                                u"Otomatik kabul açıksa bir kez, kapalıysa sipariş kabul edilene kadar çalsın."_s,
                                alarmSwitch_));
    settings->addWidget(switchBox(u"orderToastSetting"_s, toastSystemName + u" bildirimi"_s,
                                u"Her yeni sipariş için “Yeni siparişiniz var” bildirimi gösterilsin."_s,
                                toastSwitch_));
    settings->addWidget(
        switchBox(u"autoAcceptOrderSetting"_s, u"Otomatik sipariş kabul"_s,
                  u"Yeni online ve masa siparişleri geldiğinde platforma otomatik kabul bilgisi gönderilsin."_s,
                  acceptSwitch_));
    settings->addWidget(switchBox(u"autoPrintOrderSetting"_s, u"Otomatik fiş yazdırma"_s,
                                u"Sipariş gelir gelmez türüne uygun fiş seçili yazıcıdan çıksın."_s,
                                printSwitch_));

    testButton_ = new QPushButton(u"Bildirim ve sesleri test et"_s, body);
    testButton_->setObjectName(u"testOrderNotificationButton"_s);
    testButton_->setIcon(IconFont::materialIcon(ringingBellSymbol, palette.accent()));
    settings->addWidget(testButton_, 0, Qt::AlignLeft);
    // Handed over once the body has its layout and its children, as QScrollArea expects.
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // Actions, stretched to the dialog's width.
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(ring, 0, ring, ring);
    actions->setSpacing(10);
    printerButton_ = new QPushButton(u"Yazıcı Ayarlarına Git"_s, this);
    printerButton_->setObjectName(u"openPrinterSettingsButton"_s);
    printerButton_->setIcon(IconFont::materialIcon(printerSymbol, text));
    saveButton_ = new QPushButton(u"Ayarları Kaydet"_s, this);
    saveButton_->setObjectName(u"saveOrderSettingsButton"_s);
    for (QPushButton *button : {testButton_, printerButton_, saveButton_}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
    }
    actions->addWidget(printerButton_, 1);
    actions->addWidget(saveButton_, 1);
    layout->addSpacing(4);
    layout->addLayout(actions);

    // The cast keeps the division from being a whole-number one, which would give 0 for every step
    // below the last.
    connect(volumeSlider_, &QSlider::valueChanged, this,
            [this](int step) { change({.notificationVolume = double(step) / volumeDivisions}); });
    // The switches listen to clicked and not to toggled: setChecked() in rebuild() emits toggled
    // but never clicked, so writing the state back can't start another change.
    connect(alarmSwitch_, &QAbstractButton::clicked, this, [this](bool on) { change({.alarmEnabled = on}); });
    connect(toastSwitch_, &QAbstractButton::clicked, this,
            [this](bool on) { change({.notificationsEnabled = on}); });
    connect(acceptSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        // Printing never stays on without acceptance; turning acceptance on leaves it as it was.
        OrderAutomationSettingsChanges changes{.autoAcceptEnabled = on};
        if (!on)
            changes.autoPrintEnabled = false;
        // Both values go through one change, so the controls are never redrawn with printing on
        // and acceptance off. With both on, switching acceptance off clears both; switching it on
        // again brings back acceptance alone.
        change(changes);
    });
    // By the time clicked arrives the switch has already flipped itself. If acceptance is off,
    // rebuild() sets it back to the working copy's value. This backs up the disabled state that
    // rebuild() gives the switch in that case.
    connect(printSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        if (working_.autoAcceptEnabled())
            change({.autoPrintEnabled = on});
        else
            rebuild();
    });
    ClickOnce::connect(testButton_, this, [this] { return test(); }, "order notification test");
    connect(printerButton_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a caller that passes no callback gets a button
        // without effect. The card doesn't close itself here.
        if (onOpenPrinterSettings_)
            onOpenPrinterSettings_();
    });
    ClickOnce::connect(saveButton_, this, [this] { return save(); }, "order settings save");
    // Gives the controls their first values from the working copy; until now the value labels and
    // the status line are empty.
    rebuild();
}

// Returns the framed row and passes the switch back through `toggle`, a reference to the caller's
// pointer. The box starts as a child of the card and moves to the settings body when the caller
// adds it to that layout.
QWidget *OrderSettingsCard::switchBox(const QString &name, const QString &title, const QString &line,
                                      QAbstractButton *&toggle)
{
    auto *box = new QFrame(this);
    // The style sheet draws the border by this property, so the four boxes share one rule although
    // their object names differ.
    box->setProperty("settingBox", true);
    box->setObjectName(name + u"Box"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(title, panelFont(14, QFont::DemiBold), palette_.text(), box));
    texts->addWidget(textLabel(line, panelFont(12, QFont::Normal), palette_.mutedText(), box));
    row->addLayout(texts, 1);
    toggle = new PanelSwitch(palette_, box);
    toggle->setObjectName(name);
    // The title is a separate label, so the switch gets it as its accessible name as well.
    toggle->setAccessibleName(title);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return box;
}

// Until this is called, a successful save has no overlay to close.
void OrderSettingsCard::attach(ModalOverlay *overlay)
{
    overlay_ = overlay;
}

// Rounds, because a product can fall just short of the whole number: 0.29 * 100 is
// 28.999999999999996 in a double, which plain truncation would show as %28 instead of %29.
QString OrderSettingsCard::volumeText(double volume)
{
    return u"%"_s + QString::number(std::lround(volume * 100));
}

// The path for every edit on the card. It only replaces the working copy and redraws; nothing is
// stored.
void OrderSettingsCard::change(const OrderAutomationSettingsChanges &changes)
{
    working_ = working_.copyWith(changes);
    rebuild();
}

// Brings the controls in line with the working copy and with the controller's present state. It
// can be called at any time, since none of the writes below leads back into change().
void OrderSettingsCard::rebuild()
{
    const OrderAutomationController *controller = controller_.data();
    const std::optional<QString> message = controller ? controller->statusMessage() : std::nullopt;
    status_->setText(message.value_or(idleStatusText));

    const QString volume = volumeText(working_.notificationVolume());
    volumeValue_->setText(volume);
    {
        // Unblocked, setValue() would emit valueChanged and come back here through change(). It
        // would also alter a volume that lies between two steps: with 10 divisions, a stored 0.33
        // puts the slider at 3, and the signal would write back 0.3 though nobody moved it.
        const QSignalBlocker block(volumeSlider_);
        volumeSlider_->setValue(int(std::lround(working_.notificationVolume() * volumeDivisions)));
    }
    // The slider's own value is a step number, so the percentage is offered as tooltip and
    // accessible description.
    volumeSlider_->setToolTip(volume);
    volumeSlider_->setAccessibleDescription(volume);

    alarmSwitch_->setChecked(working_.alarmEnabled());
    toastSwitch_->setChecked(working_.notificationsEnabled());
    acceptSwitch_->setChecked(working_.autoAcceptEnabled());
    printSwitch_->setChecked(working_.autoPrintEnabled());
    printSwitch_->setEnabled(working_.autoAcceptEnabled());
    // With both the notification and the alarm off there would be nothing to test.
    testButton_->setEnabled(working_.notificationsEnabled() || working_.alarmEnabled());
    // Saving needs a controller that still exists, has loaded its settings and isn't already
    // saving.
    BusyControl::setEnabled(saveButton_, controller && controller->isLoaded() && !controller->isSaving());
}

// Tries out the settings as they stand on the card, saved or not. The copy stays in the
// coroutine's frame, so later edits don't reach a running test. Nothing of the card is used after
// the wait, so no QPointer is needed here as it is in save().
QCoro::Task<void> OrderSettingsCard::test()
{
    if (!controller_ || !testButton_->isEnabled())
        co_return;
    const OrderAutomationSettings trial = working_;
    co_await runQuietly(controller_->sendTestNotification(trial));
}

QCoro::Task<void> OrderSettingsCard::save()
{
    if (!controller_ || !controller_->isLoaded() || controller_->isSaving())
        co_return;
    QPointer<OrderSettingsCard> self(this);
    const OrderAutomationSettings chosen = working_;
    // The task is kept and not awaited at once, so that rebuild() can run between its start and
    // its end and read isSaving() from the controller.
    QCoro::Task<bool> saving = controller_->saveSettings(chosen);
    // The save has begun: its button shows it.
    rebuild();
    const bool saved = co_await std::move(saving);
    // The card may have been destroyed during the save; from here on its members can be used only
    // if it still exists.
    if (!self)
        co_return;
    // Only a successful save closes the dialog. Otherwise the final rebuild() brings the save
    // button and the status line up to date, and the user can try again.
    if (saved) {
        if (overlay_)
            overlay_->finish(true);
        co_return;
    }
    // The dialog stays with the working copy as it was.
    rebuild();
}

QCoro::Task<void> showOrderSettingsDialog(PanelPalette palette, QWidget *context,
                                          OrderAutomationController &controller,
                                          std::function<void()> onOpenPrinterSettings)
{
    if (!controller.isLoaded())
        co_return; // the working copy would start from the defaults, not the stored settings
    // The widget that opened the dialog can be gone by the time it is answered, so it is tracked
    // and tested before the message is shown on it.
    QPointer<QWidget> host(context);
    // The controller comes in by reference and is used only up to here, before the coroutine first
    // waits.
    auto *card = new OrderSettingsCard(palette, controller, std::move(onOpenPrinterSettings));
    QPointer<ModalOverlay> overlay = new ModalOverlay(context, card, true);
    card->attach(overlay);
    const ModalOverlay::Answer answer = co_await ModalOverlay::answer(overlay);
    // The answer is optional, and comparing it with true also rules out the empty one. A bare test
    // of `answer` would let an explicit false through and report a save that didn't happen.
    if (answer == true && host)
        SnackBar::showMessage(host, OrderSettingsCard::savedText, SnackBarMode::hideShown,
                              std::chrono::milliseconds(OrderSettingsCard::savedMessageDurationMs));
}

} // namespace velnora
