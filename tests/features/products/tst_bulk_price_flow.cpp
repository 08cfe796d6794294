#include "standin_panel.h"
#include "core/widgets/data_table.h"
#include "features/dashboard/domain/dashboard_routes.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/products/presentation/bulk_price_page.h"
#include "features/products/presentation/bulk_prices_controller.h"
#include "standin_catalog.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "dashboard_loads.h"
#include "screenshot.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;
namespace T = velnora::DashboardTitles;

// The bulk price page of the signed-in dashboard over the in-process stand-in.
class TestBulkPriceFlow : public QObject {
    Q_OBJECT
private:
    StandinPanelFixture panel_;

    DashboardPage *dashboard() const { return panel_.dashboard(); }
    BulkPricesController *controller() const { return dashboard()->state().bulkPricesController(); }
    QString message() const { return shownMessage(dashboard()); }
    QList<QJsonObject> sent(const QByteArray &method, const QString &path) const
    {
        return panel_.sentBodies(method, path);
    }
    BulkPricePage *open()
    {
        // Entering the page reloads its grid (forced), and that reload refills the drafts: typing
        // waits until it has ended. The start-up load ends first, so that its end is not taken
        // for the reload's.
        [&] { QTRY_VERIFY(dashboardLoadsEnded(*dashboard())); }();
        bool reloading = false;
        QMetaObject::Connection watch = connect(controller(), &ChangeNotifier::changed, this, [this, &reloading] {
            if (controller()->status() == CatalogLoadStatus::loading)
                reloading = true;
        });
        dashboard()->state().handleNavigation(T::products, T::bulkPrices);
        BulkPricePage *page = nullptr;
        [&] { QTRY_VERIFY((page = qobject_cast<BulkPricePage *>(dashboard()->currentPage()))); }();
        if (page) {
            [&] {
                QTRY_VERIFY(reloading);
                QTRY_COMPARE(controller()->status(), CatalogLoadStatus::loaded);
                QTRY_VERIFY(page->table()->rowCount() > 0);
                // A load still running would refill the drafts under the typing.
                QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
            }();
        }
        disconnect(watch);
        return page;
    }
    // The first pair of each of the first `count` products that have variants, in the grid's order.
    QStringList firstPairs(int count) const
    {
        QStringList keys;
        for (const BulkPriceProduct &product : controller()->products()) {
            for (const BulkPriceVariant &variant : controller()->variants()) {
                if (variant.categoryId == product.categoryId) {
                    keys << BulkPricePage::draftKey(product.id, variant.id);
                    break;
                }
            }
            if (keys.size() == count)
                break;
        }
        return keys;
    }
    static void type(BulkPricePage &page, const QString &key, const QString &text)
    {
        BulkPriceField *field = page.revealPriceField(key);
        QVERIFY(field);
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // The body the page must send: every pair in the grid's order, with `changed` over the stored prices.
    QJsonArray expectedPrices(const QHash<QString, double> &changed) const
    {
        QJsonArray prices;
        for (const BulkPriceProduct &product : controller()->products()) {
            for (const BulkPriceVariant &variant : controller()->variants()) {
                if (variant.categoryId != product.categoryId)
                    continue;
                const QString key = BulkPricePage::draftKey(product.id, variant.id);
                prices.append(QJsonObject{{u"product_id"_s, product.id},
                                          {u"variant_id"_s, variant.id},
                                          {u"price"_s, changed.value(key, product.prices.value(variant.id, 0.0))}});
            }
        }
        return prices;
    }

private slots:
    void init()
    {
        panel_.startServer();
        panel_.signIn();
    }

    void cleanup() { panel_.reset(); }

    void changedPricesAreStoredAndShownAgain()
    {
        BulkPricePage *page = open();
        QVERIFY(page);
        const QStringList keys = firstPairs(2);
        QCOMPARE(keys.size(), 2);
        type(*page, keys.at(0), u"123,5"_s);
        type(*page, keys.at(1), u"88"_s);

        // A theme switch recolours the page in place: the typed prices stay.
        QTest::mouseClick(dashboard()->findChild<QToolButton *>(u"themeToggleButton"_s), Qt::LeftButton);
        QVERIFY(dashboard()->isDarkMode());
        QCOMPARE(dashboard()->currentPage(), page);
        QCOMPARE(page->drafts().value(keys.at(0)), 123.5);
        QCOMPARE(page->revealPriceField(keys.at(1))->text(), u"88"_s);
        QVERIFY(!saveScreenshot(*panel_.app, 1300, u"bulk_price_flow_dark_1300"_s).isEmpty());
        QTest::mouseClick(dashboard()->findChild<QToolButton *>(u"themeToggleButton"_s), Qt::LeftButton);

        const QJsonArray expected = expectedPrices({{keys.at(0), 123.5}, {keys.at(1), 88.0}});
        panel_.server->clearLog();
        QTest::mouseClick(page->findChild<QPushButton *>(u"saveBulkPricesButton"_s), Qt::LeftButton);
        QTRY_COMPARE(message(), u"Fiyatlar API sunucusuna başarıyla kaydedildi."_s);
        QCOMPARE(sent("PUT", u"bulk-prices"_s), (QList<QJsonObject>{{{u"prices"_s, expected}}}));
        // The answer's grid is in place: no separate load.
        QVERIFY(sent("GET", u"bulk-prices"_s).isEmpty());
        QVERIFY(!saveScreenshot(*panel_.app, 1300, u"bulk_price_flow_1300"_s).isEmpty());

        // Away by "Ürünlere Dön" and back: the stored prices show.
        QTest::mouseClick(page->findChild<QPushButton *>(u"backToProductsButton"_s), Qt::LeftButton);
        QTRY_COMPARE(dashboard()->state().route(), DashboardRoute::products);
        page = open();
        QVERIFY(page);
        QTRY_COMPARE(page->revealPriceField(keys.at(0))->text(), u"123.50"_s);
        QCOMPARE(page->revealPriceField(keys.at(1))->text(), u"88.00"_s);
        const auto &stored = standin::StandinCatalog::of(*panel_.server).business(standin::sampleAccounts().at(0).customerId).prices;
        QCOMPARE(stored.value({keys.at(0).section(u':', 0, 0).toLongLong(), keys.at(0).section(u':', 1).toLongLong()}),
                 123.5);
    }

    void unreadableSaveAnswerCountsAsSaved()
    {
        BulkPricePage *page = open();
        QVERIFY(page);
        standin::StandinCatalog::of(*panel_.server).answerWithoutRecords = true;
        const QString key = firstPairs(1).first();
        type(*page, key, u"77"_s);
        panel_.server->clearLog();
        QTest::mouseClick(page->findChild<QPushButton *>(u"saveBulkPricesButton"_s), Qt::LeftButton);
        QTRY_COMPARE(message(), u"Fiyatlar API sunucusuna başarıyla kaydedildi."_s);
        // The grid is loaded anew and the field shows the stored price.
        QCOMPARE(sent("GET", u"bulk-prices"_s).size(), 1);
        QTRY_COMPARE(page->revealPriceField(key)->text(), u"77.00"_s);
    }
};

VELNORA_TEST_MAIN(TestBulkPriceFlow)
#include "tst_bulk_price_flow.moc"
