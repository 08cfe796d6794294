// The mouse wheel over the drop-downs, number fields, sliders and switches of every page of the signed-in dashboard
// (on the stand-in server) and the dialogs the pages open, as the panel starts (with the field
// wheel guard): focused or not, a field keeps its value, and the scroll area around it scrolls
// where it can. An open drop-down's list still scrolls with the wheel.

#include "core/widgets/field_wheel_guard.h"
#include "core/widgets/panel_switch.h"
#include "features/dashboard/presentation/dashboard_page.h"

#include "dashboard_walk.h"
#include "described_widget.h"
#include "standin_panel.h"
#include "test_main.h"
#include "wheel_notch.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// What a field holds, as the user sees it.
QString valueOf(QWidget *field)
{
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return u"%1 '%2'"_s.arg(combo->currentIndex()).arg(combo->currentText());
    if (auto *slider = qobject_cast<QSlider *>(field))
        return u"%%1"_s.arg(slider->value());
    if (auto *toggle = dynamic_cast<PanelSwitch *>(field))
        return toggle->isChecked() ? u"on"_s : u"off"_s;
    return qobject_cast<QAbstractSpinBox *>(field)->text();
}

// The nearest scroll area around `field`, in its window.
QAbstractScrollArea *scrollAreaAround(QWidget *field)
{
    for (QWidget *around = field->parentWidget(); around && !around->isWindow(); around = around->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(around))
            return area;
    }
    return nullptr;
}

// The shown, enabled drop-downs, number fields, sliders and switches under `root`.
QList<QWidget *> valueFields(QWidget *root)
{
    QList<QWidget *> fields;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if ((qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) ||
             qobject_cast<QSlider *>(widget) || dynamic_cast<PanelSwitch *>(widget)) &&
            widget->isVisible() && widget->isEnabled())
            fields << widget;
    }
    return fields;
}

} // namespace

class TestFieldWheel : public QObject {
    Q_OBJECT
private:
    StandinPanelFixture panel_;

    DashboardPage *dashboard() const { return panel_.dashboard(); }

    // Focuses each field under `root` and turns the wheel over it down and up: what went wrong.
    QStringList wheelOverFields(QWidget *root, const QString &where, int *checked)
    {
        QStringList faults;
        // A list that is built anew meanwhile (the stores' rows on a refresh) holds its fields
        // under the same names.
        const auto current = [root](const QString &objectName) -> QWidget * {
            const QList<QWidget *> fields = valueFields(root);
            const auto found = std::find_if(fields.begin(), fields.end(), [&](QWidget *field) {
                return !objectName.isEmpty() && field->objectName() == objectName;
            });
            return found == fields.end() ? nullptr : *found;
        };
        QList<QPointer<QWidget>> listed;
        for (QWidget *field : valueFields(root))
            listed << field;
        QStringList names;
        for (const QPointer<QWidget> &field : std::as_const(listed))
            names << field->objectName();
        for (qsizetype i = 0; i < listed.size(); ++i) {
            QPointer<QWidget> field = listed.at(i) ? listed.at(i).data() : current(names.at(i));
            if (!field)
                continue;
            const QString name = where + u": "_s + describe(*field);
            if (auto *scroll = qobject_cast<QScrollArea *>(scrollAreaAround(field)))
                scroll->ensureWidgetVisible(field);
            field->setFocus(Qt::TabFocusReason);
            if (!QTest::qWaitFor([field] { return field && field->hasFocus(); }, 5000) || !field) {
                faults << name + u" takes no focus"_s;
                continue;
            }
            ++*checked;
            QAbstractScrollArea *area = scrollAreaAround(field);
            QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
            const QString value = valueOf(field);
            for (const bool down : {true, false}) {
                const int scrolled = bar ? bar->value() : 0;
                const bool room = bar && (down ? scrolled < bar->maximum() : scrolled > bar->minimum());
                turnWheelOver(field, down);
                QCoreApplication::processEvents();
                if (!field && !(field = current(names.at(i))))
                    break;
                const QString now = valueOf(field);
                if (now != value) {
                    faults << u"%1 changed from %2 to %3 by the wheel %4"_s.arg(name, value, now,
                                                                               down ? u"down"_s : u"up"_s);
                    break;
                }
                if (room && bar->value() == scrolled)
                    faults << u"%1: the wheel %2 did not scroll what holds it"_s.arg(name, down ? u"down"_s : u"up"_s);
            }
        }
        return faults;
    }

private slots:
    void initTestCase() { FieldWheelGuard::install(*qApp); }
    void init() { panel_.startServer(); }
    void cleanup() { panel_.reset(); }

