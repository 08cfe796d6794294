#pragma once

// An order alarm ringing on a signed-in stand-in dashboard.

#include "features/dashboard/presentation/dashboard_page.h"
#include "features/orders/services/order_automation_controller.h"
#include "standin_orders.h"
#include "standin_server.h"

#include "await_result.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace velnora::test {

// A new waiting order through the stand-in's control path, and its alarm ringing on `dashboard`
// (a failed check ends the test function).
inline void ringAnAlarm(QNetworkAccessManager &network, const standin::StandinServer &server, DashboardPage &dashboard)
{
    QNetworkRequest request(QUrl(server.origin() + standin::StandinOrders::newOrderControlPath()));
    QNetworkReply *reply = network.post(request, QByteArray());
    QTRY_VERIFY(reply->isFinished());
    reply->deleteLater();
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    OrderAutomationController *automation = dashboard.state().orderAutomationController();
    QVERIFY(automation);
    QTRY_VERIFY_WITH_TIMEOUT((awaitResult(automation->checkNow()), automation->canSilenceAlarm()), 15000);
}

} // namespace velnora::test
