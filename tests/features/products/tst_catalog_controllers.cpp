/*
 * Drives the five catalog controllers through loads, changes, failures and disposal, with
 * in-memory repositories in place of the server. Each fake passes its calls through a Script,
 * which records the call, waits on a timer and then throws or lets the fake answer. Tests queue
 * steps before calling the controller, then compare its status, error text, lists and number of
 * change notifications, and often the recorded calls too. Tests that take a "kind" column run the
 * same checks on every controller through a Subject, while the others build one controller over
 * one fake. The fakes outlive the controllers and the waiting tasks, because a suspended call
 * still uses its Script.
 */
#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "features/products/presentation/bulk_prices_controller.h"
#include "features/products/presentation/categories_controller.h"
#include "features/products/presentation/options_controller.h"
#include "features/products/presentation/products_controller.h"
#include "features/products/presentation/variants_controller.h"

#include "await_result.h"
#include "test_main.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>
#include <memory>

using namespace velnora;
using namespace velnora::test;

namespace {

// What the next call of a fake repository does: wait, then fail or answer.
struct Step {
    // Raise this to make calls finish in another order than they started, as
    // theLoadThatEndsLastDecides does with 60 ms against 5 ms.
    int delayMs = 5;
    // Looked at before formatFailure, so this one is thrown if a step sets both.
    std::optional<ApiException> apiFailure;
    // Leads to an exception whose own text no test expects to see: the controller has to show its
    // fallback text instead.
    bool formatFailure = false;
};

// The calls a fake received and the steps scripted for them (a call without a step waits 5 ms
// and succeeds).
class Script {
public:
    // Filled when a call starts, so failed calls and calls still waiting are in it too.
    QStringList calls;
    // One queue for all methods of a fake. A change that lists again afterwards uses two steps,
    // the first for the change and the second for the list.
    std::deque<Step> steps;

    // The message is what the tests expect to find unchanged in errorMessage().
    void fail(const QString &message) { steps.push_back(Step{5, ApiException(message, 422), false}); }
    void failFormat() { steps.push_back(Step{5, std::nullopt, true}); }

    // The name is taken by value so that the coroutine frame owns it across the wait. A QCoro task
    // starts running at once, so the call is recorded and its step taken before the caller gets
    // the task back.
    QCoro::Task<void> run(QString call)
    {
        calls << call;
        Step step;
        if (!steps.empty()) {
            // The step is copied and removed before the wait. Overlapping calls therefore get
            // steps in the order they started, whatever order they end in.
            step = steps.front();
            steps.pop_front();
        }
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(step.delayMs);
        co_await timer; // a real suspension, as the network gives
        // Thrown after the wait, so the failure reaches the controller when it is resumed and not
        // during its first call.
        if (step.apiFailure)
            throw *step.apiFailure;
        if (step.formatFailure)
            throw JsonFormatError("unreadable");
    }
};

// The id doubles as the rank, so categories made here sort the same way by either.
ProductCategory category(qint64 id, const QString &title)
{
    return ProductCategory{id, title, id, true};
}

class FakeCategories : public CategoriesRepository {
public:
    Script script;
    // Starts with one row, which is why a first load gives a size of 1 and a create followed by a
    // list gives 2.
    QList<ProductCategory> stored{category(1, QStringLiteral("Çorbalar"))};

