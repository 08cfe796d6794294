/*
 * Collects three password inputs, checks them locally and hands them to the controller, whose
 * change signal switches the save button between its caption and a spinner. save() is a coroutine
 * that waits for the server, so it keeps guarded pointers to the page and the controller across
 * that wait. applyPalette() does more than colouring: it also gives the visibility toggles their
 * icons and, on its first run, their click handlers, so it has to run after the fields are built.
 */
#include "features/account/presentation/change_password_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/widgets/click_once.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "features/account/presentation/account_controller.h"
#include "core/theme/panel_style.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velnora {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr QRgb validationRed = 0xFFD92D20;
constexpr QRgb focusBlue = 0xFF0010F7;

} // namespace

ChangePasswordPage::ChangePasswordPage(const PanelPalette &palette, AccountController *controller, QWidget *parent)
    : PanelPage(parent), palette_(palette)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 0, 32, 24);

    panel_ = new QWidget;
    panel_->setObjectName(u"changePasswordPage"_s);
    panel_->setAttribute(Qt::WA_StyledBackground, true);
    auto *panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(24, 24, 24, 24);
    panelLayout->setSpacing(16);

    fieldsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight);
    fieldsLayout_->setSpacing(16);
    // save() reads the inputs by these positions: current, new, confirmation.
    fields_[0] = makeField(u"Mevcut Şifre"_s, u"Mevcut şifre..."_s, u"currentPasswordField"_s);
    fields_[1] = makeField(u"Yeni Şifre"_s, u"Yeni şifre..."_s, u"newPasswordField"_s);
    fields_[2] = makeField(u"Yeni Şifre (Tekrar)"_s, u"Yeni şifre (tekrar)..."_s, u"confirmPasswordField"_s);
    // Equal stretch gives the three boxes the same share of the row.
    for (PasswordField &field : fields_)
        fieldsLayout_->addWidget(field.box, 1);
    panelLayout->addLayout(fieldsLayout_);

    validation_ = new QLabel;
    validation_->setObjectName(u"passwordValidationError"_s);
    validation_->setWordWrap(true);
    validation_->hide();
    panelLayout->addWidget(validation_);

    saveButton_ = new QPushButton(u"Kaydet"_s);
    saveButton_->setObjectName(u"savePasswordButton"_s);
    saveButton_->setMinimumSize(120, 44);
    saveButton_->setCursor(Qt::PointingHandCursor);
    // The spinner lives in a layout on the button itself, so it sits centred where the caption was
    // once updateSaveButton() has emptied the text.
    auto *spinnerLayout = new QHBoxLayout(saveButton_);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    saveSpinner_ = new Spinner(18, 2, Qt::white);
    saveSpinner_->hide();
    spinnerLayout->addWidget(saveSpinner_, 0, Qt::AlignCenter);
    ClickOnce::connect(saveButton_, this, [this] { return save(); }, "password change");
    panelLayout->addWidget(saveButton_, 0, Qt::AlignRight);

    outer->addWidget(panel_);
    outer->addStretch();

    // Both calls use widgets created above: the first styles the fields and wires their toggles,
    // the second updates the save button and its spinner.
    applyPalette();
    setController(controller);
}

ChangePasswordPage::PasswordField ChangePasswordPage::makeField(const QString &label, const QString &hint,
                                                                const QString &key)
{
    // Returned by value, which copies only pointers and the hidden flag. The box gets its parent
    // later, when the constructor puts it in the row.
    PasswordField field;
    field.box = new QWidget;
    auto *layout = new QVBoxLayout(field.box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    field.label = new QLabel(label);
    field.input = new QLineEdit;
    field.input->setObjectName(key);
    field.input->setPlaceholderText(hint);
    field.input->setMinimumHeight(44);
    field.input->setEchoMode(QLineEdit::Password);
    // Created with an empty icon and no handler; applyPalette() supplies both.
    field.toggle = field.input->addAction(QIcon(), QLineEdit::TrailingPosition);
    field.toggle->setObjectName(key + u"Visibility"_s);
    field.label->setBuddy(field.input); // names the field for assistive technology
    layout->addWidget(field.label);
    layout->addWidget(field.input);
    return field;
}

void ChangePasswordPage::setHidden(PasswordField &field, bool hidden)
{
    // Also called with an unchanged value by applyPalette(), to redraw the icon in the new colour
    // without losing the state the user chose.
    field.hidden = hidden;
    field.input->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    // The tooltip names what the next click will do, while the icon shows the present state: a
    // hidden password has the crossed-out symbol and the text for showing it.
    field.toggle->setToolTip(hidden ? u"Şifreyi göster"_s : u"Şifreyi gizle"_s);
    field.toggle->setText(field.toggle->toolTip());
    field.toggle->setIcon(IconFont::materialIcon(hidden ? MaterialSymbol::visibilityOff : MaterialSymbol::visibility,
                                                 palette_.mutedText()));
}

void ChangePasswordPage::setController(AccountController *controller)
{
    // There is no shortcut for an unchanged controller. Disconnecting first leaves a single
    // connection even then.
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_)
        connect(controller_, &AccountController::changed, this, &ChangePasswordPage::updateSaveButton);
    // Takes over the new controller's state at once, in case it is already saving or is null.
    updateSaveButton();
}

void ChangePasswordPage::setPanelPalette(const PanelPalette &palette)
{
    palette_ = palette;
    applyPalette();
}

