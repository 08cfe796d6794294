#include "auth_flow_fixture.h"
#include "app/app_services.h"
#include "app/velnora_app.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "screenshot.h"

#include "core/theme/app_theme.h"
#include "core/widgets/network_image.h"
#include "features/tables/presentation/table_management_page.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"

#include <QAbstractButton>
#include <QLabel>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

QString cardText(QWidget &page, const QString &name, const char *key)
{
    QWidget *card = page.findChild<QWidget *>(u"restaurantTable-"_s + titleCase(name));
    return card ? card->property(key).toString() : u"<none>"_s;
}

// The whole panel signed in against the stand-in server.
struct Panel {
    TestEnvironment env;
    standin::StandinServer server;
    std::unique_ptr<LocalDatabase> database;
    std::unique_ptr<VelnoraApp> app;
    DashboardPage *dashboard = nullptr;

    Panel()
    {
        ConnectionAvailability::instance().reset();
        standin::registerSampleApi(server);
        QVERIFY(server.start() != 0);
        database = std::make_unique<LocalDatabase>(env.root() + u"/velnora_offline.db"_s);
        {
            TokenStorage tokens;
            awaitResult(tokens.deleteToken());
        }
        CompositionSettings settings;
        settings.database = database.get();
        settings.apiBaseUri = QUrl(server.baseUrl());
        settings.internetProbe = []() -> QCoro::Task<bool> { co_return true; };
        settings.apiTiming.firstRetryWait = std::chrono::milliseconds(1);
        settings.apiTiming.laterRetryWait = std::chrono::milliseconds(1);
        auto services = VELNORA_AWAIT(createApplication(settings));
        // The dashboard works on the composition's own tickets repository.
        services->dashboardTickets = services->offlineTicketsRepository.get();
        app = std::make_unique<VelnoraApp>(std::move(services));
        app->resize(1300, 860);
        app->show();
        QTRY_COMPARE(app->screen(), VelnoraApp::Screen::signIn);
        VELNORA_AWAIT(app->authController().login(AuthFlow::ayse().email, AuthFlow::ayse().password, false));
        QTRY_COMPARE(app->screen(), VelnoraApp::Screen::signedIn);
        dashboard = qobject_cast<DashboardPage *>(app->currentPage());
        QVERIFY(dashboard);
    }
    ~Panel()
    {
        if (app) {
            awaitResult(app->authController().logout());
            QTRY_COMPARE(app->screen(), VelnoraApp::Screen::signIn);
        }
        app.reset();
        ConnectionAvailability::instance().reset();
    }

    TicketPage *ticket() const { return qobject_cast<TicketPage *>(dashboard->currentPage()); }
    // The ticket screen once its ticket is loaded and no change runs.
    bool ticketReady() const
    {
        TicketPage *page = ticket();
        return page && page->controller() && page->controller()->status() == TicketLoadStatus::loaded
               && !page->controller()->isBusy();
    }
    QAbstractButton *lineButton(int index, const QString &name) const
    {
        const TicketItem &line = ticket()->controller()->snapshot()->items.at(index);
        QWidget *view = ticket()->findChild<QWidget *>(u"ticketItem-"_s + QString::number(line.id));
        return view ? view->findChild<QAbstractButton *>(name) : nullptr;
    }
    QList<qint64> quantities() const
    {
        QList<qint64> list;
        for (const TicketItem &line : ticket()->controller()->snapshot()->items)
            list << line.quantity;
        return list;
    }
};

} // namespace

class TestTicketFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void aTableFromFirstProductToClosing()
    {
        Panel panel;
        QTRY_VERIFY(qobject_cast<TableManagementPage *>(panel.dashboard->currentPage()));
        QTRY_COMPARE(cardText(*panel.dashboard->currentPage(), u"İÇ-3"_s, "stateText"), u"Boş masa"_s);
        QWidget *card = panel.dashboard->currentPage()->findChild<QWidget *>(u"restaurantTable-"_s + titleCase(u"İÇ-3"_s));
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QTRY_VERIFY(panel.ticketReady());
        TicketPage *page = panel.ticket();
        QCOMPARE(page->findChild<QLabel *>(u"ticketTitle"_s)->text(), u"İÇ-3 Adisyonu"_s);
        QVERIFY(page->controller()->snapshot()->items.isEmpty());

        // Two products, one of them with a variant: its first one.
        for (const QString &key : {u"productCard-101"_s, u"productCard-104"_s}) {
            QWidget *tile = page->findChild<QWidget *>(key);
            QVERIFY2(tile, qPrintable(key));
            QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(30, 30));
            QTRY_VERIFY(panel.ticketReady());
        }
        const TicketSnapshot added = *page->controller()->snapshot();
        QCOMPARE(added.items.size(), 2);
        QCOMPARE(added.items.at(0).productName, u"Mercimek Çorbası"_s);
        QVERIFY(added.items.at(1).variantId.has_value());
        QCOMPARE(added.order->personCount, qint64(2)); // the table's two seats
        QTRY_COMPARE(page->findChild<QWidget *>(u"productCard-101"_s)->findChild<NetworkImage *>()->state(),
                     NetworkImage::State::loaded);

        // The table list was reloaded after each change: the table is taken now.
        auto occupied = [&] {
            for (const RestaurantTable &table : panel.dashboard->state().tablesController()->tables()) {
                if (table.id == 3)
                    return table.occupied;
            }
            return false;
        };
        QTRY_VERIFY(occupied());

        // +, then −, then both undone and done again.
        panel.lineButton(0, u"increaseQuantityButton"_s)->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        panel.lineButton(1, u"increaseQuantityButton"_s)->click();
        QTRY_VERIFY(panel.ticketReady());
        panel.lineButton(1, u"decreaseQuantityButton"_s)->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        QVERIFY(!saveScreenshot(*panel.app, 1300, u"ticket_flow_standin_1300_light"_s).isEmpty());

        auto *undo = page->findChild<QAbstractButton *>(u"undoTicketButton"_s);
        auto *redo = page->findChild<QAbstractButton *>(u"redoTicketButton"_s);
        undo->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 2}));
        undo->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        redo->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 2}));
        redo->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        QVERIFY(!redo->isEnabled());

        const double remaining = page->controller()->snapshot()->order->remaining;
        QVERIFY(remaining > 0);
        // The payment dialog is not part of this screen: the whole amount in cash, then closing.
        QVERIFY(VELNORA_AWAIT(page->controller()->payAmount(u"cash"_s, remaining)));
        QTRY_VERIFY(page->findChild<QAbstractButton *>(u"closeTicketButton"_s)
                    && page->findChild<QAbstractButton *>(u"closeTicketButton"_s)->isEnabled());
        page->findChild<QAbstractButton *>(u"closeTicketButton"_s)->click();
        QTRY_VERIFY(qobject_cast<TableManagementPage *>(panel.dashboard->currentPage()));
        QTRY_COMPARE(cardText(*panel.dashboard->currentPage(), u"İÇ-3"_s, "stateText"), u"Boş masa"_s);
    }
};

QTEST_MAIN(TestTicketFlow)
#include "tst_ticket_flow.moc"
