#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velnora {

class ApiConnectionController;
class AuthController;
class ConnectivityDiagnosticsService;

// The signed-in home until the dashboard takes its place: the user's name and a sign-out button.
// Like the dashboard, it starts the incident recording and then the periodic connection probe
// when it is made, and stops both when it goes (on sign-out).
class SignedInHomePage : public QWidget {
    Q_OBJECT
public:
    SignedInHomePage(AuthController &controller, ApiConnectionController &connectionMonitor,
                     ConnectivityDiagnosticsService &incidentService, QWidget *parent = nullptr);
    ~SignedInHomePage() override;

private:
    void updateFromController();
    QCoro::Task<void> startMonitoring();

    AuthController &controller_;
    QPointer<ApiConnectionController> connectionMonitor_;
    QPointer<ConnectivityDiagnosticsService> incidentService_;
    QLabel *userName_ = nullptr;
    QLabel *userEmail_ = nullptr;
    QPushButton *signOut_ = nullptr;
};

} // namespace velnora
