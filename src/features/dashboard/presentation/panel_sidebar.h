#pragma once

#include "core/update/update_status.h"
#include "features/auth/domain/auth_user.h"
#include "core/theme/panel_palette.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace velnora {

// The self-update facts the sidebar footer shows (the update controller's version and status).
struct SidebarUpdateState {
    std::optional<QString> currentVersion; // text form; none until it has been read
    UpdateStatus status = UpdateStatus::idle;
    double progress = 0; // 0 to 1 while downloading
};

// The dashboard's left column: brand with the collapse button, the grouped menu and a footer
// with the signed-in user, sign-out, the running version and the self-update status. Collapsed
// it shows symbols only (80 wide); in the drawer it is always expanded (245 wide).
class PanelSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int expandedWidth = 245;
    static constexpr int collapsedWidth = 80;
    static constexpr std::chrono::milliseconds widthAnimation{260};
    // A group's arrow turns half a turn as it opens, and its pages grow to their height.
    static constexpr std::chrono::milliseconds arrowTurnDuration{180};
    static constexpr std::chrono::milliseconds groupResizeDuration{220};
    // Collapsed entries show their title as a tooltip after this long under the pointer.
    static constexpr std::chrono::milliseconds tooltipDelay{450};

    struct Inputs {
        AuthUser user{};
        bool isDark = false;
        bool isCollapsed = false;
        bool isInDrawer = false;
        QString selectedSection{};
        std::optional<QString> selectedPage{};
        SidebarUpdateState update{};
    };

    struct Actions {
        std::function<void()> onToggleCollapse; // none in the drawer
        std::function<void()> onLogout;
        std::function<void()> onStartUpdate;
        std::function<void()> onCheckForUpdates; // the visible check behind the error line
        std::function<void(const QString &section, const std::optional<QString> &page)> onNavigate;
    };

    // `animation` is the width animation's length; zero turns every animation of the sidebar off.
    PanelSidebar(Inputs inputs, Actions actions, QWidget *parent = nullptr,
                 std::chrono::milliseconds animation = widthAnimation);

    // A rebuild with new inputs; the set of open groups stays.
    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return inputs_; }
    // The footer's update facts (on every notification of the update controller).
    void setUpdateState(const SidebarUpdateState &update);

    // Collapsed only when asked and not in the drawer.
    bool isCollapsed() const { return inputs_.isCollapsed && !inputs_.isInDrawer; }
    bool isGroupOpen(const QString &title) const { return openGroups_.contains(title); }
    int targetWidth() const { return isCollapsed() ? collapsedWidth : expandedWidth; }

    // How far a group's arrow has turned (0 closed, 1 half a turn) and how far its pages are
    // shown (0 to 1 of their height), animations included.
    qreal arrowTurn(const QString &group) const;
    qreal pagesShown(const QString &group) const;
    // The two animations of a group, once it has been tapped; stopped when they are done.
    QVariantAnimation *arrowAnimation(const QString &group) const;
    QVariantAnimation *pagesAnimation(const QString &group) const;

    // "İndiriliyor: %" with the progress in whole per cent, and the other lines of the footer.
    static QString updateStatusText(const SidebarUpdateState &update);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *buildBrand();
    QScrollArea *buildMenu();
    QWidget *buildFooter();
    void tapEntry(const QString &title, bool isGroup);
    void animateGroup(const QString &title, bool open);
    QWidget *groupPages(const QString &title) const;

    struct GroupMotion {
        QVariantAnimation *arrow = nullptr;
        QVariantAnimation *pages = nullptr;
    };

    Inputs inputs_;
    Actions actions_;
    PanelPalette palette_;
    QSet<QString> openGroups_;
    QHash<QString, GroupMotion> motions_;
    QVBoxLayout *layout_ = nullptr;
    QWidget *content_ = nullptr;
    QVariantAnimation *widthAnimation_ = nullptr;
    std::chrono::milliseconds animationDuration_;
};

} // namespace velnora
