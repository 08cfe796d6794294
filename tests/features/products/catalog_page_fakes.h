/*
 * Supplies in-memory repositories, a host window and input helpers for tests that drive the
 * catalog pages. Each repository override first awaits its `CallLog`, which records the call as
 * text, waits and may throw. Code that changes `stored` comes after that await, so a scripted
 * failure leaves the data untouched. Tests fill `stored` and queue outcomes before they act, then
 * compare the recorded texts. `PageHost` gives the page a window that overlays and snack bars are
 * looked up on.
 */
#pragma once

#include "core/network/api_exception.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/ordering_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/products/presentation/categories_controller.h"
#include "features/products/presentation/options_controller.h"
#include "features/products/presentation/variants_controller.h"

#include <QCoroTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <deque>
#include <optional>

namespace velnora::test {

// The calls a fake repository received; every call waits on a real timer first (as the network
// would) and then fails with the next scripted failure, if any.
class CallLog {
public:
    // Written when a call starts, before its wait, so a call that fails later is listed too.
    QStringList calls;
    // One outcome per coming call, list calls included; nullopt lets that call pass.
    // `succeedNext()` and then `failNext(...)` breaks the second call from now. An empty queue
    // means success.
    std::deque<std::optional<ApiException>> failures;
    int delayMs = 5;

    void failNext(const QString &message) { failures.push_back(ApiException(message, 409)); }
    void succeedNext() { failures.push_back(std::nullopt); }

    QCoro::Task<void> run(QString call)
    {
        calls << call;
        std::optional<ApiException> failure;
        if (!failures.empty()) {
            // Taken before the wait, so overlapping calls get their outcomes in the order they
            // were made, not in the order their timers end.
            failure = failures.front();
            failures.pop_front();
        }
        // The timer resumes the coroutine from the event loop: a test that never awaits or spins
        // the loop sees the call recorded but never finished.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delayMs);
        co_await timer;
        if (failure)
            throw *failure;
    }
    // The calls other than the lists.
    QStringList changes() const
    {
        // {"list", "delete 4", "list"} gives {"delete 4"}; the order of the remaining calls is
        // kept.
        QStringList out;
        for (const QString &call : calls) {
            if (call != u"list")
                out << call;
        }
        return out;
    }
};

// {3, 1, 2} gives "3,1,2"; an empty list gives an empty text.
inline QString idsText(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(u',');
}

inline QString optionalId(std::optional<qint64> id)
{
    return id ? QString::number(*id) : QStringLiteral("new");
}

class FakeCategoriesRepository : public CategoriesRepository {
public:
    CallLog log;
    QList<ProductCategory> stored;

    QCoro::Task<QList<ProductCategory>> list() override
    {
        co_await log.run(QStringLiteral("list"));
        // Read after the wait, so the answer includes changes that other calls made to `stored` in
        // the meantime.
        QList<ProductCategory> copy = stored;
        co_return copy;
    }
    // `title` is used again after the await. Taken by value, it lives in the coroutine frame and
    // does not depend on the caller's string.
    QCoro::Task<std::optional<ProductCategory>> create(QString title, qint64 rank, bool isActive) override
    {
        co_await log.run(QStringLiteral("create %1 rank %2 %3").arg(title).arg(rank).arg(isActive ? 1 : 0));
        // One above the highest stored id, or 1 for an empty list: ids 2 and 7 give 8, so a new id
        // never meets a stored one.
        qint64 id = 1;
        for (const ProductCategory &c : std::as_const(stored))
            id = std::max(id, c.id + 1);
        stored.append(ProductCategory{id, title, rank, isActive});
        // The answer carries no record; the new id can be seen only by listing again.
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ProductCategory>> update(qint64 id, QString title, qint64 rank, bool isActive) override
    {
        co_await log.run(QStringLiteral("update %1 %2 rank %3 %4").arg(id).arg(title).arg(rank).arg(isActive ? 1 : 0));
        for (ProductCategory &c : stored) {
            // An unknown id changes nothing and the call still succeeds.
            if (c.id == id)
                c = ProductCategory{id, title, rank, isActive};
        }
        co_return std::nullopt;
    }
    QCoro::Task<void> remove(qint64 id) override
    {
        co_await log.run(QStringLiteral("delete %1").arg(id));
        stored.removeIf([id](const ProductCategory &c) { return c.id == id; });
    }
    QCoro::Task<void> reorder(QList<qint64> ids) override
    {
        // Only logged: `stored` keeps its order and ranks, so a later `list()` answers the old
        // order.
        co_await log.run(QStringLiteral("reorder ") + idsText(ids));
    }
};

// Changes are logged but not applied: a list after create, update or remove answers what the test
// put into `stored`.
class FakeVariantsRepository : public VariantsRepository {
public:
    CallLog log;
    QList<ProductVariant> stored;

    QCoro::Task<QList<ProductVariant>> list() override
    {
        co_await log.run(QStringLiteral("list"));
        QList<ProductVariant> copy = stored;
        co_return copy;
    }
    QCoro::Task<std::optional<ProductVariant>> create(qint64 categoryId, QString title, bool isActive) override
    {
        // The title comes before the category here, unlike in the parameters: (3, "Boy", true) is
        // logged as "create Boy category 3 1".
        co_await log.run(QStringLiteral("create %1 category %2 %3").arg(title).arg(categoryId).arg(isActive ? 1 : 0));
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ProductVariant>> update(qint64 id, qint64 categoryId, QString title,
                                                      bool isActive) override
    {
        co_await log.run(
            QStringLiteral("update %1 %2 category %3 %4").arg(id).arg(title).arg(categoryId).arg(isActive ? 1 : 0));
        co_return std::nullopt;
    }
    QCoro::Task<void> remove(qint64 id) override { co_await log.run(QStringLiteral("delete %1").arg(id)); }
    QCoro::Task<void> reorder(QList<qint64> ids) override
    {
        co_await log.run(QStringLiteral("reorder ") + idsText(ids));
    }
};

// Only new options and new categories reach `stored`; edits, deletions and reorders are just
// logged.
class FakeOptionsRepository : public OptionsRepository {
public:
    CallLog log;
    OptionsSnapshot stored;

