#include "standin_panel.h"
#include "core/widgets/data_table.h"
#include "core/widgets/ordering_dialog.h"
#include "features/dashboard/domain/dashboard_routes.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/products/presentation/catalog_management_page.h"
#include "features/products/presentation/categories_controller.h"
#include "features/products/presentation/options_management_page.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "screenshot.h"
#include "test_main.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;
namespace T = velnora::DashboardTitles;

// The catalogue pages of the signed-in dashboard over the in-process stand-in.
class TestCatalogPagesFlow : public QObject {
    Q_OBJECT
private:
    // Shared by the helpers below: it holds the server, the application window and the dashboard.
    StandinPanelFixture panel_;

    DashboardPage *dashboard() const { return panel_.dashboard(); }
    // Looked up anew on every call, so it follows whichever dialog is on top. The tests wait for
    // it to become non-null before they fill in fields.
    QWidget *card() const { return topDialogCard(dashboard()); }
    QString message() const { return shownMessage(dashboard()); }
    void clearMessages() const { clearShownMessages(dashboard()); }
    void clickInCard(const QString &name) const { clickInTopDialog(dashboard(), name); }
    // Callers mostly compare the whole list, so a save that was sent twice fails as surely as one
    // with a wrong body.
    QList<QJsonObject> sent(const QByteArray &method, const QString &path) const
    {
        return panel_.sentBodies(method, path);
    }
    // Navigates to a child of the products section and waits until the current page is a Page.
    // Gives null when that does not happen in time, so callers check the result before using it.
    template <typename Page> Page *open(const QString &child)
    {
        dashboard()->state().handleNavigation(T::products, child);
        Page *page = nullptr;
        // QTRY_VERIFY leaves its function with a bare return on failure, which would not compile
        // in a function that returns a pointer. The lambda takes that return, and page stays null.
        [&] { QTRY_VERIFY((page = qobject_cast<Page *>(dashboard()->currentPage()))); }();
        // Without a delay a saved editor does not linger as the top card while the next step waits
        // for its own.
        if (page)
            page->setEditorCloseDelay(std::chrono::milliseconds(0));
        return page;
    }
    // Finds a button by object name inside the row's "actions" cell. The result is null for a row
    // without such a cell or button, and callers click it unchecked, so the id must belong to a
    // listed row.
    QToolButton *rowButton(DataTable *table, qint64 id, const QString &name) const
    {
        QWidget *cell = table->cellWidget(id, table->columnIndex(u"actions"_s));
        return cell ? cell->findChild<QToolButton *>(name) : nullptr;
    }
    // The id of the row showing `text` in any column, or -1.
    static qint64 idShowing(const DataTable &table, const QString &text)
    {
        for (const DataTableRow &row : table.rows()) {
            for (const QVariant &value : row.values) {
                // Compares the whole text, not a part of it, and the first matching row wins.
                if (value.toString() == text)
                    return row.id.toLongLong();
            }
        }
        return -1;
    }
    // Drags the first entry of the open ordering dialog below every other and saves; gives the
    // order shown then.
    QList<QVariant> moveFirstToTheEndAndSave() const
    {
        // With another kind of card on top, or none, nothing is dragged and the order comes back
        // empty.
        auto *dialog = qobject_cast<OrderingDialog *>(card());
        if (!dialog)
            return {};
        QWidget *handle = dialog->dragHandle(0);
        // The start is kept in screen coordinates and mapped back for every move, so the pointer's
        // path stays the same even if the handle shifts with its row during the drag.
        const QPoint start = handle->mapToGlobal(handle->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        // Twelve moves of 100 pixels: the third aims 300 below the start, the last 1200, which is
        // also where the button is released.
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(handle, handle->mapFromGlobal(start + QPoint(0, step * 100)));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start + QPoint(0, 1200)));
        // Read before the save click, because saving may close the dialog.
        const QList<QVariant> order = dialog->order();
        // The save button is found by its label here, not by object name as in the category test.
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == u"Sıralamayı Kaydet")
                QTest::mouseClick(button, Qt::LeftButton);
        }
        return order;
    }
    // Builds the body of an order request: the ids 2, 3, 1 become {"ids": [2, 3, 1]}. They go in
    // as numbers, since a JSON string would not equal the number sent.
    static QJsonObject idsBody(const QList<QVariant> &order)
    {
        QJsonArray ids;
        for (const QVariant &id : order)
            ids << id.toLongLong();
        return {{u"ids"_s, ids}};
    }
    // Looks in the title column only. After a rename, comparing the result with the old id shows
    // that the same row was changed and not replaced.
    static qint64 idWithTitle(const DataTable &table, const QString &title)
    {
        for (const DataTableRow &row : table.rows()) {
            if (row.value(table.columnIndex(u"title"_s)).toString() == title)
                return row.id.toLongLong();
        }
        return -1;
    }

