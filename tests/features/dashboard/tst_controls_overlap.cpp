#include "standin_panel.h"
#include "app/velnora_app.h"
#include "features/dashboard/presentation/dashboard_page.h"

#include "dashboard_walk.h"
#include "described_widget.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// A control the user clicks or types into. A scroll bar is the frame of a list, not a control
// laid out beside the others.
bool isControl(const QWidget &widget)
{
    if (qobject_cast<const QScrollBar *>(&widget))
        return false;
    return qobject_cast<const QAbstractButton *>(&widget) || qobject_cast<const QLineEdit *>(&widget) ||
           qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget) ||
           qobject_cast<const QTextEdit *>(&widget) || qobject_cast<const QPlainTextEdit *>(&widget) ||
           qobject_cast<const QAbstractSlider *>(&widget);
}

// The shown controls under `root` with the part of each the window shows; a control's own parts
// (the field of a spin box, the clear button of a search field) belong to it.
QList<QPair<QWidget *, QRect>> shownControls(QWidget *root)
{
    QList<QPair<QWidget *, QRect>> controls;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!isControl(*widget) || !isShown(*widget))
            continue;
        bool part = false;
        for (QWidget *parent = widget->parentWidget(); parent && parent != root && !part; parent = parent->parentWidget())
            part = isControl(*parent);
        if (part)
            continue;
        const QRect shown = visibleInWindow(*widget);
        if (!shown.isEmpty())
            controls.append({widget, shown});
    }
    return controls;
}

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
        for (const PageVisit &visit : pageVisits()) {
            walk_.open(visit);
            if (QTest::currentTestFailed())
                return;
            const QString where = u"%1x%2 %3"_s.arg(size.width()).arg(size.height()).arg(visit.name);
            PanelPage *page = dashboard()->currentPage();
            QVERIFY2(page, qPrintable(where));
            check(page, where, faults);
            if (auto *tabs = page->findChild<QTabWidget *>(u"mobileTicketTabs"_s)) {
                for (int tab = 1; tab < tabs->count(); ++tab) {
                    tabs->setCurrentIndex(tab);
                    check(page, where + u" tab "_s + QString::number(tab), faults);
                }
                tabs->setCurrentIndex(0);
            }
            for (const DialogVisit &dialog : visit.dialogs) {
                QWidget *card = walk_.openDialog(dialog);
                if (!card) {
                    missing << where + u" / "_s + dialog.name;
                    DashboardWalk::closeDialog(page);
                    continue;
                }
                check(card, where + u" / "_s + dialog.name, faults);
                DashboardWalk::closeDialog(page);
            }
        }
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