    QCoro::Task<QList<ProductCategory>> list() override
    {
        co_await script.run(QStringLiteral("list"));
        // Returned through a local copy so that the stored rows remain for the next list. The copy
        // is made after the wait and so includes rows added meanwhile.
        QList<ProductCategory> copy = stored;
        co_return copy;
    }
    // The row is stored only once the script has let the call pass, so a scripted failure leaves
    // the store as it was. With one row stored, the new one gets id 2.
    QCoro::Task<std::optional<ProductCategory>> create(QString title, qint64 rank, bool isActive) override
    {
        co_await script.run(QStringLiteral("create ") + title);
        stored.append(ProductCategory{stored.size() + 1, title, rank, isActive});
        co_return std::nullopt; // an answer without a readable record
    }
    // Answers with a record built from the arguments, unlike create. Neither this nor remove and
    // reorder below touches the stored rows.
    QCoro::Task<std::optional<ProductCategory>> update(qint64 id, QString title, qint64 rank, bool isActive) override
    {
        co_await script.run(QStringLiteral("update %1").arg(id));
        std::optional<ProductCategory> changed = ProductCategory{id, title, rank, isActive};
        co_return changed;
    }
    QCoro::Task<void> remove(qint64 id) override { co_await script.run(QStringLiteral("delete %1").arg(id)); }
    QCoro::Task<void> reorder(QList<qint64> ids) override { co_await script.run(QStringLiteral("reorder")); }
};

// Gives empty lists and no records, which is enough for the table tests: they look at status,
// texts, notifications and calls, not at rows.
class FakeVariants : public VariantsRepository {
public:
    Script script;
    QCoro::Task<QList<ProductVariant>> list() override
    {
        co_await script.run(QStringLiteral("list"));
        co_return QList<ProductVariant>{};
    }
    QCoro::Task<std::optional<ProductVariant>> create(qint64, QString, bool) override
    {
        co_await script.run(QStringLiteral("create"));
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ProductVariant>> update(qint64, qint64, QString, bool) override
    {
        co_await script.run(QStringLiteral("update"));
        co_return std::nullopt;
    }
    QCoro::Task<void> remove(qint64) override { co_await script.run(QStringLiteral("delete")); }
    QCoro::Task<void> reorder(QList<qint64>) override { co_await script.run(QStringLiteral("reorder")); }
};

class FakeProducts : public ProductsRepository {
public:
    Script script;
    // Counts the lists that succeeded, since it goes up after the script has passed. It serves as
    // the group id, so a test can tell which answer the controller is showing.
    int listed = 0;
    QCoro::Task<ProductsSnapshot> list() override
    {
        co_await script.run(QStringLiteral("list"));
        ++listed;
        ProductsSnapshot snapshot;
        snapshot.products.append(ProductItem{});
        snapshot.optionGroups.append(ProductOptionGroup{listed, QStringLiteral("Soslar")});
        co_return snapshot;
    }
    QCoro::Task<std::optional<ProductItem>> create(qint64, QString, QString, double, bool, QList<qint64>,
                                                   std::optional<QByteArray> image) override
    {
        // The recorded name is the only trace of the image; its bytes are not kept.
        co_await script.run(image ? QStringLiteral("create with image") : QStringLiteral("create"));
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ProductItem>> update(qint64, qint64, QString, QString, double, bool, QList<qint64>,
                                                   std::optional<QByteArray>) override
    {
        co_await script.run(QStringLiteral("update"));
        co_return std::nullopt;
    }
    QCoro::Task<void> remove(qint64) override { co_await script.run(QStringLiteral("delete")); }
    QCoro::Task<void> reorder(QList<qint64>) override { co_await script.run(QStringLiteral("reorder")); }
};

class FakeOptions : public OptionsRepository {
public:
    Script script;
    int listed = 0;
    QCoro::Task<OptionsSnapshot> list() override
    {
        co_await script.run(QStringLiteral("list"));
        ++listed;
        OptionsSnapshot snapshot;
        // The category and the option below take their ids from the same count, so a matching pair
        // of ids shows that both lists come from one answer.
        snapshot.categories.append(OptionCategoryItem{listed, QStringLiteral("Soslar"), 2, 1, true});
        snapshot.options.append(ProductOptionItem{listed, listed, QStringLiteral("Soslar"), QStringLiteral("Acı"), 5,
                                                  1, true});
        co_return snapshot;
    }
    QCoro::Task<void> saveOption(std::optional<qint64>, qint64, QString, double, bool) override
    {
        co_await script.run(QStringLiteral("saveOption"));
    }
    QCoro::Task<void> saveCategory(std::optional<qint64>, QString, qint64, bool) override
    {
        co_await script.run(QStringLiteral("saveCategory"));
    }
    QCoro::Task<void> deleteOption(qint64) override { co_await script.run(QStringLiteral("deleteOption")); }
    QCoro::Task<void> deleteCategory(qint64) override { co_await script.run(QStringLiteral("deleteCategory")); }
    QCoro::Task<void> reorderOptions(QList<qint64>) override { co_await script.run(QStringLiteral("reorderOptions")); }
    QCoro::Task<void> reorderCategories(QList<qint64>) override
    {
        co_await script.run(QStringLiteral("reorderCategories"));
    }
};

class FakeBulkPrices : public BulkPricesRepository {
public:
    Script script;
    // Makes a save succeed without a grid, which is different from a failed save: the controller
    // must then fetch the grid itself.
    bool unreadableSave = false;
    int listed = 0;

