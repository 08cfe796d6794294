#pragma once

#include "features/auth/domain/auth_user.h"
#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace velnora {

class AccountController;

// The signed-in account's profile: name, e-mail, last sign-in, phone, user name and country.
// Loads the profile (without force) once it has been shown; reads only.
class AccountInfoPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr int wideLayoutWidth = 760;

    AccountInfoPage(const PanelPalette &palette, AuthUser user, AccountController *controller,
                    QWidget *parent = nullptr);

    void setPanelPalette(const PanelPalette &palette) override;
    void setUser(const AuthUser &user);
    // Moves the listener to another controller and loads its profile.
    void setController(AccountController *controller);

    // "dd.MM.yyyy HH:mm" of the time as it is (the year unpadded); "—" for none.
    static QString formatLoginTime(const std::optional<QDateTime> &time);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void applyPalette();
    void updateLayoutForWidth();
    void loadWhenShown();

    PanelPalette palette_;
    AuthUser user_;
    QPointer<AccountController> controller_;

    QStackedLayout *stack_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    QLabel *errorText_ = nullptr;
    QPushButton *retryButton_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *panel_ = nullptr;
    QBoxLayout *panelLayout_ = nullptr;
    QWidget *avatarFrame_ = nullptr;
    QLabel *avatar_ = nullptr;
    QLabel *displayName_ = nullptr;
    QList<QLabel *> itemLabels_;
    QList<QLabel *> itemValues_;
    bool wide_ = true;
};

} // namespace velnora
