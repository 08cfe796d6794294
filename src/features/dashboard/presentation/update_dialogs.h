#pragma once

#include "core/update/update_info.h"
#include "core/update/update_status.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <optional>

class QLabel;

namespace velnora {

class ModalOverlay;
class ProgressLine;
class UpdateController;

inline constexpr QRgb updateAccentBlue = 0xFF0010F7;

// The progress dialog's content: logo, heading, line, bar and footnote, following the update
// controller until the dialog is closed.
class UpdateProgressCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int cardWidth = 410;

    UpdateProgressCard(UpdateController &controller, bool dark, bool rollback, QWidget *parent = nullptr);

    // The progress in whole per cent, halves away from zero.
    static int percentFor(double progress);
    static QString headingFor(UpdateStatus status, bool rollback);
    static QString lineFor(UpdateStatus status, bool rollback, double progress);

    QString heading() const;
    QString line() const;
    ProgressLine *bar() const { return bar_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void reserveLineRoom();

    QPointer<UpdateController> controller_;
    bool rollback_;
    QLabel *heading_ = nullptr;
    QLabel *line_ = nullptr;
    ProgressLine *bar_ = nullptr;
};

// Each opens its dialog over the overlay host of `context` and returns it at once.
ModalOverlay *openUpdatePrompt(QWidget *context, bool dark, const UpdateInfo &release);
ModalOverlay *openRollbackPrompt(QWidget *context, bool dark, const UpdateInfo &release);
ModalOverlay *openUpdateProgress(QWidget *context, UpdateController &controller, bool dark, bool rollback = false);

// The update prompt: true when confirmed, false for "Daha Sonra", none when closed otherwise.
QCoro::Task<std::optional<bool>> showUpdatePrompt(QWidget *context, bool dark, UpdateInfo release);
// The prompt before returning to an older release; answers like the update prompt.
QCoro::Task<std::optional<bool>> showRollbackPrompt(QWidget *context, bool dark, UpdateInfo release);
// The progress dialog; completes when it is closed. The user cannot close it.
QCoro::Task<void> showUpdateProgress(QWidget *context, UpdateController &controller, bool dark,
                                     bool rollback = false);

} // namespace velnora