    // The given id becomes the id of the single product row and so marks where a grid came from:
    // 101, 102 and so on for lists, 7 for a save. The row's price of 10 belongs to variant 5, the
    // one variant in the grid.
    static BulkPricesSnapshot grid(qint64 id)
    {
        BulkPricesSnapshot snapshot;
        snapshot.products.append(BulkPriceProduct{id, 1, QStringLiteral("K"), QStringLiteral("Adana"), {{5, 10.0}}});
        snapshot.variants.append(BulkPriceVariant{5, 1, QStringLiteral("Büyük")});
        return snapshot;
    }
    QCoro::Task<BulkPricesSnapshot> list() override
    {
        co_await script.run(QStringLiteral("list"));
        ++listed;
        co_return grid(100 + listed);
    }
    QCoro::Task<std::optional<BulkPricesSnapshot>> save(QList<BulkPriceEntry>) override
    {
        co_await script.run(QStringLiteral("save"));
        // Checked after the script, so a scripted failure still wins over an unreadable answer.
        if (unreadableSave)
            co_return std::nullopt;
        std::optional<BulkPricesSnapshot> saved = grid(7);
        co_return saved;
    }
};

// One controller over its fake, driven by the same calls for the table tests.
struct Subject {
    // Owns the fake with its type erased. It is declared before the controller, so it is destroyed
    // after it, and the controller never outlives the repository it works on.
    std::shared_ptr<void> fake;
    // Points into the fake above and is valid as long as that is held. Moving the Subject does not
    // disturb it, because the fake stays where it is on the heap.
    Script *script = nullptr;
    std::unique_ptr<CatalogController> controller;
    // Starts the one change chosen for this controller. It holds a raw pointer to the controller
    // and must not be called once that is gone.
    std::function<QCoro::Task<bool>()> change;
    // The text expected when an answer cannot be read during a load; changeFailure is its
    // counterpart for a change.
    QString loadFailure;
    QString changeFailure;
};

// Builds the fake, the controller and the expected texts for one kind. The chosen changes differ
// on purpose of coverage: a save, a removal, a reorder, an option deletion and a bulk save all
// have to follow the same rules.
Subject makeSubject(const QString &kind)
{
    Subject subject;
    if (kind == u"categories") {
        auto fake = std::make_shared<FakeCategories>();
        auto controller = std::make_unique<CategoriesController>(*fake);
        // Taken before the controller is moved into the subject. The move hands over ownership
        // only, so the pointer stays good for the lambda.
        CategoriesController *raw = controller.get();
        // The lambda is not a coroutine itself; it just hands on the task from save, so its
        // capture is not needed once it has returned.
        subject.change = [raw]() { return raw->save(std::nullopt, QStringLiteral("Tatlılar"), 2, true); };
        subject.script = &fake->script;
        subject.fake = fake;
        subject.controller = std::move(controller);
        subject.loadFailure = QStringLiteral("Kategoriler alınamadı.");
        subject.changeFailure = QStringLiteral("Kategori işlemi tamamlanamadı.");
    } else if (kind == u"variants") {
        auto fake = std::make_shared<FakeVariants>();
        auto controller = std::make_unique<VariantsController>(*fake);
        VariantsController *raw = controller.get();
        subject.change = [raw]() { return raw->remove(3); };
        subject.script = &fake->script;
        subject.fake = fake;
        subject.controller = std::move(controller);
        subject.loadFailure = QStringLiteral("Varyantlar alınamadı.");
        subject.changeFailure = QStringLiteral("Varyant işlemi tamamlanamadı.");
    } else if (kind == u"products") {
        auto fake = std::make_shared<FakeProducts>();
        auto controller = std::make_unique<ProductsController>(*fake);
        ProductsController *raw = controller.get();
        subject.change = [raw]() { return raw->reorder({2, 1}); };
        subject.script = &fake->script;
        subject.fake = fake;
        subject.controller = std::move(controller);
        subject.loadFailure = QStringLiteral("Ürünler alınamadı.");
        subject.changeFailure = QStringLiteral("Ürün işlemi tamamlanamadı.");
    } else if (kind == u"options") {
        auto fake = std::make_shared<FakeOptions>();
        auto controller = std::make_unique<OptionsController>(*fake);
        OptionsController *raw = controller.get();
        subject.change = [raw]() { return raw->deleteOption(4); };
        subject.script = &fake->script;
        subject.fake = fake;
        subject.controller = std::move(controller);
        subject.loadFailure = QStringLiteral("Seçenekler alınamadı.");
        subject.changeFailure = QStringLiteral("Seçenek işlemi tamamlanamadı.");
    } else {
        // Any name not matched above ends here, including "bulk prices". A new kind needs its own
        // branch or it will silently test this controller.
        auto fake = std::make_shared<FakeBulkPrices>();
        auto controller = std::make_unique<BulkPricesController>(*fake);
        BulkPricesController *raw = controller.get();
        subject.change = [raw]() { return raw->save({BulkPriceEntry{1, 5, 12.5}}); };
        subject.script = &fake->script;
        subject.fake = fake;
        subject.controller = std::move(controller);
        subject.loadFailure = QStringLiteral("Toplu fiyat verileri alınamadı.");
        subject.changeFailure = QStringLiteral("Fiyatlar kaydedilemedi.");
    }
    return subject;
}

// The kind is also the row name, so a failing row names the controller concerned.
void addKinds()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"categories", "variants", "products", "options", "bulk prices"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

} // namespace

// Each test makes its own fake and controller, so steps, calls and lists never carry over from one
// test or row to the next.
class TestCatalogControllers : public QObject {
    Q_OBJECT
private slots:
    void loadsOnceWithoutForce_data() { addKinds(); }
    void loadsOnceWithoutForce()
    {
        QFETCH(QString, kind);
        Subject s = makeSubject(kind);
        QSignalSpy notifications(s.controller.get(), &ChangeNotifier::changed);

        // Held without being awaited, so that the status can be checked while the fake is still
        // waiting.
        QCoro::Task<void> first = s.controller->load();
        QCOMPARE(s.controller->status(), CatalogLoadStatus::loading);
        awaitResult(s.controller->load()); // refused while loading: returns at once
        // Only the start of the first load has notified; the refused one adds nothing. The end of
        // the first load brings the count to 2.
        QCOMPARE(notifications.size(), 1);
        awaitResult(std::move(first));
        QCOMPARE(s.controller->status(), CatalogLoadStatus::loaded);
        QCOMPARE(notifications.size(), 2);

        awaitResult(s.controller->load()); // refused after a success
        QCOMPARE(notifications.size(), 2);
        awaitResult(s.controller->load(true));
        // The forced load notifies at its start and its end, which takes the count from 2 to 4.
        QCOMPARE(notifications.size(), 4);
        // Four loads were asked for, but two reached the repository: the first and the forced one.
        QCOMPARE(s.script->calls, (QStringList{"list", "list"}));
    }

