#pragma once

#include "features/auth/domain/auth_user.h"
#include "core/theme/panel_palette.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace velnora {

class ElidedLabel;
class Spinner;

// The band at the top of the dashboard's content column: the location's title and description,
// the drawer button (narrow windows), refresh, a page search field, the theme switch and the
// profile menu with the account pages and sign-out. Holds only its own small view state.
class PanelHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds profileCloseDelay{260};
    // The title and the search field replace each other with a cross-fade of this length.
    static constexpr std::chrono::milliseconds titleFadeDuration{220};

    struct Actions {
        std::function<void()> onOpenMenu;
        std::function<QCoro::Task<void>()> onRefresh;
        std::function<void()> onToggleTheme;
        std::function<void()> onOpenAccountInfo;
        std::function<void()> onOpenUpdateNotes;
        std::function<void()> onOpenConnectivityLogs;
        std::function<void()> onOpenChangePassword;
        std::function<void()> onLogout;
    };

    // What the dashboard gives on every rebuild.
    struct Inputs {
        QString title;
        QString description;
        AuthUser user;
        bool isDark = false;
        bool showMenuButton = false;
        bool isCompact = false;
    };

    explicit PanelHeader(Inputs inputs, Actions actions, QWidget *parent = nullptr,
                         std::chrono::milliseconds closeDelay = profileCloseDelay);
    ~PanelHeader() override;

    // A rebuild with new inputs; the search and profile menu state stay.
    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return inputs_; }

    bool isProfileMenuOpen() const;
    bool isSearchOpen() const { return isSearchOpen_; }
    bool isRefreshing() const { return isRefreshing_; }
    // The menu while it is open (a child of the header's window), else none.
    QWidget *profileMenu() const;
    // The cross-fade between the title and the search field (running only while they swap).
    QVariantAnimation *titleFade() const { return titleFade_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void rebuild();
    void showTitleForm(int index);
    void endTitleFade();
    void openProfile();
    void scheduleProfileClose();
    void openMenu();
    void closeMenu();
    // Escape: the menu or the search field closes, and the focus goes back to what opened it.
    void closeProfileByKey();
    // The menu's rows, top to bottom, and the focus on one of them (counted round the ends).
    QList<QAbstractButton *> menuRows() const;
    void focusMenuRow(int index, Qt::FocusReason reason);
    void closeSearchByKey();
    void placeMenu();
    QWidget *buildMenu();
    void runFromMenu(const std::function<void()> &action);
    QCoro::Task<void> refresh();

    Inputs inputs_;
    Actions actions_;
    PanelPalette palette_;
    std::chrono::milliseconds closeDelay_;

    // view state
    bool isSearchOpen_ = false;
    bool isRefreshing_ = false;
    QTimer profileCloseTimer_;
    QPointer<QWidget> menu_;

    QHBoxLayout *row_ = nullptr;
    QToolButton *menuButton_ = nullptr;
    QWidget *menuGap_ = nullptr;
    QStackedWidget *titleArea_ = nullptr;
    QVariantAnimation *titleFade_ = nullptr;
    QPointer<QWidget> fadingOut_;
    QWidget *titlePage_ = nullptr;
    ElidedLabel *title_ = nullptr;
    QWidget *descriptionRow_ = nullptr;
    QLabel *descriptionIcon_ = nullptr;
    ElidedLabel *description_ = nullptr;
    QLineEdit *searchField_ = nullptr;
    QWidget *titleGap_ = nullptr;
    QToolButton *refreshButton_ = nullptr;
    Spinner *refreshSpinner_ = nullptr;
    QWidget *searchGap_ = nullptr;
    QToolButton *searchButton_ = nullptr;
    QToolButton *themeButton_ = nullptr;
    QToolButton *avatarButton_ = nullptr;
};

} // namespace velnora