std::optional<QString> ChangePasswordPage::validate(const QString &current, const QString &next,
                                                    const QString &confirmation)
{
    // The order decides which message appears: "abc" against "abd" is reported as a mismatch,
    // although both are also too short.
    if (current.isEmpty() || next.isEmpty() || confirmation.isEmpty())
        return u"Lütfen tüm şifre alanlarını doldurun."_s;
    if (next != confirmation)
        return u"Yeni şifreler birbiriyle eşleşmiyor."_s;
    // Both limits are inclusive: 6 and 72 pass, 5 and 73 do not. size() counts UTF-16 units, so a
    // character outside the basic plane, such as most emoji, counts as two. The current password
    // is checked only for being empty.
    if (next.size() < minimumLength || next.size() > maximumLength)
        return u"Yeni şifre 6 ile 72 karakter arasında olmalıdır."_s;
    return std::nullopt;
}

QCoro::Task<void> ChangePasswordPage::save()
{
    // Removes the message of an earlier attempt, which would otherwise stay up while this one
    // runs.
    setValidationText(std::nullopt);
    const QString current = fields_[0].input->text();
    const QString next = fields_[1].input->text();
    const QString confirmation = fields_[2].input->text();
    if (const std::optional<QString> problem = validate(current, next, confirmation)) {
        setValidationText(problem);
        co_return;
    }
    // A copy of its own, so that the outcome is read from the controller that ran the change even
    // if setController() swaps the member during the wait.
    QPointer<AccountController> controller = controller_;
    if (!controller)
        co_return;

    // The page may be destroyed before the answer arrives, so after the wait no member is touched
    // until this guard has been checked.
    QPointer<ChangePasswordPage> self(this);
    const bool ok = co_await controller->changePassword(current, next, confirmation);
    if (!self)
        co_return;
    // The controller clears its saving flag before it returns a failure of its own. If the flag is
    // still set here, the refusal came from a change already under way, and that change will
    // report its own result.
    if (!ok) {
        // A change refused because another one is running leaves the page as it is.
        if (controller && !controller->isSaving())
            setValidationText(controller->errorMessage().value_or(u"Şifre güncellenemedi."_s));
        co_return;
    }
    // Cleared only after success, so a failed attempt can be corrected without typing everything
    // again.
    for (PasswordField &field : fields_)
        field.input->clear();
    SnackBar::showMessage(this, u"Şifreniz başarıyla güncellendi."_s, SnackBarMode::hideShown, 4s);
}

void ChangePasswordPage::setValidationText(const std::optional<QString> &text)
{
    validation_->setText(text.value_or(QString()));
    // Hidden when there is no text, so the empty label takes no room between the fields and the
    // button.
    validation_->setVisible(text.has_value());
}

void ChangePasswordPage::updateSaveButton()
{
    // No controller counts as not saving. This also runs for changes that concern only the
    // profile, and then just sets the same state again.
    const bool saving = controller_ && controller_->isSaving();
    BusyControl::setEnabled(saveButton_, !saving);
    saveButton_->setText(saving ? QString() : u"Kaydet"_s);
    saveSpinner_->setVisible(saving);
}

void ChangePasswordPage::applyPalette()
{
    const PanelPalette &p = palette_;
    // The placeholders are filled in order: surface, text, border, focus colour, and for %5 the
    // complete border value of the dark button.
    setStyleSheet(panelCardStyleSheet(u"changePasswordPage"_s, p, 10) +
                  u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 7px;"
                  u" padding: 0 10px; font-size: 14px; lineedit-password-character: 8226; }"
                  u"QLineEdit:focus { border: 1.4px solid %4; }"
                  u"#savePasswordButton { background: #111314; color: white; border: %5; border-radius: 7px;"
                  u" padding: 0 24px; font-size: 14px; font-weight: 600; }"
                  u"#savePasswordButton:hover { background: #2D3436; }"
                  u"#savePasswordButton:disabled { background: #4B5254; }"_s.arg(
                      cssColor(p.surface()), cssColor(p.text()), cssColor(p.border()), cssColor(QColor(focusBlue)),
                      darkFillBorder(p)));
    for (PasswordField &field : fields_) {
        setLabelStyle(*field.label, panelFont(13, QFont::Medium), p.text());
        // The style sheet above sets only the colour of typed text, so the hint colour goes
        // through the palette. Starting from the input's present palette keeps its other roles.
        QPalette inputPalette = field.input->palette();
        inputPalette.setColor(QPalette::PlaceholderText, p.hint());
        field.input->setPalette(inputPalette);
        setHidden(field, field.hidden);
        // This method runs again on each palette change, so the property marks toggles that are
        // already connected. With a second connection, one click would flip the field twice and
        // appear to do nothing.
        if (field.toggle->property("wired").isNull()) {
            field.toggle->setProperty("wired", true);
            // The reference is to an element of the member array fields_, not to a loop copy, so
            // it stays valid for as long as the page exists.
            connect(field.toggle, &QAction::triggered, this, [this, &field] { setHidden(field, !field.hidden); });
        }
    }
    setLabelStyle(*validation_, panelFont(12.5, QFont::Normal), QColor(validationRed));
}

void ChangePasswordPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Takes off 32 twice and 24 twice. A page 1012 wide leaves 900 and puts the fields side by
    // side; at 1011 they are stacked.
    const int available = width() - 64 - 48; // page margins and the panel's inner space
    fieldsLayout_->setDirection(available >= sideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

} // namespace velnora
