/*
 * Checks how the application's addresses hang together: the health address is the API base plus
 * /health with exactly one slash between them, and the health and update addresses lie on the same
 * server as the API.
 */
#include "core/config/app_config.h"
#include "test_main.h"

#include <QtTest>

using namespace velnora;

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void derivesHealthAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("health");
        QTest::newRow("no trailing slash") << "https://api.example.test/velnora/v1" << "https://api.example.test/velnora/v1/health";
        QTest::newRow("trailing slash") << "https://api.example.test/velnora/v1/" << "https://api.example.test/velnora/v1/health";
        QTest::newRow("port kept") << "http://127.0.0.1:8080/velnora/v1" << "http://127.0.0.1:8080/velnora/v1/health";
    }
    void derivesHealthAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, health);
        QCOMPARE(AppConfig::healthUriFor(QUrl(base)).toString(), health);
    }

    void sharesTheApiHost()
    {
        const QUrl base = AppConfig::apiBaseUri();
        QVERIFY(!base.path().endsWith(u'/'));
        QVERIFY(base.path().endsWith(u"/velnora/v1"));
        // Compares scheme, host and port rather than a common prefix, because the update files lie
        // outside /velnora/v1.
        for (const QUrl &uri : {AppConfig::apiHealthUri(), AppConfig::updateManifestUri(), AppConfig::updateHistoryUri()}) {
            QCOMPARE(uri.scheme(), base.scheme());
            QCOMPARE(uri.host(), base.host());
            // QUrl::port() gives -1 when an address names no port, so addresses that leave it out
            // compare equal, while an explicit port on one side alone would fail.
            QCOMPARE(uri.port(), base.port());
        }
        QCOMPARE(AppConfig::updateManifestUri().path(), u"/velnora/update/desktop/windows/latest.json"_qs);
        QCOMPARE(AppConfig::updateHistoryUri().path(), u"/velnora/update/desktop/windows/history.json"_qs);
        QCOMPARE(AppPlatform::apiUserAgent(), u"VELNORA-Windows"_qs);
    }
};

VELNORA_TEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
