/*
 * Checks that the stores, the database and the path helper agree on one folder, whatever the
 * environment says about where application data lives. A row sets or unsets the two variables
 * first, and the stores are built after that, so that they see the row's values. The paths are
 * compared before the stores save, and the folder is listed afterwards to show where the files
 * really went.
 */
#include "core/diagnostics/connectivity_diagnostics_store.h"
#include "core/platform/app_paths.h"
#include "core/storage/local_database.h"
#include "features/orders/data/order_automation_settings_store.h"
#include "features/printing/data/printer_settings_store.h"

#include "await_result.h"
#include "test_environment.h"
#include "test_main.h"

#include <QDir>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

// Every file of the panel lies in the one "VELNORA" folder the environment names.
class TestAppPaths : public QObject {
    Q_OBJECT
private slots:
    void everyStoreUsesTheOneFolder_data()
    {
        QTest::addColumn<QString>("appData"); // below the test root; "-": unset, "=": the text itself
        QTest::addColumn<bool>("underAppData");
        QTest::newRow("plain") << u"Roaming"_s << true;
        // Blanks are legal in a folder name, so they must survive; a value made of nothing but
        // blanks counts as not set, as the later rows show.
        QTest::newRow("spaces around its last name") << u" Uygulama Verisi "_s << true;
        QTest::newRow("a tab at its end") << u"Roaming\t"_s << true;
        QTest::newRow("blanks only") << u"=  \t "_s << false;
        QTest::newRow("empty") << u"="_s << false;
        QTest::newRow("unset") << u"-"_s << false;
    }
    void everyStoreUsesTheOneFolder()
    {
        QFETCH(QString, appData);
        QFETCH(bool, underAppData);
        // Gives the row its own root and user data folder, so the files saved below do not land in
        // the real ones.
        TestEnvironment environment;
        QString roaming;
        QString local;
        if (appData == u"-") {
            environment.unsetVariable("APPDATA");
            environment.unsetVariable("LOCALAPPDATA");
        } else if (appData.startsWith(u'=')) {
            // The mark is cut off and the rest is used as it stands: "=" alone sets an empty
            // variable, which is not the same as an unset one.
            environment.setVariable("APPDATA", appData.mid(1).toUtf8());
            environment.setVariable("LOCALAPPDATA", appData.mid(1).toUtf8());
        } else {
            roaming = environment.root() + u'/' + appData;
            // Placed below another parent than the roaming folder, so that mixing up the two
            // variables would show in the comparisons.
            local = environment.root() + u"/Local/"_s + appData;
            environment.setVariable("APPDATA", QFile::encodeName(roaming));
            environment.setVariable("LOCALAPPDATA", QFile::encodeName(local));
        }
        // Taken exactly as given: a trimmed name would be another folder.
        const QString folder = QDir(underAppData ? roaming : environment.userDataFolder()).filePath(u"VELNORA"_s);
        // When the variables name nothing usable, both folders fall back to the same user data
        // folder.
        const QString localFolder = QDir(underAppData ? local : environment.userDataFolder()).filePath(u"VELNORA"_s);

        QCOMPARE(PrinterSettingsStore().file(), folder + u"/printer_settings.json"_s);
        QCOMPARE(OrderAutomationSettingsStore().file(), folder + u"/order_automation_settings.json"_s);
        QCOMPARE(ConnectivityDiagnosticsStore().filePath(), folder + u"/connectivity_diagnostics.json"_s);
        // Just the path is asked for and no database is opened, which is why its file is absent
        // from the list below.
        QCOMPARE(LocalDatabase::defaultFilePath(), folder + u"/velnora_offline.db"_s);
        QCOMPARE(AppPaths::roamingFolder(), folder);
        QCOMPARE(AppPaths::localFolder(), localFolder);

        // Saved, the files stand side by side, and nothing else was made.
        VELNORA_AWAIT(PrinterSettingsStore().save(PrinterSettings::defaults()));
        VELNORA_AWAIT(OrderAutomationSettingsStore().save(OrderAutomationSettings()));
        VELNORA_AWAIT(ConnectivityDiagnosticsStore().save(ConnectivityDiagnosticsStore::emptyState()));
        // Sorted by name, so the order of the saves does not matter.
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, (QStringList{u"connectivity_diagnostics.json"_s, u"order_automation_settings.json"_s,
                                     u"printer_settings.json"_s}));
        // Trimming the whole path strips blanks at its end alone, since it starts with the test
        // root. For the names with such blanks the trimmed path is a different folder, and it must
        // not have been created.
        if (underAppData && roaming != roaming.trimmed()) {
            QVERIFY(!QFileInfo::exists(roaming.trimmed()));
            QVERIFY(!QFileInfo::exists(local.trimmed()));
        }
    }
};

VELNORA_TEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"
