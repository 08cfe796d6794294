#include "standin_panel.h"
#include "app/velnora_app.h"
#include "features/dashboard/presentation/dashboard_page.h"

#include "dashboard_walk.h"
#include "described_widget.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "shown_controls.h"
#include "test_main.h"

#include <QTabWidget>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Where two shown controls under `root` are drawn over each other.
QStringList overlaps(QWidget *root, const QString &where)
{
    QStringList faults;
    const QList<QPair<QWidget *, QRect>> controls = shownControls(root);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QRect common = controls[i].second & controls[j].second;
            if (common.isEmpty())
                continue;
            faults << u"%1: %2 at (%3, %4) %5x%6 and %7 at (%8, %9) %10x%11 overlap by %12x%13"_s.arg(
                where, describe(*controls[i].first))
                          .arg(controls[i].second.x())
                          .arg(controls[i].second.y())
                          .arg(controls[i].second.width())
                          .arg(controls[i].second.height())
                          .arg(describe(*controls[j].first))
                          .arg(controls[j].second.x())
                          .arg(controls[j].second.y())
                          .arg(controls[j].second.width())
                          .arg(controls[j].second.height())
                          .arg(common.width())
                          .arg(common.height());
        }
    }
    return faults;
}

} // namespace

// Every page of the signed-in dashboard (on the stand-in server) and the dialogs the pages open,
// at every window size the panel is used at: no two shown controls are drawn over each other;
// what does not fit scrolls.
class TestControlsOverlap : public QObject {
    Q_OBJECT
private:
    StandinPanelFixture panel_;
    DashboardWalk walk_{panel_};

    DashboardPage *dashboard() const { return panel_.dashboard(); }

    void check(QWidget *root, const QString &where, QStringList &faults)
    {
        DashboardWalk::settleLayout(root);
        faults << overlaps(root, where);
        QString file = u"overlap_"_s + where;
        for (QChar &c : file) {
            if (!c.isLetterOrNumber())
                c = u'_';
        }
        saveImage(grabAsShown(*panel_.app), file);
    }

private slots:
    void init() { panel_.startServer(); }
    void cleanup() { panel_.reset(); }

    void noControlsOverlap_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize size : auditedWindowSizes())
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void noControlsOverlap()
    {
        QFETCH(QSize, size);
        panel_.signIn();
        panel_.app->resize(size);
        QTRY_COMPARE(panel_.app->size(), size);
        QTRY_COMPARE(dashboard()->width(), size.width());
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));

        QStringList faults;
        QStringList missing;
        const QString prefix = u"%1x%2"_s.arg(size.width()).arg(size.height());
        if (!walk_.walkPages(prefix, [&](QWidget *root, const QString &where) { check(root, where, faults); }, missing))
            return;
        if (!missing.isEmpty())
            faults << u"not opened: "_s + missing.join(u"; "_s);
        // One line each: a failure message is cut short.
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }
};

VELNORA_TEST_MAIN(TestControlsOverlap)
#include "tst_controls_overlap.moc"
