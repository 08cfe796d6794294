#pragma once

#include "core/theme/app_theme.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QBoxLayout;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace velnora {

class AuthController;
class Spinner;

// The sign-in page: e-mail and password with validation on submit, "Beni hatırla" with its
// confirmation, the controller's error text and a busy sign-in button. Wide pages (900 and more)
// show the brand panel beside the form. Follows the controller on every change.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideLayoutMinWidth = 900;

    explicit LoginPage(AuthController &controller, QWidget *parent = nullptr);

    bool isWideLayout() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm(QWidget *card);
    void setWideLayout(bool wide);
    void fitCard();
    void updateFromController();
    void togglePasswordVisibility();
    bool validate();
    void showFieldError(QLineEdit *field, QLabel *message, const QString &text);
    void submit();
    void askRememberMe();
    void startLogin();

    AuthController &controller_;
    const AppTheme theme_;
    bool wide_ = true;
    bool passwordHidden_ = true;
    bool focusedOnce_ = false;

    QWidget *brandPanel_ = nullptr;
    QScrollArea *formArea_ = nullptr;
    QBoxLayout *formAreaLayout_ = nullptr;
    QFrame *card_ = nullptr;
    QBoxLayout *cardLayout_ = nullptr;
    QLineEdit *emailField_ = nullptr;
    QLabel *emailError_ = nullptr;
    QLineEdit *passwordField_ = nullptr;
    QLabel *passwordError_ = nullptr;
    QAction *visibilityToggle_ = nullptr;
    QWidget *rememberRow_ = nullptr;
    QCheckBox *rememberMe_ = nullptr;
    QFrame *errorBanner_ = nullptr;
    QLabel *errorText_ = nullptr;
    QPushButton *loginButton_ = nullptr;
    Spinner *buttonSpinner_ = nullptr;
    QPointer<QWidget> rememberDialog_;
};

} // namespace velnora
