#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace velnora {

struct AppServices;
class VelnoraApp;

// The panel's window: runs the composition step and shows the logo with a spinner meanwhile,
// the failure texts with "Tekrar Dene" when it failed, and the root view in its place once it
// succeeded.
class VelnoraBootstrap : public QWidget {
    Q_OBJECT
public:
    using Composer = std::function<QCoro::Task<std::unique_ptr<AppServices>>()>;
    enum class Phase { composing, failed, ready };

    explicit VelnoraBootstrap(Composer composer, QWidget *parent = nullptr);
    ~VelnoraBootstrap() override;

    Phase phase() const { return phase_; }
    VelnoraApp *app() const;

    // Runs the whole composition again (the "Tekrar Dene" button).
    void retry();
    // The end of the run: the window goes at once, a composition still running is dropped when
    // it ends, and the root view is disposed (what must still finish is in the exit work).
    void endRun();

signals:
    void phaseChanged(velnora::VelnoraBootstrap::Phase phase);

private:
    QCoro::Task<void> compose(int run);
    void setPhase(Phase phase);

    Composer composer_;
    Phase phase_ = Phase::composing;
    int run_ = 0;
    bool ended_ = false;
    QStackedLayout *stack_ = nullptr;
    QWidget *composingView_ = nullptr;
    QWidget *failureView_ = nullptr;
    QPointer<VelnoraApp> app_;
};

} // namespace velnora