private slots:
    void init()
    {
        // The server has to run before signing in, as the sign-in needs it to answer.
        panel_.startServer();
        panel_.signIn();
    }

    void cleanup() { panel_.reset(); }

    void categoriesAreCreatedRenamedHiddenOrderedAndDeleted()
    {
        auto *page = open<CatalogManagementPage>(T::categories);
        QVERIFY(page);
        auto *table = page->findChild<DataTable *>(u"catalogDataTable"_s);
        QTRY_COMPARE(table->rowCount(), 6);
        // The sort value of column 0 is taken as the rank. If the highest is 6, the create below
        // must send 7.
        qint64 maxRank = 0;
        for (const DataTableRow &row : table->rows())
            maxRank = std::max(maxRank, row.sortValue(0).toLongLong());
        // Drops the requests made by sign-in and page load, so the comparisons below see only what
        // these steps send.
        panel_.server->clearLog();

        // Create: the next rank, shown.
        QTest::mouseClick(page->findChild<QPushButton *>(u"createCategoryButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        card()->findChild<QLineEdit *>(u"catalogTitleField"_s)->setText(u"IZGARALAR"_s);
        clickInCard(u"saveCatalogButton"_s);
        QTRY_COMPARE(table->rowCount(), 7);
        QTRY_COMPARE(message(), u"Kategori başarıyla kaydedildi."_s);
        // The status box was left alone, so status 1 is the form's own default.
        QCOMPARE(sent("POST", u"categories"_s),
                 (QList<QJsonObject>{{{u"title"_s, u"IZGARALAR"_s}, {u"rank"_s, maxRank + 1}, {u"status"_s, 1}}}));
        const qint64 id = idWithTitle(*table, u"IZGARALAR"_s);
        QVERIFY(id > 0);
        QVERIFY(!saveScreenshot(*panel_.app, 1300, u"catalog_flow_categories_1300"_s).isEmpty());

        // Rename and hide.
        clearMessages();
        QTest::mouseClick(rowButton(table, id, u"catalogEditButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        card()->findChild<QLineEdit *>(u"catalogTitleField"_s)->setText(u"IZGARA"_s);
        // Entry 1 of the status box is the hidden choice: the request below carries status 0.
        card()->findChild<QComboBox *>(u"catalogStatusField"_s)->setCurrentIndex(1);
        clickInCard(u"saveCatalogButton"_s);
        // Gives -1 until the new title is listed, so this waits for the refreshed table as well as
        // checking the id.
        QTRY_COMPARE(idWithTitle(*table, u"IZGARA"_s), id);
        // The rank was not edited, yet it is sent again with its old value.
        QCOMPARE(sent("PUT", u"categories/%1"_s.arg(id)),
                 (QList<QJsonObject>{{{u"title"_s, u"IZGARA"_s}, {u"rank"_s, maxRank + 1}, {u"status"_s, 0}}}));

        // Reorder: the first to the end.
        clearMessages();
        // Taken before the drag, as the expected order is worked out from it.
        const QList<QVariant> before = table->rowIds();
        QTest::mouseClick(page->findChild<QPushButton *>(u"catalogOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        auto *dialog = qobject_cast<OrderingDialog *>(card());
        QWidget *handle = dialog->dragHandle(0);
        const QPoint start = handle->mapToGlobal(handle->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(handle, handle->mapFromGlobal(start + QPoint(0, step * 100)));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start + QPoint(0, 800)));
        // The first id goes last and the others keep their order: 1, 2, 3 becomes 2, 3, 1.
        QList<QVariant> expected = before.mid(1);
        expected << before.first();
        // Checked before saving, so a failed drag is told apart from a failed save.
        QCOMPARE(dialog->order(), expected);
        clickInCard(u"saveCatalogOrderingButton"_s);
        QTRY_COMPARE(message(), u"Kategori sıralaması güncellendi."_s);
        QJsonArray ids;
        for (const QVariant &v : expected)
            ids << v.toLongLong();
        QCOMPARE(sent("PUT", u"categories/order"_s), (QList<QJsonObject>{{{u"ids"_s, ids}}}));
        // Compared without waiting: the table must already be re-listed when the success message
        // shows.
        QCOMPARE(table->rowIds(), expected); // re-listed in the new order

        // A category in use is refused with the server's message; the new one goes.
        clearMessages();
        // Deleting a category takes two steps, the row button and then the confirmation card.
        QTest::mouseClick(rowButton(table, 1, u"catalogDeleteButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        clickInCard(u"confirmConfirmationButton"_s);
        QTRY_COMPARE(message(), u"Bu kategoriye bağlı ürün veya varyant var."_s);
        clearMessages();
        QTest::mouseClick(rowButton(table, id, u"catalogDeleteButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        clickInCard(u"confirmConfirmationButton"_s);
        QTRY_COMPARE(message(), u"Kategori başarıyla silindi."_s);
        // Seven rows less the new one, which also shows that category 1 survived its refused
        // delete.
        QCOMPARE(table->rowCount(), 6);

        // A variant of the first category.
        clearMessages();
        // Variants use the same page class and object names as categories, so the table and
        // buttons below are looked up through this pointer.
        auto *variants = open<CatalogManagementPage>(T::variants);
        QVERIFY(variants);
        auto *variantTable = variants->findChild<DataTable *>(u"catalogDataTable"_s);
        QTRY_VERIFY(variantTable->rowCount() > 0);
        // The starting number of variants is not fixed here; later counts are measured against it.
        const int variantCount = variantTable->rowCount();
        QTest::mouseClick(variants->findChild<QPushButton *>(u"createVariantButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        card()->findChild<QLineEdit *>(u"catalogTitleField"_s)->setText(u"Duble"_s);
        clickInCard(u"saveCatalogButton"_s);
        QTRY_COMPARE(variantTable->rowCount(), variantCount + 1);
        // The size is checked before first() is called, which must not be used on an empty list.
        QCOMPARE(sent("POST", u"variants"_s).size(), 1);
        QCOMPARE(sent("POST", u"variants"_s).first().value(u"title"_s).toString(), u"Duble"_s);
        const qint64 variantId = idWithTitle(*variantTable, u"Duble"_s);
        QVERIFY(variantId > 0);

        // Rename and hide the variant; its category stays.
        clearMessages();
        QTest::mouseClick(rowButton(variantTable, variantId, u"catalogEditButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        card()->findChild<QLineEdit *>(u"catalogTitleField"_s)->setText(u"Duble Porsiyon"_s);
        card()->findChild<QComboBox *>(u"catalogStatusField"_s)->setCurrentIndex(1);
        clickInCard(u"saveCatalogButton"_s);
        QTRY_COMPARE(idWithTitle(*variantTable, u"Duble Porsiyon"_s), variantId);
        const QList<QJsonObject> changed = sent("PUT", u"variants/%1"_s.arg(variantId));
        QCOMPARE(changed.size(), 1);
        // The edit did not touch the category, so it must match the one sent on create.
        QCOMPARE(changed.first().value(u"category_id"_s), sent("POST", u"variants"_s).first().value(u"category_id"_s));
        QCOMPARE(changed.first().value(u"title"_s).toString(), u"Duble Porsiyon"_s);
        QCOMPARE(changed.first().value(u"status"_s).toInt(), 0);

        // Reorder the variants: the first to the end.
        clearMessages();
        const QList<QVariant> variantsBefore = variantTable->rowIds();
        QTest::mouseClick(variants->findChild<QPushButton *>(u"catalogOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        auto *variantDialog = qobject_cast<OrderingDialog *>(card());
        QWidget *variantHandle = variantDialog->dragHandle(0);
        const QPoint variantStart = variantHandle->mapToGlobal(variantHandle->rect().center());
        QTest::mousePress(variantHandle, Qt::LeftButton, {}, variantHandle->rect().center());
        // A longer drag than for the categories: it ends 1200 pixels down instead of 800.
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(variantHandle, variantHandle->mapFromGlobal(variantStart + QPoint(0, step * 100)));
        QTest::mouseRelease(variantHandle, Qt::LeftButton, {},
                            variantHandle->mapFromGlobal(variantStart + QPoint(0, 1200)));
        QList<QVariant> variantOrder = variantsBefore.mid(1);
        variantOrder << variantsBefore.first();
        QCOMPARE(variantDialog->order(), variantOrder);
        clickInCard(u"saveCatalogOrderingButton"_s);
        QTRY_COMPARE(message(), u"Varyant sıralaması güncellendi."_s);
        QJsonArray variantIds;
        for (const QVariant &v : variantOrder)
            variantIds << v.toLongLong();
        QCOMPARE(sent("PUT", u"variants/order"_s), (QList<QJsonObject>{{{u"ids"_s, variantIds}}}));

        // Delete the variant.
        clearMessages();
        QTest::mouseClick(rowButton(variantTable, variantId, u"catalogDeleteButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        clickInCard(u"confirmConfirmationButton"_s);
        QTRY_COMPARE(message(), u"Varyant başarıyla silindi."_s);
        QTRY_COMPARE(variantTable->rowCount(), variantCount);
        // The earlier rename went to the same path with PUT, so the last request there is the one
        // to look at.
        QCOMPARE(panel_.server->requestsTo(u"variants/%1"_s.arg(variantId)).last().method, QByteArray("DELETE"));
    }

    // Runs option categories and options through the same steps, then stops the server. That part
    // comes last because it needs the lists already fetched.
    void optionsAreCreatedAndDeletedAndTheCacheServesWhenTheServerIsGone()
    {
        auto *page = open<OptionsManagementPage>(T::options);
        QVERIFY(page);
        QTRY_VERIFY(page->categoriesTable()->rowCount() >= 3);
        // The baseline for later: one more after the create, the same again after the delete.
        const int options = page->optionsTable()->rowCount();
        panel_.server->clearLog();
        QVERIFY(!saveScreenshot(*panel_.app, 650, u"catalog_flow_options_650"_s).isEmpty());
        // Back to a wide window after the narrow screenshot, before the clicking starts.
        panel_.app->resize(1300, 820);

        QTest::mouseClick(page->findChild<QPushButton *>(u"createOptionCategoryButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        card()->findChild<QLineEdit *>(u"optionCategoryTitleField"_s)->setText(u"Peynirler"_s);
        card()->findChild<QLineEdit *>(u"optionMaxSelectionField"_s)->setText(u"0"_s);
        clickInCard(u"saveOptionCategoryButton"_s);
        QTRY_COMPARE(message(), u"Seçenek kategorisi başarıyla oluşturuldu."_s);
        // The limit typed as the text "0" must arrive as the number 0.
        QCOMPARE(sent("POST", u"option-categories"_s),
                 (QList<QJsonObject>{{{u"title"_s, u"Peynirler"_s}, {u"max_selection"_s, 0}, {u"status"_s, 1}}}));

        // Rename, limit and hide the new option category, then move the first category to the end.
        clearMessages();
        qint64 categoryId = -1;
        // The search is repeated on every try, so categoryId holds the found id once the check
        // passes.
        [&] { QTRY_VERIFY((categoryId = idShowing(*page->categoriesTable(), u"Peynirler"_s)) > 0); }();
        QTest::mouseClick(rowButton(page->categoriesTable(), categoryId, u"catalogEditButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        card()->findChild<QLineEdit *>(u"optionCategoryTitleField"_s)->setText(u"Peynir Çeşitleri"_s);
        card()->findChild<QLineEdit *>(u"optionMaxSelectionField"_s)->setText(u"2"_s);
        card()->findChild<QComboBox *>(u"optionCategoryStatusField"_s)->setCurrentIndex(1);
        clickInCard(u"saveOptionCategoryButton"_s);
        QTRY_COMPARE(message(), u"Seçenek kategorisi başarıyla güncellendi."_s);
        QCOMPARE(sent("PUT", u"option-categories/%1"_s.arg(categoryId)),
                 (QList<QJsonObject>{
                     {{u"title"_s, u"Peynir Çeşitleri"_s}, {u"max_selection"_s, 2}, {u"status"_s, 0}}}));
        QTRY_COMPARE(idShowing(*page->categoriesTable(), u"Peynir Çeşitleri"_s), categoryId);
        clearMessages();
        QTest::mouseClick(page->findChild<QPushButton *>(u"categoryOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        // The order shown in the dialog is what both the request and the re-listed categories are
        // compared with.
        const QList<QVariant> categoryOrder = moveFirstToTheEndAndSave();
        QTRY_COMPARE(message(), u"Sıralama başarıyla güncellendi."_s);
        QCOMPARE(sent("PUT", u"option-categories/order"_s), (QList<QJsonObject>{idsBody(categoryOrder)}));
        QList<QVariant> listed;
        for (const OptionCategoryItem &item : dashboard()->state().optionsController()->categories())
            listed << QVariant(item.id);
        QCOMPARE(listed, categoryOrder); // re-listed in the new order

        QTest::mouseClick(page->findChild<QPushButton *>(u"createOptionButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        card()->findChild<QLineEdit *>(u"optionTitleField"_s)->setText(u"Çift Kaşar"_s);
        // Typed with a decimal comma; the request must carry the number 12.5.
        card()->findChild<QLineEdit *>(u"optionPriceField"_s)->setText(u"12,5"_s);
        clickInCard(u"saveOptionButton"_s);
        QTRY_COMPARE(message(), u"Seçenek başarıyla oluşturuldu."_s);
        QTRY_COMPARE(page->optionsTable()->rowCount(), options + 1);
        const QList<QJsonObject> posted = sent("POST", u"options"_s);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().value(u"price"_s).toDouble(), 12.5);
        qint64 newId = -1;
        for (const DataTableRow &row : page->optionsTable()->rows()) {
            // Column 1 is compared with the title. Without a match newId stays -1 and the check
            // below fails.
            if (row.value(1).toString() == u"Çift Kaşar")
                newId = row.id.toLongLong();
        }
        QVERIFY(newId > 0);

        // Rename and hide the option, move the first option to the end, then delete the new one.
        clearMessages();
        QTest::mouseClick(rowButton(page->optionsTable(), newId, u"catalogEditButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        card()->findChild<QLineEdit *>(u"optionTitleField"_s)->setText(u"Çifte Kaşar"_s);
        card()->findChild<QComboBox *>(u"optionStatusField"_s)->setCurrentIndex(1);
        clickInCard(u"saveOptionButton"_s);
        QTRY_COMPARE(message(), u"Seçenek başarıyla güncellendi."_s);
        const QList<QJsonObject> renamed = sent("PUT", u"options/%1"_s.arg(newId));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.first().value(u"title"_s).toString(), u"Çifte Kaşar"_s);
        QCOMPARE(renamed.first().value(u"status"_s).toInt(), 0);
        // The price was not edited, so the form must send the stored value back unchanged.
        QCOMPARE(renamed.first().value(u"price"_s).toDouble(), 12.5);
        clearMessages();
        QTest::mouseClick(page->findChild<QPushButton *>(u"optionOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        const QList<QVariant> optionOrder = moveFirstToTheEndAndSave();
        QTRY_COMPARE(message(), u"Sıralama başarıyla güncellendi."_s);
        QCOMPARE(sent("PUT", u"options/order"_s), (QList<QJsonObject>{idsBody(optionOrder)}));
        clearMessages();
        // No confirmation card is clicked here, unlike for categories and variants: the row button
        // alone leads to the success message.
        QTest::mouseClick(rowButton(page->optionsTable(), newId, u"catalogDeleteButton"_s), Qt::LeftButton);
        QTRY_COMPARE(message(), u"Seçenek başarıyla silindi."_s);
        QTRY_COMPARE(page->optionsTable()->rowCount(), options);

        // Server gone: the list comes from the read cache, a save shows the client's network text.
        panel_.server->stop();
        OptionsController *controller = dashboard()->state().optionsController();
        // Awaited, so the status and the row count are read after the load has ended.
        VELNORA_AWAIT(controller->load(true));
        QCOMPARE(controller->status(), CatalogLoadStatus::loaded);
        // The new option was deleted before the server stopped, so the cached list must have the
        // original count.
        QCOMPARE(page->optionsTable()->rowCount(), options);
        QTest::mouseClick(page->findChild<QPushButton *>(u"createOptionCategoryButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card());
        card()->findChild<QLineEdit *>(u"optionCategoryTitleField"_s)->setText(u"Çevrimdışı"_s);
        clickInCard(u"saveOptionCategoryButton"_s);
        // The failed save is seen first in the controller; the page must then show that same text.
        QTRY_VERIFY(controller->errorMessage().has_value());
        QTRY_COMPARE(message(), *controller->errorMessage());
        // The general failure text would hide the cause, so it must not be the one shown.
        QVERIFY(message() != u"İşlem tamamlanamadı."_s);
    }
};

// The include below brings in the moc output. A Q_OBJECT class defined in a .cpp file needs it
// there, after the class, or its meta-object code is missing at link time.
VELNORA_TEST_MAIN(TestCatalogPagesFlow)
#include "tst_catalog_pages_flow.moc"
