/*
 * Drives the catalogue repositories end to end: a flow signs in, its repositories send requests
 * through the shared client, and the tests check both the answer and what a later list returns.
 * Each test builds its own flow, so its changes start from the seeded records. Refusals are taken
 * as ApiException values and compared by status and, in places, by message. Where a repository
 * cannot form the request, such as one with a malformed id, the test calls the client directly and
 * passes the access token itself.
 */
#include "auth_flow_fixture.h"

#include "core/network/api_exception.h"
#include "features/products/data/bulk_prices_api_service.h"
#include "features/products/data/categories_api_service.h"
#include "features/products/data/options_api_service.h"
#include "features/products/data/products_api_service.h"
#include "features/products/data/remote_bulk_prices_repository.h"
#include "features/products/data/remote_categories_repository.h"
#include "features/products/data/remote_options_repository.h"
#include "features/products/data/remote_products_repository.h"
#include "standin_catalog.h"
#include "test_main.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QImage>
#include <QNetworkReply>

using namespace velnora;
using namespace velnora::test;

namespace {

// The catalogue repositories of a signed-in account over the in-process stand-in.
struct CatalogFlow : AuthFlow {
    // The base class has to provide client and repository first, because the initialiser list
    // dereferences both. Login comes last, in the body, and is awaited, so a test never sends a
    // request before the account is signed in.
    explicit CatalogFlow(const standin::StandinAccount &account = ayse())
        : categoriesApi(*client), productsApi(*client), optionsApi(*client), bulkApi(*client),
          categories(categoriesApi, *repository), products(productsApi, *repository), options(optionsApi, *repository),
          bulk(bulkApi, *repository)
    {
        VELNORA_AWAIT(repository->login(account.email, account.password, false));
    }

    // The services stay above the repositories: members are built in declaration order, and each
    // repository is constructed from its service.
    CategoriesApiService categoriesApi;
    ProductsApiService productsApi;
    OptionsApiService optionsApi;
    BulkPricesApiService bulkApi;
    RemoteCategoriesRepository categories;
    RemoteProductsRepository products;
    RemoteOptionsRepository options;
    RemoteBulkPricesRepository bulk;
};

// Keeps the order of the list, so comparing two results also compares the ordering.
QList<qint64> idsOf(const QList<ProductCategory> &categories)
{
    QList<qint64> ids;
    for (const ProductCategory &category : categories)
        ids.append(category.id);
    return ids;
}

// Waits for the task and takes its failure as a value; callers check that it is set before they
// read the status. The template keyword is needed because the type of the awaited result depends
// on the auto parameter.
std::optional<ApiException> apiFailure(auto task)
{
    return awaitResult(std::move(task)).template errorAs<ApiException>();
}

// Encodes the same 8 by 8 red image on each call, so a test can upload one result and compare the
// download with another.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Status and bytes of a plain GET.
QPair<int, QByteArray> download(QNetworkAccessManager &network, const QString &url)
{
    // The captures live in the closure, not in the coroutine frame, so fetch must outlive the
    // task. Awaiting it before the function returns ensures that.
    auto fetch = [&network, url]() -> QCoro::Task<QPair<int, QByteArray>> {
        // The network manager leaves deleting a reply to its caller, hence the owning pointer.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        co_await qCoro(reply.get()).waitForFinished();
        // An HTTP error is returned as a number, for example 404, rather than thrown. Without any
        // HTTP response the attribute is invalid and the status becomes 0.
        co_return qMakePair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
    };
    return VELNORA_AWAIT(fetch());
}

} // namespace

