#pragma once

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace velnora {

class AuthController;
struct AppServices;

// The root view: holds the services of the composition step, owns the one AuthController and
// shows the start-up view, the sign-in page or the signed-in home by the session status.
class VelnoraApp : public QWidget {
    Q_OBJECT
public:
    enum class Screen { startup, signIn, signedIn };

    explicit VelnoraApp(std::unique_ptr<AppServices> services, QWidget *parent = nullptr);
    ~VelnoraApp() override;

    AppServices &services() { return *services_; }
    AuthController &authController() { return *authController_; }
    Screen screen() const { return screen_; }
    QWidget *currentPage() const { return page_; }

signals:
    // The shown page was replaced.
    void screenChanged(velnora::VelnoraApp::Screen screen);

private:
    void handleAuthState();
    void rebuildHome();
    QWidget *createPage(Screen screen);

    std::unique_ptr<AppServices> services_;
    AuthController *authController_ = nullptr;
    QVBoxLayout *layout_ = nullptr;
    QWidget *page_ = nullptr;
    Screen screen_ = Screen::startup;
};

} // namespace velnora