    QCoro::Task<OptionsSnapshot> list() override
    {
        co_await log.run(QStringLiteral("list"));
        OptionsSnapshot copy = stored;
        co_return copy;
    }
    QCoro::Task<void> saveOption(std::optional<qint64> id, qint64 categoryId, QString title, double price,
                                 bool isActive) override
    {
        co_await log.run(QStringLiteral("saveOption %1 %2 category %3 price %4 %5")
                             .arg(optionalId(id), title)
                             .arg(categoryId)
                             .arg(price)
                             .arg(isActive ? 1 : 0));
        // A given id means an edit, which leaves `stored` as it is.
        if (!id) {
            // The id comes from the count before the append: with three options stored the new one
            // gets 103. Nothing is removed here, so these ids do not repeat, but ids set up by a
            // test must stay clear of them.
            stored.options.append(
                ProductOptionItem{100 + stored.options.size(), categoryId, QString(), title, price, 9, isActive});
        }
    }
    QCoro::Task<void> saveCategory(std::optional<qint64> id, QString title, qint64 maxSelection,
                                   bool isActive) override
    {
        co_await log.run(QStringLiteral("saveCategory %1 %2 max %3 %4")
                             .arg(optionalId(id), title)
                             .arg(maxSelection)
                             .arg(isActive ? 1 : 0));
        // Numbered by the categories' own count, so an option and a category may both have id 100.
        if (!id)
            stored.categories.append(
                OptionCategoryItem{100 + stored.categories.size(), title, maxSelection, 9, isActive});
    }
    QCoro::Task<void> deleteOption(qint64 id) override { co_await log.run(QStringLiteral("deleteOption %1").arg(id)); }
    QCoro::Task<void> deleteCategory(qint64 id) override
    {
        co_await log.run(QStringLiteral("deleteCategory %1").arg(id));
    }
    QCoro::Task<void> reorderOptions(QList<qint64> ids) override
    {
        co_await log.run(QStringLiteral("reorderOptions ") + idsText(ids));
    }
    QCoro::Task<void> reorderCategories(QList<qint64> ids) override
    {
        co_await log.run(QStringLiteral("reorderCategories ") + idsText(ids));
    }
};

// A window that hosts the page, its dialogs and its snack bars.
struct PageHost {
    explicit PageHost(int width = 1300, int height = 820)
    {
        window.resize(width, height);
        SnackBar::installHost(&window);
        ModalOverlay::installHost(&window);
    }
    // Call it once per host, as a widget takes one layout. The layout makes `window` the parent of
    // `page`, so the page is deleted with the host.
    void show(QWidget *page)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 16, 0, 0);
        layout->addWidget(page);
        window.show();
        page->show();
        QCoreApplication::processEvents();
    }
    QWidget *card() const
    {
        // The cast is needed because the lookup takes a mutable widget; without an open overlay
        // the result is null.
        ModalOverlay *overlay = ModalOverlay::topmost(const_cast<QWidget *>(&window));
        return overlay ? overlay->card() : nullptr;
    }
    QString shownMessage() const
    {
        SnackBar *bar = SnackBar::shown(const_cast<QWidget *>(&window));
        return bar ? bar->message() : QString();
    }
    QWidget window;
};

// Destroys `page` while its editor is open, as a sign-out does: the editor was saved just before
// (`saved`) or is dismissed just after. True once the editor is gone and its flow has gone on.
inline bool destroyPageUnderItsEditor(PageHost &host, QWidget *page, const QString &saveName, bool saved)
{
    // Turns null when the overlay is destroyed, which is what the wait below looks for.
    QPointer<ModalOverlay> overlay = ModalOverlay::topmost(&host.window);
    if (!overlay)
        return false;
    if (saved) {
        auto *save = overlay->card()->findChild<QPushButton *>(saveName);
        if (!save)
            return false;
        QTest::mouseClick(save, Qt::LeftButton);
        // The click has to answer the overlay at once, while the page still exists. On this and
        // the earlier returns of false, `page` has not been deleted.
        if (!overlay->isAnswered())
            return false;
    }
    // Deleted directly rather than by `deleteLater()`, so the page is gone before the event loop
    // can carry the answer on.
    delete page;
    if (!saved)
        ModalOverlay::closeTopmost(&host.window);
    // The answer reaches the flow from the event loop; the overlay goes after it.
    if (!QTest::qWaitFor([&] { return overlay.isNull(); }))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// Presses `widget`, moves the pointer by `dy` in a few steps and lets go there.
inline void dragBy(QWidget *widget, int dy, int steps = 6)
{
    // Kept in global coordinates, since the widget may move during the drag; each event is mapped
    // back to where the widget is at that moment.
    const QPoint start = widget->mapToGlobal(widget->rect().center());
    QTest::mousePress(widget, Qt::LeftButton, {}, widget->mapFromGlobal(start));
    // The product is divided last, so the final step lands exactly on `dy`: 50 in 6 steps gives 8,
    // 16, 25, 33, 41, 50.
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(widget, widget->mapFromGlobal(start + QPoint(0, dy * step / steps)));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->mapFromGlobal(start + QPoint(0, dy)));
}

} // namespace velnora::test
