#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velnora {

class AccountController;
class Spinner;

// Changes the account's password: the current one, the new one and its confirmation are checked
// here and then sent through the account controller.
class ChangePasswordPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 900;
    static constexpr int minimumLength = 6;
    static constexpr int maximumLength = 72;

    ChangePasswordPage(const PanelPalette &palette, AccountController *controller, QWidget *parent = nullptr);

    void setPanelPalette(const PanelPalette &palette) override;
    void setController(AccountController *controller);

    // The first rule the three inputs break, or none when they may be sent.
    static std::optional<QString> validate(const QString &current, const QString &next, const QString &confirmation);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct PasswordField {
        QWidget *box = nullptr;
        QLabel *label = nullptr;
        QLineEdit *input = nullptr;
        QAction *toggle = nullptr;
        bool hidden = true;
    };

    PasswordField makeField(const QString &label, const QString &hint, const QString &key);
    void setHidden(PasswordField &field, bool hidden);
    void setValidationText(const std::optional<QString> &text);
    void updateSaveButton();
    void applyPalette();
    QCoro::Task<void> save();

    PanelPalette palette_;
    QPointer<AccountController> controller_;
    QWidget *panel_ = nullptr;
    QBoxLayout *fieldsLayout_ = nullptr;
    PasswordField fields_[3];
    QLabel *validation_ = nullptr;
    QPushButton *saveButton_ = nullptr;
    Spinner *saveSpinner_ = nullptr;
};

} // namespace velnora