    void reportsFailuresWithTheirTexts_data() { addKinds(); }
    void reportsFailuresWithTheirTexts()
    {
        QFETCH(QString, kind);
        Subject s = makeSubject(kind);
        s.script->fail(QStringLiteral("Sunucu bakımda."));
        awaitResult(s.controller->load());
        QCOMPARE(s.controller->status(), CatalogLoadStatus::error);
        // The message of an ApiException is shown as it came, in contrast to the format failure
        // below, which gets the controller's own text.
        QCOMPARE(s.controller->errorMessage(), std::optional<QString>(QStringLiteral("Sunucu bakımda.")));

        s.script->failFormat();
        awaitResult(s.controller->load()); // from error a load runs without force
        QCOMPARE(s.controller->errorMessage(), std::optional<QString>(s.loadFailure));

        // A change clears the text when it starts and leaves the status alone when it fails.
        QSignalSpy notifications(s.controller.get(), &ChangeNotifier::changed);
        s.script->failFormat();
        // A failed change ends as false and not as an exception, so callers read the reason from
        // errorMessage().
        QCOMPARE(awaitResult(s.change()).value, std::optional<bool>(false));
        // One notification for the start, where the old text goes away, and one for the end, where
        // the new text appears.
        QCOMPARE(notifications.size(), 2);
        QCOMPARE(s.controller->errorMessage(), std::optional<QString>(s.changeFailure));
        // Still the error left by the loads above.
        QCOMPARE(s.controller->status(), CatalogLoadStatus::error);
        QVERIFY(!s.controller->isSaving());

        s.script->fail(QStringLiteral("Bu kategoriye bağlı ürün veya varyant var."));
        QCOMPARE(awaitResult(s.change()).value, std::optional<bool>(false));
        QCOMPARE(s.controller->errorMessage(),
                 std::optional<QString>(QStringLiteral("Bu kategoriye bağlı ürün veya varyant var.")));
    }

