#pragma once

#include "core/update/update_history_service.h"
#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace velnora {

class UpdateController;

// The published releases with their notes, newest first, and a way back to up to three older
// installable ones. Loads the history once on creation; "Tekrar Dene" loads it again. The list
// follows the update controller: rollbacks appear once the running version is known and are
// disabled while an installation is busy.
class UpdateNotesPage : public PanelPage {
    Q_OBJECT
public:
    using RollbackAction = std::function<void(const UpdateReleaseNotes &)>;

    // The accent of the newest card and its pill; it does not change with the theme.
    static constexpr QRgb accentColor = 0xFF0010F7;

    UpdateNotesPage(const PanelPalette &palette, UpdateHistoryService &history, UpdateController &controller,
                    RollbackAction onRollback, QWidget *parent = nullptr);
    ~UpdateNotesPage() override;

    void setPanelPalette(const PanelPalette &palette) override;

    bool isLoading() const { return loading_; }
    const std::optional<QString> &errorText() const { return errorText_; }
    const QList<UpdateReleaseNotes> &releases() const { return releases_; }

    // "dd.MM.yyyy" of the publication time in local time; empty for none.
    static QString publicationDate(const std::optional<QDateTime> &publishedAt);

private:
    // What the cards were last built from; the same inputs keep the cards (and the scroll position).
    struct ListInputs {
        quint64 releasesGeneration = 0;
        QStringList candidates;
        bool busy = false;
        bool dark = false;
        bool operator==(const ListInputs &) const = default;
    };

    QCoro::Task<void> load();
    void render();
    void rebuildList();
    void applyPalette();
    QWidget *releaseCard(const UpdateReleaseNotes &release, bool newest, bool offersRollback, bool busy);

    PanelPalette palette_;
    UpdateHistoryService &history_;
    QPointer<UpdateController> controller_;
    RollbackAction onRollback_;

    QList<UpdateReleaseNotes> releases_;
    quint64 releasesGeneration_ = 0;
    bool loading_ = true;
    std::optional<QString> errorText_;
    std::optional<ListInputs> built_;

    QStackedLayout *stack_ = nullptr;
    QWidget *loadingView_ = nullptr;
    QWidget *errorView_ = nullptr;
    QLabel *errorIcon_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QPushButton *retryButton_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *list_ = nullptr;
};

} // namespace velnora
