/*
 * Checks the payment methods on offer and the label shown for a payment code. The codes are
 * compared as one ordered list, so an added, dropped or moved method fails. A code that is
 * unknown, empty or in another letter case is expected to read "Diğer".
 */
#include "features/tables/domain/payment_types.h"
#include "test_main.h"

#include <QtTest>

using namespace velnora;
using namespace Qt::StringLiterals;

class PaymentTypesTest : public QObject {
    Q_OBJECT

private slots:
    void offeredInOrder()
    {
        QStringList codes;
        for (const PaymentMethodOption &option : paymentMethodOptions())
            codes << option.code;
        QCOMPARE(codes, (QStringList{u"cash"_s, u"credit_card"_s, u"multinet"_s, u"pluxee"_s,
                                     u"ticket_restaurant"_s, u"setcard"_s, u"metropolcard"_s}));
        // Icons are read by position and so rest on the order checked above; a failed QCOMPARE
        // leaves the test before these indexes are used.
        QCOMPARE(paymentMethodOptions()[0].icon, PaymentBadgeIcon::Banknotes);
        QCOMPARE(paymentMethodOptions()[1].icon, PaymentBadgeIcon::CreditCard);
        QCOMPARE(paymentMethodOptions()[2].icon, PaymentBadgeIcon::Text);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("cash") << u"cash"_s << u"Nakit"_s;
        QTest::newRow("card") << u"credit_card"_s << u"Kredi Kartı"_s;
        QTest::newRow("ticket") << u"ticket_restaurant"_s << u"Ticket Restaurant"_s;
        QTest::newRow("last") << u"metropolcard"_s << u"MetropolCard"_s;
        QTest::newRow("other code") << u"sodexo"_s << u"Diğer"_s;
        QTest::newRow("case differs") << u"CASH"_s << u"Diğer"_s;
        // A null QString, which Qt treats as equal to an empty one.
        QTest::newRow("empty") << QString() << u"Diğer"_s;
    }

    void labels()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QCOMPARE(paymentLabel(code), label);
    }
};

VELNORA_TEST_GUILESS_MAIN(PaymentTypesTest)
#include "tst_payment_types.moc"