class TestCatalogStandin : public QObject {
    Q_OBJECT
private slots:
    void keepsCategoriesPerBusinessAndGuardsTheirChanges()
    {
        CatalogFlow flow;
        QList<ProductCategory> list = VELNORA_AWAIT(flow.categories.list());
        QCOMPARE(list.size(), 6);
        QCOMPARE(list.first().title, QStringLiteral("ÇORBALAR"));
        // The list includes inactive categories: one of the six is off.
        QCOMPARE(std::count_if(list.begin(), list.end(), [](const auto &c) { return !c.isActive; }), 1);

        const auto created = VELNORA_AWAIT(flow.categories.create(QStringLiteral("Izgaralar"), 7, false));
        QVERIFY(created);
        QCOMPARE(created->isActive, false);
        list = VELNORA_AWAIT(flow.categories.list());
        QCOMPARE(list.last().title, QStringLiteral("Izgaralar"));

        // A reorder must name every category exactly once.
        QList<qint64> ids = idsOf(list);
        // Leaves out the first id, so six of the seven categories are named.
        const auto partial = apiFailure(flow.categories.reorder(ids.mid(1)));
        QVERIFY(partial);
        QCOMPARE(partial->statusCode, std::optional<int>(422));
        // The reversed order differs from the stored one, so a reorder that was accepted but not
        // applied would show in the next list.
        std::reverse(ids.begin(), ids.end());
        VELNORA_AWAIT(flow.categories.reorder(ids));
        QCOMPARE(idsOf(VELNORA_AWAIT(flow.categories.list())), ids);

        // Category 1 still has dependents and is refused with 409. The category created above has
        // none, so its removal brings the count from seven back to six.
        const auto inUse = apiFailure(flow.categories.remove(1));
        QVERIFY(inUse);
        QCOMPARE(inUse->statusCode, std::optional<int>(409));
        QCOMPARE(inUse->message, QStringLiteral("Bu kategoriye bağlı ürün veya varyant var."));
        VELNORA_AWAIT(flow.categories.remove(created->id));
        QCOMPARE(VELNORA_AWAIT(flow.categories.list()).size(), 6);

        // Another business sees its own short list.
        CatalogFlow other(AuthFlow::zeynep());
        QCOMPARE(VELNORA_AWAIT(other.categories.list()).size(), 2);
    }

    void servesProductImagesAndChecksUploads()
    {
        CatalogFlow flow;
        const ProductsSnapshot snapshot = VELNORA_AWAIT(flow.products.list());
        QCOMPARE(snapshot.optionGroups.size(), 3);
        QMap<QString, std::optional<QString>> images;
        for (const ProductItem &product : snapshot.products)
            images.insert(product.title, product.imageUrl);
        QCOMPARE(images.value(QStringLiteral("İşkembe Çorbası")), std::nullopt);
        const auto webp = download(flow.network, *images.value(QStringLiteral("Adana Kebap")));
        QCOMPARE(webp.first, 200);
        // A WebP file is a RIFF container and starts with that tag.
        QVERIFY(webp.second.startsWith("RIFF"));
        // This product has an image address with nothing behind it, which gives 404 instead of a
        // null address.
        QCOMPARE(download(flow.network, *images.value(QStringLiteral("Beyti Sarma"))).first, 404);

        const auto created = VELNORA_AWAIT(flow.products.create(2, QStringLiteral("Ciğer Şiş"), QString(), 280, true,
                                                                {21}, pngBytes()));
        QVERIFY(created && created->imageUrl);
        // The upload comes back byte for byte, not re-encoded.
        QCOMPARE(download(flow.network, *created->imageUrl).second, pngBytes());

        // The explicit length of 10 keeps the zero bytes; without it the array would end at the
        // first one, after seven bytes.
        const auto gif = apiFailure(flow.products.create(2, QStringLiteral("Kuzu Şiş"), QString(), 300, true, {},
                                                         QByteArray("GIF89a\x01\x00\x01\x00", 10)));
        QVERIFY(gif);
        QCOMPARE(gif->statusCode, std::optional<int>(422));
        // Starts like a JPEG and holds 3 + 4194304 = 4194307 bytes, three more than 4 MiB.
        const auto large = apiFailure(flow.products.create(2, QStringLiteral("Kuzu Şiş"), QString(), 300, true, {},
                                                           QByteArray("\xFF\xD8\xFF", 3) + QByteArray(4194304, 'x')));
        QVERIFY(large);
        QCOMPARE(large->statusCode, std::optional<int>(422));
    }

    void answersChangesWithoutRecordsOnRequest()
    {
        CatalogFlow flow;
        // With this set a change is still carried out but its answer carries no record. The
        // repository then gives nullopt, and only listing again shows the effect: 6 + 1 = 7
        // categories, and later the price 333.
        standin::StandinCatalog::of(flow.server).answerWithoutRecords = true;
        QCOMPARE(VELNORA_AWAIT(flow.categories.create(QStringLiteral("Izgaralar"), 7, true)), std::nullopt);
        QCOMPARE(VELNORA_AWAIT(flow.categories.list()).size(), 7);

        const BulkPricesSnapshot grid = VELNORA_AWAIT(flow.bulk.list());
        // A reference into grid, which must therefore stay alive while row is used.
        const BulkPriceProduct &row = grid.products.at(3); // Adana Kebap, category 2
        // firstKey needs a map with at least one price.
        const qint64 variant = row.prices.firstKey();
        QCOMPARE(VELNORA_AWAIT(flow.bulk.save({BulkPriceEntry{row.id, variant, 333}})), std::nullopt);
        QCOMPARE(VELNORA_AWAIT(flow.bulk.list()).products.at(3).prices.value(variant), 333.0);
    }

