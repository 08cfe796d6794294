#include "core/widgets/table_helpers.h"
#include "test_main.h"

#include <QDateTime>
#include <QtTest>

using namespace velnora;

class TestTableHelpers : public QObject {
    Q_OBJECT
private slots:
    void comparesValues_data()
    {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("none first") << QVariant() << QVariant(1) << -1;
        QTest::newRow("none last") << QVariant(u"x"_qs) << QVariant() << 1;
        QTest::newRow("both none") << QVariant() << QVariant() << 0;
        QTest::newRow("mixed numbers") << QVariant(2) << QVariant(10.5) << -1;
        QTest::newRow("equal integers") << QVariant(7) << QVariant(7) << 0;
        QTest::newRow("false before true") << QVariant(false) << QVariant(true) << -1;
        QTest::newRow("dates") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC))
                               << QVariant(QDateTime(QDate(2026, 1, 1), QTime(23, 0), Qt::UTC)) << 1;
        QTest::newRow("case ignored") << QVariant(u"apple"_qs) << QVariant(u"Banana"_qs) << -1;
        QTest::newRow("number against text by text") << QVariant(10) << QVariant(u"9"_qs) << -1;
    }
    void comparesValues()
    {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, sign);
        const int result = compareTableValues(a, b);
        QCOMPARE((result > 0) - (result < 0), sign);
    }

    void sortsRowsWithoutChangingTheInput()
    {
        const QList<QVariant> rows{QVariant(3), QVariant(), QVariant(1.5), QVariant(10)};
        const auto valueOf = [](const QVariant &row, int) { return row; };
        const auto ascending = sortedTableRows<QVariant>(rows, true, 0, valueOf);
        const auto descending = sortedTableRows<QVariant>(rows, false, 0, valueOf);
        QCOMPARE(ascending, (QList<QVariant>{QVariant(), QVariant(1.5), QVariant(3), QVariant(10)}));
        QCOMPARE(descending, (QList<QVariant>{QVariant(10), QVariant(3), QVariant(1.5), QVariant()}));
        QCOMPARE(rows.at(0), QVariant(3));
    }
};

VELNORA_TEST_MAIN(TestTableHelpers)
#include "tst_table_helpers.moc"