    void refusesASecondChangeWhileOneRuns_data() { addKinds(); }
    void refusesASecondChangeWhileOneRuns()
    {
        QFETCH(QString, kind);
        Subject s = makeSubject(kind);
        QSignalSpy notifications(s.controller.get(), &ChangeNotifier::changed);
        QCoro::Task<bool> first = s.change();
        QVERIFY(s.controller->isSaving());
        // The first change has already reached the fake by now. Comparing against this count
        // proves that the refused change did not.
        const int callsWhileSaving = int(s.script->calls.size());
        // The refusal is a plain false with no notification.
        QCOMPARE(awaitResult(s.change()).value, std::optional<bool>(false));
        QCOMPARE(notifications.size(), 1);
        QCOMPARE(s.script->calls.size(), callsWhileSaving);

        // A change that succeeds sets loaded whatever the status was (here: never loaded).
        QCOMPARE(awaitResult(std::move(first)).value, std::optional<bool>(true));
        QCOMPARE(s.controller->status(), CatalogLoadStatus::loaded);
        QVERIFY(!s.controller->isSaving());
        // A start and an end, even for the category create, which also lists again: that inner
        // list does not notify on its own.
        QCOMPARE(notifications.size(), 2);
    }

    // Two forced loads overlap, and the one started first ends last. The status goes to error
    // after about 5 ms and to loaded after about 60 ms, so the order of ending counts and not the
    // order of starting.
    void theLoadThatEndsLastDecides()
    {
        FakeCategories fake;
        CategoriesController controller(fake);
        fake.script.steps.push_back(Step{60, std::nullopt, false});
        fake.script.steps.push_back(Step{5, ApiException(QStringLiteral("Zaman aşımı"), 504), false});
        // Must start before the second load, since it then takes the 60 ms step from the front of
        // the queue.
        QCoro::Task<void> slow = controller.load(true);
        awaitResult(controller.load(true));
        QCOMPARE(controller.status(), CatalogLoadStatus::error);
        awaitResult(std::move(slow));
        QCOMPARE(controller.status(), CatalogLoadStatus::loaded);
        QCOMPARE(controller.categories().size(), 1);
    }

    void aFailedLoadKeepsTheLists()
    {
        FakeCategories fake;
        CategoriesController controller(fake);
        awaitResult(controller.load());
        // The store now holds two rows while the controller has seen one, so the size check below
        // shows that the old list was kept.
        fake.stored.append(category(2, QStringLiteral("Tatlılar")));
        fake.script.fail(QStringLiteral("Sunucu hatası"));
        awaitResult(controller.load(true));
        QCOMPARE(controller.status(), CatalogLoadStatus::error);
        QCOMPARE(controller.categories().size(), 1);
        QCOMPARE(controller.categories().first().title, QStringLiteral("Çorbalar"));
    }

    void aCreateWithoutARecordCountsOnceReListed()
    {
        FakeCategories fake;
        CategoriesController controller(fake);
        QCOMPARE(awaitResult(controller.save(std::nullopt, QStringLiteral("Tatlılar"), 2, false)).value,
                 std::optional<bool>(true));
        // With no record in the answer the controller has nothing to insert, so it lists once,
        // after the create.
        QCOMPARE(fake.script.calls, (QStringList{"create Tatlılar", "list"}));
        QCOMPARE(controller.categories().size(), 2);
        QCOMPARE(controller.categories().last().isActive, false);

        // The re-list failing after the change: false, the server's change stays made.
        fake.script.steps.push_back(Step{});
        fake.script.fail(QStringLiteral("Sunucu hatası"));
        QCOMPARE(awaitResult(controller.save(std::nullopt, QStringLiteral("İçecekler"), 3, true)).value,
                 std::optional<bool>(false));
        // The controller still shows the two rows from before, while the store already has the
        // third.
        QCOMPARE(controller.categories().size(), 2);
        QCOMPARE(fake.stored.size(), 3);
    }

