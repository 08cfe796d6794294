/*
 * Pins down how table values compare and sort, how typed text is matched against listed text, and
 * how Turkish capitals and small letters are formed. Most tests are tables of cases: a _data
 * method fills the rows and the method of the same name runs once for each. Search takes two
 * steps, folding the query first and then matching it against the unfolded list text. The two case
 * conversion tests change the process-wide default locale and put it back before the next row.
 */
#include "core/widgets/table_helpers.h"
#include "test_main.h"

#include <QDateTime>
#include <QLocale>
#include <QScopeGuard>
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
        // An int and a double compare by value: as texts, "2" would come after "10.5" and the sign
        // would be 1.
        QTest::newRow("mixed numbers") << QVariant(2) << QVariant(10.5) << -1;
        QTest::newRow("equal integers") << QVariant(7) << QVariant(7) << 0;
        QTest::newRow("false before true") << QVariant(false) << QVariant(true) << -1;
        // The earlier day has the later time of day, so the date has to decide before the time
        // does.
        QTest::newRow("dates") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC))
                               << QVariant(QDateTime(QDate(2026, 1, 1), QTime(23, 0), Qt::UTC)) << 1;
        // By code point 'B' (66) comes before 'a' (97); only a comparison that ignores case puts
        // apple first.
        QTest::newRow("case ignored") << QVariant(u"apple"_qs) << QVariant(u"Banana"_qs) << -1;
        // One text operand turns the comparison into one of texts: "10" comes before "9" because
        // '1' is less than '9', although 10 is the larger number.
        QTest::newRow("number against text by text") << QVariant(10) << QVariant(u"9"_qs) << -1;
    }
    void comparesValues()
    {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, sign);
        const int result = compareTableValues(a, b);
        // Only the sign of the result is fixed, not its size: 5 gives 1 - 0 = 1 and -3 gives 0 - 1
        // = -1.
        QCOMPARE((result > 0) - (result < 0), sign);
    }

    void sortsRowsWithoutChangingTheInput()
    {
        const QList<QVariant> rows{QVariant(3), QVariant(), QVariant(1.5), QVariant(10)};
        // The rows are bare values, so the column number handed to the accessor makes no
        // difference.
        const auto valueOf = [](const QVariant &row, int) { return row; };
        const auto ascending = sortedTableRows<QVariant>(rows, true, 0, valueOf);
        const auto descending = sortedTableRows<QVariant>(rows, false, 0, valueOf);
        QCOMPARE(ascending, (QList<QVariant>{QVariant(), QVariant(1.5), QVariant(3), QVariant(10)}));
        // Descending is the full reverse of ascending, so the row without a value moves from the
        // front to the end.
        QCOMPARE(descending, (QList<QVariant>{QVariant(10), QVariant(3), QVariant(1.5), QVariant()}));
        QCOMPARE(rows.at(0), QVariant(3));
    }

    // The search folding is a table of cases: what staff type against what the list holds.
    void searchFoldingIsATableOfCases_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<bool>("found");
        QTest::newRow("i finds İ") << u"irem"_qs << u"İrem Aydın"_qs << true;
        QTest::newRow("İ finds i") << u"İREM"_qs << u"irem aydın"_qs << true;
        QTest::newRow("I finds İ") << u"IREM"_qs << u"İrem"_qs << true;
        QTest::newRow("ı finds I") << u"ırmak"_qs << u"IRMAK BALIK"_qs << true;
        QTest::newRow("I finds ı") << u"IŞIK"_qs << u"Gökhan Işık"_qs << true;
        // The dotted and dotless i count as one letter in a search, in small letters and capitals
        // alike, so "işik" has to find "IŞIK".
        QTest::newRow("i finds ı") << u"işik"_qs << u"IŞIK"_qs << true;
        QTest::newRow("ı finds i") << u"ızgara"_qs << u"Izgara Köfte"_qs << true;
        QTest::newRow("lower finds capitals") << u"istanbul"_qs << u"KADIKÖY/İSTANBUL"_qs << true;
        QTest::newRow("other Turkish letters ignore case") << u"çiğ köfte"_qs << u"ÇİĞ KÖFTE"_qs << true;
        QTest::newRow("capitals find lower") << u"ŞÜKRÜ"_qs << u"Şükrü Öztürk"_qs << true;
        QTest::newRow("decomposed İ in the list") << u"irem"_qs << u"I\u0307rem"_qs << true;
        QTest::newRow("decomposed İ typed") << u"i\u0307rem"_qs << u"IREM"_qs << true;
        QTest::newRow("a decomposed accent finds the composed one") << u"kafe\u0301"_qs << u"KAFÉ"_qs << true;
        QTest::newRow("letters beyond Latin ignore case") << u"σουβλάκι"_qs << u"ΣΟΥΒΛΆΚΙ"_qs << true;
        QTest::newRow("empty query") << QString() << u"Masa 1"_qs << true;
        QTest::newRow("spaces count") << u"masa 1"_qs << u"MASA 12"_qs << true;
        QTest::newRow("another letter") << u"irem"_qs << u"Erem"_qs << false;
        // Folding joins the i letters but does not strip other marks: ş and s remain different
        // letters.
        QTest::newRow("ş is not s") << u"sukru"_qs << u"Şükrü"_qs << false;
        QTest::newRow("missing word") << u"kebap"_qs << u"Kasap"_qs << false;
    }
    void searchFoldingIsATableOfCases()
    {
        QFETCH(QString, typed);
        QFETCH(QString, listed);
        QFETCH(bool, found);
        // Only the query is folded by the caller; the listed text goes in as it is. The swapped
        // check below needs equal lengths, since the longer "İrem Aydın" is not contained in
        // "irem".
        QCOMPARE(matchesSearch(listed, searchFolded(typed)), found);
        // Either way round.
        if (!typed.isEmpty() && typed.size() == listed.size())
            QCOMPARE(matchesSearch(typed, searchFolded(listed)), found);
    }

    // Capitals as Turkish writes them, whatever the default locale.
    void turkishUpperCaseIsATableOfCases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::newRow("both i letters") << u"ıhlamur içi 9"_qs << u"IHLAMUR İÇİ 9"_qs;
        QTest::newRow("dotted and dotless in one word") << u"ışıl ilik"_qs << u"IŞIL İLİK"_qs;
        QTest::newRow("other Turkish letters") << u"çağ ögü şü"_qs << u"ÇAĞ ÖGÜ ŞÜ"_qs;
        QTest::newRow("capitals stay") << u"İÇ-1 Işık"_qs << u"İÇ-1 IŞIK"_qs;
        QTest::newRow("decomposed dotted i") << u"i\u0307ç"_qs << u"İÇ"_qs;
        QTest::newRow("decomposed dotted I") << u"I\u0307ç"_qs << u"İÇ"_qs;
        QTest::newRow("digits and signs") << u"bahçe-2 / teras"_qs << u"BAHÇE-2 / TERAS"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void turkishUpperCaseIsATableOfCases()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        // A default-constructed QLocale is a copy of the current default, taken before the next
        // line replaces it.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // as the panel runs
        // QCOMPARE returns from the method when it fails, so only a scope guard restores the
        // locale on that path too.
        auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        const QString shown = turkishUpper(text);
        QCOMPARE(shown, upper);
        QCOMPARE(shown.normalized(QString::NormalizationForm_C), shown); // one code point per letter
    }

    // Small letters as Turkish writes them, whatever the default locale: no combining dot is left.
    void turkishLowerCaseIsATableOfCases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lower");
        QTest::newRow("both i letters") << u"IHLAMUR İÇİ 9"_qs << u"ıhlamur içi 9"_qs;
        QTest::newRow("dotted and dotless in one word") << u"IŞIL İLİK"_qs << u"ışıl ilik"_qs;
        QTest::newRow("other Turkish letters") << u"ÇAĞ ÖGÜ ŞÜ"_qs << u"çağ ögü şü"_qs;
        QTest::newRow("small letters stay") << u"iç-1 ışık"_qs << u"iç-1 ışık"_qs;
        QTest::newRow("decomposed dotted I") << u"I\u0307Ç"_qs << u"iç"_qs;
        QTest::newRow("digits and signs") << u"BAHÇE-2 / TERAS"_qs << u"bahçe-2 / teras"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void turkishLowerCaseIsATableOfCases()
    {
        QFETCH(QString, text);
        QFETCH(QString, lower);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // as the panel runs
        auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        const QString shown = turkishLower(text);
        QCOMPARE(shown, lower);
        // Outside Turkish rules the small form of İ is i followed by U+0307, which looks right on
        // screen but is one code point too many.
        QVERIFY(!shown.contains(QChar(0x0307)));
        // Both sides are raised because some rows start with small letters: "iç-1 ışık" could not
        // equal its own capitals.
        QCOMPARE(turkishUpper(shown), turkishUpper(text)); // and back
    }
};

VELNORA_TEST_MAIN(TestTableHelpers)
#include "tst_table_helpers.moc"
