#pragma once

#include <QDialog>
#include <QString>

namespace velnora {

// Why a start ended before the panel's window: the reason, what the user can do about it, and
// the file or folder it concerns.
struct StartFailure {
    QString reason;
    QString advice;
    QString pathLabel;
    QString path;

    // The lock file beside the local database could not be created in `folder`.
    static StartFailure dataFolderNotWritable(const QString &folder);
    // Another panel holds the lock at `lockFile` and did not take this start's wish.
    static StartFailure firstNotAnswering(const QString &lockFile);
};

// The small window a start shows when it cannot go on; it is the only window of that process.
class StartFailureWindow : public QDialog {
    Q_OBJECT
public:
    explicit StartFailureWindow(const StartFailure &failure, QWidget *parent = nullptr);
};

// Shows the window until the user closes it; returns the exit status of such a start (1).
int showStartFailure(const StartFailure &failure);

} // namespace velnora