    // Each page and the dialogs it opens, on a fresh panel whose window has the focus.
    void theWheelNeverChangesAField_data()
    {
        QTest::addColumn<int>("visit");
        const QList<PageVisit> visits = pageVisits();
        for (int i = 0; i < visits.size(); ++i)
            QTest::addRow("%s", qPrintable(visits.at(i).name)) << i;
    }
    void theWheelNeverChangesAField()
    {
        QFETCH(int, visit);
        const PageVisit page = pageVisits().at(visit);
        panel_.signIn();
        panel_.app->resize(1000, 700);
        QTRY_COMPARE(dashboard()->width(), 1000);
        panel_.app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel_.app.get()));
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        DashboardWalk walk(panel_);
        walk.open(page);

        QStringList faults;
        int checked = 0;
        faults << wheelOverFields(dashboard()->currentPage(), page.name, &checked);
        for (const DialogVisit &dialog : page.dialogs) {
            QWidget *card = walk.openDialog(dialog);
            if (!card) {
                faults << page.name + u" / "_s + dialog.name + u": not opened"_s;
                DashboardWalk::closeDialog(dashboard()->currentPage());
                continue;
            }
            faults << wheelOverFields(card, page.name + u" / "_s + dialog.name, &checked);
            DashboardWalk::closeDialog(dashboard()->currentPage());
        }
        qInfo().noquote() << page.name << ":" << checked << "fields";
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }

    // The open list of a drop-down turns with the wheel (it is not a field's value), and closed,
    // focused or not, inside a scroll area or not, the drop-down and a number field keep theirs.
    void anOpenListScrollsWithTheWheel()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *combo = new QComboBox;
        for (int i = 0; i < 60; ++i)
            combo->addItem(u"Seçenek %1"_s.arg(i));
        combo->setMaxVisibleItems(8);
        layout->addWidget(combo);
        window.resize(300, 120);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        combo->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(combo->hasFocus());

        turnWheelOver(combo, true);
        QCOMPARE(combo->currentIndex(), 0);

        combo->showPopup();
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->window()->isVisible());
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        const int before = bar->value();
        QWheelEvent wheel(QPointF(list->viewport()->rect().center()),
                          QPointF(list->viewport()->mapToGlobal(list->viewport()->rect().center())), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &wheel);
        QVERIFY2(bar->value() > before, qPrintable(u"%1 -> %2"_s.arg(before).arg(bar->value())));
        combo->hidePopup();
        QCOMPARE(combo->currentIndex(), 0);
    }

    // Without a scroll area around them, focused fields keep their values all the same.
    void aFieldWithNothingToScrollKeepsItsValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("focused");
        for (const char *kind : {"drop-down", "number field", "slider", "switch"}) {
            QTest::addRow("%s, focused", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, unfocused", kind) << QString::fromLatin1(kind) << false;
        }
    }
    void aFieldWithNothingToScrollKeepsItsValue()
    {
        QFETCH(QString, kind);
        QFETCH(bool, focused);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *field = nullptr;
        if (kind == u"number field"_s) {
            auto *spin = new QSpinBox;
            spin->setRange(0, 10);
            spin->setValue(5);
            field = spin;
        } else if (kind == u"slider"_s) {
            auto *slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, 100);
            slider->setValue(50);
            field = slider;
        } else if (kind == u"switch"_s) {
            auto *toggle = new PanelSwitch(PanelPalette(false));
            toggle->setCheckable(true);
            field = toggle;
        } else {
            auto *combo = new QComboBox;
            combo->addItems({u"Küçük"_s, u"Normal"_s, u"Büyük"_s});
            combo->setCurrentIndex(1);
            field = combo;
        }
        auto *elsewhere = new QSpinBox; // where the focus is otherwise
        layout->addWidget(field);
        layout->addWidget(elsewhere);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *focus = focused ? field : elsewhere;
        focus->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focus->hasFocus());
        const QString value = valueOf(field);
        for (const bool down : {true, false, true}) {
            turnWheelOver(field, down);
            QCOMPARE(valueOf(field), value);
        }
        QCOMPARE(field->hasFocus(), focused); // the wheel gives no field the focus
    }
};

VELNORA_TEST_MAIN(TestFieldWheel)
#include "tst_field_wheel.moc"