    void productsSaveSendsTheImageAndReplacesBothLists()
    {
        FakeProducts fake;
        ProductsController controller(fake);
        awaitResult(controller.load());
        // The group id is the number of lists so far, 1 here. It becomes 2 after the save, which
        // shows that the option groups were replaced along with the products.
        QCOMPARE(controller.optionGroups().first().id, qint64(1));
        QVERIFY(*awaitResult(controller.save(std::nullopt, 1, QStringLiteral("Adana"), QString(), 250, true, {},
                                             QByteArray("img")))
                     .value);
        // Index 0 is the first load, so index 1 is the save.
        QCOMPARE(fake.script.calls.at(1), QStringLiteral("create with image"));
        QCOMPARE(controller.optionGroups().first().id, qint64(2));
    }

    void optionsChangesReListBothLists()
    {
        FakeOptions fake;
        OptionsController controller(fake);
        QVERIFY(*awaitResult(controller.saveCategory(std::nullopt, QStringLiteral("Soslar"), 2, true)).value);
        QCOMPARE(fake.script.calls, (QStringList{"saveCategory", "list"}));
        // Nothing was loaded before, so id 1 comes from the list that the change itself made.
        QCOMPARE(controller.categories().first().id, qint64(1));
        QCOMPARE(controller.options().first().id, qint64(1));
    }

    void bulkSavePutsTheAnswerInPlace()
    {
        FakeBulkPrices fake;
        BulkPricesController controller(fake);
        awaitResult(controller.load());
        QCOMPARE(controller.products().first().id, qint64(101));

        QSignalSpy notifications(&controller, &ChangeNotifier::changed);
        fake.script.fail(QStringLiteral("Fiyat negatif olamaz."));
        // The negative price reaches the repository and is refused there, as the two "save"
        // entries in the calls below show. The grid from the load stays in place.
        QCOMPARE(awaitResult(controller.save({BulkPriceEntry{1, 5, -1}})).value, std::optional<bool>(false));
        QCOMPARE(notifications.size(), 2);
        QCOMPARE(controller.status(), CatalogLoadStatus::loaded);
        QCOMPARE(controller.products().first().id, qint64(101));

        QVERIFY(*awaitResult(controller.save({BulkPriceEntry{1, 5, 12}})).value);
        // Id 7 marks the grid that came with the save's answer; no list was needed for it.
        QCOMPARE(controller.products().first().id, qint64(7));
        QCOMPARE(fake.script.calls, (QStringList{"list", "save", "save"}));

        // Saved, but the answer's grid cannot be read: the grid is loaded anew.
        fake.unreadableSave = true;
        QVERIFY(*awaitResult(controller.save({BulkPriceEntry{1, 5, 13}})).value);
        QCOMPARE(fake.script.calls.last(), QStringLiteral("list"));
        // The second successful list gives 100 + 2. The save still counts as true, because only
        // its answer was unreadable.
        QCOMPARE(controller.products().first().id, qint64(102));
        QCOMPARE(controller.status(), CatalogLoadStatus::loaded);
    }

    void completionsAfterDisposalChangeNothing()
    {
        FakeCategories fake;
        auto controller = std::make_unique<CategoriesController>(fake);
        QCoro::Task<void> load = controller->load();
        QCoro::Task<bool> change = controller->save(std::nullopt, QStringLiteral("Tatlılar"), 2, true);
        // Both calls are still waiting in the fake at this point.
        controller->dispose();
        // Created after the disposal so that the notifications from the two starts are not
        // counted.
        QSignalSpy notifications(controller.get(), &ChangeNotifier::changed);
        awaitResult(std::move(load));
        // The create itself went through in the fake, yet the result is false because the
        // controller was disposed of in the meantime.
        QCOMPARE(awaitResult(std::move(change)).value, std::optional<bool>(false));
        QCOMPARE(notifications.size(), 0);
        QVERIFY(controller->categories().isEmpty());

        // Destroyed while waiting: the late answers find nothing to change.
        auto other = std::make_unique<CategoriesController>(fake);
        QCoro::Task<void> late = other->load(true);
        QCoro::Task<bool> lateChange = other->remove(1);
        // The controller goes while both tasks are suspended. The fake must stay, since the
        // waiting calls return into its script.
        other.reset();
        awaitResult(std::move(late));
        QCOMPARE(awaitResult(std::move(lateChange)).value, std::optional<bool>(false));
    }
};

VELNORA_TEST_MAIN(TestCatalogControllers)
#include "tst_catalog_controllers.moc"
