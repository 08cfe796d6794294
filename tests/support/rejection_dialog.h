#pragma once

// The rejection dialog of an active order, opened and filled in as staff would.

#include "core/widgets/modal_overlay.h"
#include "features/orders/presentation/order_rejection_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QtTest>

namespace velnora::test {

// Clicks `reject` (an active order's reject button under `host`) and fills the dialog in once its
// options have come: the first reason, the first product out of stock, a note. Its send button,
// or null when the dialog did not come.
inline QAbstractButton *filledRejection(QWidget *host, QWidget *reject)
{
    using namespace Qt::StringLiterals;
    QTest::mouseClick(reject, Qt::LeftButton);
    OrderRejectionCard *dialog = nullptr;
    if (!QTest::qWaitFor([&] {
            ModalOverlay *overlay = ModalOverlay::topmost(host);
            dialog = overlay ? qobject_cast<OrderRejectionCard *>(overlay->card()) : nullptr;
            return dialog && dialog->options().has_value();
        }, 10000))
        return nullptr;
    dialog->findChild<QComboBox *>(u"rejectionReasonField"_s)->setCurrentIndex(0);
    dialog->findChild<QComboBox *>(u"rejectionProduct-out_of_stock"_s)->setCurrentIndex(1);
    dialog->findChild<QPlainTextEdit *>(u"rejectionNoteField"_s)->setPlainText(u"Kalmadı"_s);
    return dialog->findChild<QAbstractButton *>(u"confirmOrderRejection"_s);
}

} // namespace velnora::test