    // Every kind of entry answers an unknown id and a body without a title or a valid status alike.
    void refusesUnknownIdsAndIncompleteEntries_data()
    {
        QTest::addColumn<QString>("path");
        // An id that is present, so a refusal of the body cannot be mistaken for an unknown id.
        QTest::addColumn<int>("existingId");
        QTest::addColumn<QString>("notFound");
        QTest::newRow("categories") << QStringLiteral("categories") << 1 << QStringLiteral("Kategori bulunamadı.");
        QTest::newRow("variants") << QStringLiteral("variants") << 11 << QStringLiteral("Varyant bulunamadı.");
        QTest::newRow("products") << QStringLiteral("products") << 101 << QStringLiteral("Ürün bulunamadı.");
        QTest::newRow("option categories") << QStringLiteral("option-categories") << 21
                                           << QStringLiteral("Seçenek kategorisi bulunamadı.");
        QTest::newRow("options") << QStringLiteral("options") << 31 << QStringLiteral("Seçenek bulunamadı.");
    }

    void refusesUnknownIdsAndIncompleteEntries()
    {
        QFETCH(QString, path);
        QFETCH(int, existingId);
        QFETCH(QString, notFound);
        CatalogFlow flow;
        const QString token = VELNORA_AWAIT(flow.repository->accessToken()).value_or(QString());
        QVERIFY(!token.isEmpty());
        // A complete body, so the 404 below comes from the id and not from a missing field.
        const QJsonObject titled{{QStringLiteral("title"), QStringLiteral("Yeni")}, {QStringLiteral("status"), 1}};
        // Joins status and message, as in "404 Kategori bulunamadı.". A request that succeeds
        // gives an empty string and so fails the comparison.
        const auto refusal = [](std::optional<ApiException> failure) {
            return failure ? QStringLiteral("%1 %2").arg(failure->statusCode.value_or(0)).arg(failure->message)
                           : QString();
        };

        QCOMPARE(refusal(apiFailure(flow.client->put(path + QStringLiteral("/999"), titled, token))),
                 QStringLiteral("404 ") + notFound);
        QCOMPARE(refusal(apiFailure(flow.client->deleteRequest(path + QStringLiteral("/999"), token))),
                 QStringLiteral("404 ") + notFound);
        // An id that is not a number is answered like an unknown one.
        QCOMPARE(refusal(apiFailure(flow.client->deleteRequest(path + QStringLiteral("/x1"), token))),
                 QStringLiteral("404 ") + notFound);
        const QString existing = path + QStringLiteral("/") + QString::number(existingId);
        // Both fields are wrong here. The title is reported first, and a title of blanks counts as
        // missing.
        QCOMPARE(refusal(apiFailure(flow.client->put(
                     existing, {{QStringLiteral("title"), QStringLiteral("  ")}, {QStringLiteral("status"), 2}}, token))),
                 QStringLiteral("422 Başlık zorunludur."));
        // With a proper title the check reaches the status, where 2 is out of range.
        QCOMPARE(refusal(apiFailure(flow.client->post(
                     path, token, QJsonObject{{QStringLiteral("title"), QStringLiteral("Yeni")},
                                              {QStringLiteral("status"), 2}}))),
                 QStringLiteral("422 Durum 0 veya 1 olmalıdır."));
    }

    void checksBulkPricesBeforeStoringAny()
    {
        CatalogFlow flow;
        const BulkPricesSnapshot grid = VELNORA_AWAIT(flow.bulk.list());
        const BulkPriceProduct &row = grid.products.at(3);
        const qint64 variant = row.prices.firstKey();
        // The first entry is valid by itself; the -1 in the second refuses the whole batch.
        const auto negative =
            apiFailure(flow.bulk.save({BulkPriceEntry{row.id, variant, 10}, BulkPriceEntry{row.id, variant, -1}}));
        QVERIFY(negative);
        QCOMPARE(negative->statusCode, std::optional<int>(422));
        // The variant comes from a row of another category, so the pair is refused although both
        // ids exist.
        const auto otherCategory = apiFailure(flow.bulk.save({BulkPriceEntry{101, variant, 10}})); // a soup
        QVERIFY(otherCategory);
        const auto saved = VELNORA_AWAIT(flow.bulk.save({BulkPriceEntry{row.id, variant, 12.5}}));
        QVERIFY(saved);
        // A save answered with records returns the refreshed grid, and the fraction survives.
        QCOMPARE(saved->products.at(3).prices.value(variant), 12.5);
    }
};

VELNORA_TEST_MAIN(TestCatalogStandin)
#include "tst_catalog_standin.moc"
