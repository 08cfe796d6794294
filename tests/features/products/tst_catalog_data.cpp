/*
 * Checks the catalog's data layer in two steps: how records and snapshots are read from JSON, and
 * how the five remote repositories talk to the server. The reading tests feed JSON text straight
 * to the fromJson functions and expect either values or a JsonFormatError. The repository tests
 * run a Fixture in which a call passes from repository to API service to the REST client and on to
 * a scripted local responder, which records the request and plays back an answer. They cover the
 * exact requests, the missing session token, changes whose answer has no readable record, and
 * lists served from the local database when the server is unreachable.
 */
#include "core/json/json_format_error.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "features/auth/data/auth_repository.h"
#include "features/products/data/bulk_prices_api_service.h"
#include "features/products/data/categories_api_service.h"
#include "features/products/data/options_api_service.h"
#include "features/products/data/products_api_service.h"
#include "features/products/data/remote_bulk_prices_repository.h"
#include "features/products/data/remote_categories_repository.h"
#include "features/products/data/remote_options_repository.h"
#include "features/products/data/remote_products_repository.h"
#include "features/products/data/remote_variants_repository.h"
#include "features/products/data/variants_api_service.h"

#include "await_result.h"
#include "scripted_http_responder.h"
#include "test_environment.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QtTest>

#include <functional>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;

namespace {

// Malformed text gives an empty object and no error, so the reader would then refuse it for its
// missing fields. Keep the JSON of the "refused" rows well formed, or they pass for the wrong
// reason.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The record read from `json`, or none when the reader refused it with a JsonFormatError.
template <typename Record>
std::optional<Record> readOrNone(const QJsonObject &json)
{
    // Only the format error is turned into "none"; another exception would go on to the test and
    // fail it.
    try {
        return Record::fromJson(json);
    } catch (const JsonFormatError &) {
        return std::nullopt;
    }
}

// Only the access token matters to these tests. The other methods finish at once with empty
// results to satisfy the interface.
class FakeAuth : public AuthRepository {
public:
    // Shows up in requests as the header "Bearer tok". Tests change it to play a missing session.
    std::optional<QString> token = QStringLiteral("tok");

    QCoro::Task<AuthUser> login(QString, QString, bool) override { co_return AuthUser{}; }
    QCoro::Task<std::optional<AuthUser>> restoreSession() override { co_return std::nullopt; }
    QCoro::Task<std::optional<AuthUser>> refreshCurrentUser() override { co_return std::nullopt; }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<std::optional<QString>> accessToken() override
    {
        std::optional<QString> copy = token; // QCoro 0.8 would move a member out
        co_return copy;
    }
};

// Retry waits of 10 and 20 ms keep the test with dropped connections short, while the deadline of
// 5 seconds leaves a slow machine room to answer.
ApiClient::Timing quickTiming()
{
    ApiClient::Timing timing;
    timing.attemptDeadline = 5000ms;
    timing.firstRetryWait = 10ms;
    timing.laterRetryWait = 20ms;
    return timing;
}

// The five repositories over the real REST client on a scripted responder and a real database.
struct Fixture {
    // Members are built in the order they are declared, whatever the order here. The database
    // needs the environment's folder, the client needs the server's address, the network manager
    // and the database, the services need the client, and the repositories need their service and
    // the auth object. Moving a declaration can hand a constructor something not yet built.
    Fixture()
        : database(env.root() + QStringLiteral("/velnora_offline.db")),
          client(server.url(QStringLiteral("/velnora/v1")), network, database, quickTiming()),
          categoriesApi(client), variantsApi(client), productsApi(client), optionsApi(client), bulkApi(client),
          categories(categoriesApi, auth), variants(variantsApi, auth), products(productsApi, auth),
          options(optionsApi, auth), bulk(bulkApi, auth)
    {
        // Used when no answer is queued. An empty "data" object is enough for a change to count as
        // done, whereas a list cannot be read from it.
        server.setFallback(ScriptedAnswer::json(200, QByteArray(R"({"data":{}})")));
    }

    // Declared first and so destroyed last, after the database whose file lies in its folder.
    TestEnvironment env;
    ScriptedHttpResponder server;
    QNetworkAccessManager network;
    LocalDatabase database;
    ApiClient client;
    // Has to stand before the repositories, which get it in their constructors.
    FakeAuth auth;
    CategoriesApiService categoriesApi;
    VariantsApiService variantsApi;
    ProductsApiService productsApi;
    OptionsApiService optionsApi;
    BulkPricesApiService bulkApi;
    RemoteCategoriesRepository categories;
    RemoteVariantsRepository variants;
    RemoteProductsRepository products;
    RemoteOptionsRepository options;
    RemoteBulkPricesRepository bulk;
};

using Operation = std::function<QCoro::Task<void>(Fixture &)>;

// Runs a repository operation to its end, whatever it gives.
template <typename T>
QCoro::Task<void> ignoring(QCoro::Task<T> task)
{
    // The task was taken by value, so this coroutine's frame owns it until it ends. The result is
    // dropped, which lets operations of different result types share the one Operation type, but
    // an exception still passes through; the check for the 401 relies on that.
    co_await std::move(task);
}

} // namespace

// Lets QtTest store an Operation in a data column. The macro has to stand at global scope, hence
// its place after the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class TestCatalogData : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and each data row. The availability object is
    // shared by the whole process, so without the reset the test that drops connections could
    // affect the ones after it.
    void init() { ConnectionAvailability::instance().reset(); }

    // For rows marked as not valid, the id and shown columns are fillers that the test does not
    // read.
    void readsCategoriesStrictly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("shown");
        // Begins with a comma because it is put after the id and status of a row; the closing
        // brace is added last.
        const QByteArray rest = R"(,"title":"Çorbalar","rank":2)";
        QTest::newRow("status 1") << R"({"id":12,"status":1)" + rest + "}" << true << qint64(12) << true;
        QTest::newRow("status 1.0") << R"({"id":12,"status":1.0)" + rest + "}" << true << qint64(12) << true;
        // The fraction is cut off before the comparison, so 1.7 counts as 1 and the category is
        // shown.
        QTest::newRow("status 1.7") << R"({"id":12,"status":1.7)" + rest + "}" << true << qint64(12) << true;
        // Only 1 means shown. Other numbers, here 2, 0 and -1, are accepted and mean hidden.
        QTest::newRow("status 2") << R"({"id":12,"status":2)" + rest + "}" << true << qint64(12) << false;
        QTest::newRow("status 0") << R"({"id":12,"status":0)" + rest + "}" << true << qint64(12) << false;
        QTest::newRow("status -1") << R"({"id":12,"status":-1)" + rest + "}" << true << qint64(12) << false;
        // A number written as text is refused and not converted; the same holds for the id further
        // down.
        QTest::newRow("status text") << R"({"id":12,"status":"1")" + rest + "}" << false << qint64(0) << false;
        QTest::newRow("status missing") << R"({"id":12)" + rest + "}" << false << qint64(0) << false;
        QTest::newRow("id 12.0") << R"({"id":12.0,"status":1)" + rest + "}" << true << qint64(12) << true;
        QTest::newRow("id 12.9") << R"({"id":12.9,"status":1)" + rest + "}" << true << qint64(12) << true;
        // Cut towards zero, giving -3 and not -4.
        QTest::newRow("id -3.5") << R"({"id":-3.5,"status":1)" + rest + "}" << true << qint64(-3) << true;
        QTest::newRow("id text") << R"({"id":"12","status":1)" + rest + "}" << false << qint64(0) << false;
        // A number too large for a 64-bit integer is refused and not clamped.
        QTest::newRow("id 1e300") << R"({"id":1e300,"status":1)" + rest + "}" << false << qint64(0) << false;
        QTest::newRow("id null") << R"({"id":null,"status":1)" + rest + "}" << false << qint64(0) << false;
        // Written out in full because the shared ending already has a title and a rank.
        QTest::newRow("title null") << QByteArray(R"({"id":1,"status":1,"title":null,"rank":1})") << false
                                    << qint64(0) << false;
        QTest::newRow("rank missing") << QByteArray(R"({"id":1,"status":1,"title":"A"})") << false << qint64(0)
                                      << false;
    }
    void readsCategoriesStrictly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const auto category = readOrNone<ProductCategory>(parse(json));
        // Checked before the record is opened, so a row that is wrongly refused fails here and
        // never reads an empty optional.
        QCOMPARE(category.has_value(), valid);
        if (!valid)
            return;
        QFETCH(qint64, id);
        QFETCH(bool, shown);
        QCOMPARE(category->id, id);
        QCOMPARE(category->isActive, shown);
        // Title and rank are the same in every valid row, since they come from the shared ending.
        QCOMPARE(category->title, QStringLiteral("Çorbalar"));
        QCOMPARE(category->rank, qint64(2));
    }

    // The extra text goes in just before the closing brace of a complete product, so each row
    // differs from the base record only in the optional fields.
    void readsProductsOptionalFields_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("hasImage");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QList<qint64>>("optionIds");
        QTest::newRow("all missing") << QByteArray() << true << QString() << false << QString() << QList<qint64>{};
        // Null counts the same as a missing field for all three: empty description, no image, no
        // option categories.
        QTest::newRow("nulls") << QByteArray(R"(,"description":null,"image_url":null,"option_category_ids":null)")
                               << true << QString() << false << QString() << QList<qint64>{};
        // An empty address is kept as a present value and is not turned into "no image".
        QTest::newRow("empty image kept") << QByteArray(R"(,"image_url":"","description":"Acılı")") << true
                                          << QStringLiteral("Acılı") << true << QString() << QList<qint64>{};
        // Ids are cut like those of categories: 5.9 becomes 5.
        QTest::newRow("ids truncated") << QByteArray(R"(,"option_category_ids":[3,4.0,5.9])") << true << QString()
                                       << false << QString() << QList<qint64>{3, 4, 5};
        // One bad element refuses the whole product; it is not skipped.
        QTest::newRow("id element text") << QByteArray(R"(,"option_category_ids":[3,"4"])") << false << QString()
                                         << false << QString() << QList<qint64>{};
        QTest::newRow("ids an object") << QByteArray(R"(,"option_category_ids":{})") << false << QString() << false
                                       << QString() << QList<qint64>{};
        QTest::newRow("description a number") << QByteArray(R"(,"description":5)") << false << QString() << false
                                              << QString() << QList<qint64>{};
        QTest::newRow("image a number") << QByteArray(R"(,"image_url":5)") << false << QString() << false
                                        << QString() << QList<qint64>{};
    }
    void readsProductsOptionalFields()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, valid);
        const QByteArray json =
            R"({"id":7,"category_id":2,"category_name":"Kebaplar","title":"Adana","rank":1,"price":250,"status":1)" +
            extra + "}";
        const auto product = readOrNone<ProductItem>(parse(json));
        QCOMPARE(product.has_value(), valid);
        if (!valid)
            return;
        QFETCH(QString, description);
        QFETCH(bool, hasImage);
        QFETCH(QString, image);
        QFETCH(QList<qint64>, optionIds);
        QCOMPARE(product->description, description);
        // Needs its own column, because a null and an empty QString compare equal: the image
        // column alone could not tell a missing address from an empty one.
        QCOMPARE(product->imageUrl.has_value(), hasImage);
        if (hasImage)
            QCOMPARE(*product->imageUrl, image);
        QCOMPARE(product->optionCategoryIds, optionIds);
        // The JSON has the whole number 250, which is read into a floating-point price.
        QCOMPARE(product->price, 250.0);
    }

    // The two counts depend on the kind: products and option groups, option categories and
    // options, or bulk rows and variants.
    void readsSnapshots_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("firstCount");
        QTest::addColumn<int>("secondCount");
        const QByteArray product =
            R"({"id":7,"category_id":2,"category_name":"K","title":"Adana","rank":1,"price":250,"status":1})";
        // The option groups may be missing or null and then count as empty, while the products
        // list itself is required.
        QTest::newRow("products without option groups")
            << "products" << R"({"products":[)" + product + "]}" << true << 1 << 0;
        QTest::newRow("products with null option groups")
            << "products" << R"({"products":[)" + product + R"(],"option_categories":null})" << true << 1 << 0;
        QTest::newRow("products with groups")
            << "products" << QByteArray(R"({"products":[],"option_categories":[{"id":1,"title":"Soslar"}]})") << true << 0 << 1;
        QTest::newRow("products missing") << "products" << QByteArray(R"({"option_categories":[]})") << false << 0
                                          << 0;
        QTest::newRow("products null") << "products" << QByteArray(R"({"products":null})") << false << 0 << 0;
        // A single element of the wrong type refuses the whole snapshot.
        QTest::newRow("product element not an object")
            << "products" << QByteArray(R"({"products":[5]})") << false << 0 << 0;
        // Both lists are required here, unlike in the products snapshot; empty ones are fine.
        QTest::newRow("options both lists") << "options" << QByteArray(R"({"categories":[],"options":[]})") << true
                                            << 0 << 0;
        QTest::newRow("options without options") << "options" << QByteArray(R"({"categories":[]})") << false << 0
                                                 << 0;
        QTest::newRow("options without categories") << "options" << QByteArray(R"({"options":[]})") << false << 0
                                                    << 0;
        const QByteArray variant = R"({"id":5,"category_id":2,"title":"Büyük","rank":1})";
        // The row has no prices and is still accepted, but a missing rank is refused for rows and
        // variants alike, as the next two cases show.
        QTest::newRow("bulk grid") << "bulk"
                                   << R"({"products":[{"id":7,"category_id":2,"category_name":"K","title":"A","rank":1}],"variants":[)" +
                                          variant + "]}"
                                   << true << 1 << 1;
        QTest::newRow("bulk row without rank")
            << "bulk" << QByteArray(R"({"products":[{"id":7,"category_id":2,"category_name":"K","title":"A"}],"variants":[]})")
            << false << 0 << 0;
        QTest::newRow("bulk variant without rank")
            << "bulk" << QByteArray(R"({"products":[],"variants":[{"id":5,"category_id":2,"title":"Büyük"}]})")
            << false << 0 << 0;
        QTest::newRow("bulk without variants") << "bulk" << QByteArray(R"({"products":[]})") << false << 0 << 0;
    }
    void readsSnapshots()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, data);
        QFETCH(bool, valid);
        const QJsonObject json = parse(data);
        // Starts at -1, which no list size can equal, so a count that was never set cannot match a
        // row.
        int first = -1;
        int second = -1;
        try {
            if (kind == u"products") {
                const ProductsSnapshot snapshot = ProductsSnapshot::fromJson(json);
                first = int(snapshot.products.size());
                second = int(snapshot.optionGroups.size());
            } else if (kind == u"options") {
                const OptionsSnapshot snapshot = OptionsSnapshot::fromJson(json);
                first = int(snapshot.categories.size());
                second = int(snapshot.options.size());
            } else {
                const BulkPricesSnapshot snapshot = BulkPricesSnapshot::fromJson(json);
                first = int(snapshot.products.size());
                second = int(snapshot.variants.size());
            }
        } catch (const JsonFormatError &) {
            // A refusal is right only for rows that expect one. The return skips the counts, which
            // mean nothing then.
            QVERIFY(!valid);
            return;
        }
        // Reached only when the snapshot was read, so this catches rows that should have been
        // refused.
        QVERIFY(valid);
        QTEST(first, "firstCount");
        QTEST(second, "secondCount");
    }

    // Prices end up in a map from variant id to price, so the order of the array matters only for
    // duplicates.
    void readsBulkPrices()
    {
        const auto row = readOrNone<BulkPriceProduct>(parse(
            R"({"id":7,"category_id":2,"category_name":"K","title":"A","rank":1,
                "prices":[{"variant_id":5,"price":10},{"variant_id":6,"price":12.5},{"variant_id":5,"price":11}]})"));
        QVERIFY(row);
        // Variant 5 appears twice, first with 10 and then with 11. The later price replaces the
        // earlier one, so three entries leave two prices.
        QCOMPARE(row->prices.size(), 2);
        QCOMPARE(row->prices.value(5), 11.0);
        QCOMPARE(row->prices.value(6), 12.5);

        const auto withoutPrices =
            readOrNone<BulkPriceProduct>(parse(R"({"id":7,"category_id":2,"category_name":"K","title":"A","rank":1})"));
        QVERIFY(withoutPrices);
        // A product without the prices field is valid and has no prices yet.
        QVERIFY(withoutPrices->prices.isEmpty());
        // An entry must have both its variant and its price; one incomplete entry refuses the
        // whole row.
        QVERIFY(!readOrNone<BulkPriceProduct>(parse(
            R"({"id":7,"category_id":2,"category_name":"K","title":"A","rank":1,"prices":[{"variant_id":5}]})")));
        QVERIFY(!readOrNone<BulkPriceProduct>(
            parse(R"({"id":7,"category_id":2,"category_name":"K","title":"A","rank":1,"prices":[5]})")));
    }

    void writesABulkPriceEntryInKeyOrder()
    {
        const BulkPriceEntry entry{3, 5, 12.5};
        // Compared as bytes because the order of keys is the point. A QJsonObject would sort them
        // and put "price" first, so the entry must not go through one on its way out.
        QCOMPARE(entry.toJson().toJson(), QByteArray(R"({"product_id":3,"variant_id":5,"price":12.5})"));
    }

    // Each row holds one repository call with the method, path and body it must produce. Paths are
    // relative to the base address, and bodies are compared byte for byte, so key order, number
    // format and UTF-8 text all count.
    void sendsEveryOperation_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // Turns plain literals into the column types, so that each row below stays short. An empty
        // body stands for a request without content.
        auto row = [](const char *name, Operation operation, const char *method, const char *path,
                      const QByteArray &body) {
            QTest::newRow(name) << operation << QByteArray(method) << QString::fromUtf8(path) << body;
        };
        row("categories list", [](Fixture &f) { return ignoring(f.categories.list()); }, "GET", "categories", {});
        // Visibility travels as a number: false is sent as status 0 and true as 1.
        row("category create hidden",
            [](Fixture &f) { return ignoring(f.categories.create(QStringLiteral("Tatlılar"), 4, false)); }, "POST",
            "categories", R"({"title":"Tatlılar","rank":4,"status":0})");
        // The spaces around the title must arrive as given, so the data layer does not trim.
        row("category update shown",
            [](Fixture &f) { return ignoring(f.categories.update(9, QStringLiteral(" Izgara "), 2, true)); }, "PUT",
            "categories/9", R"({"title":" Izgara ","rank":2,"status":1})");
        row("category delete", [](Fixture &f) { return ignoring(f.categories.remove(9)); }, "DELETE", "categories/9",
            {});
        // A reorder sends the ids in exactly the given order under one "ids" key; their position
        // is the only ordering information.
        row("categories reorder", [](Fixture &f) { return ignoring(f.categories.reorder({4, 2, 7})); }, "PUT",
            "categories/order", R"({"ids":[4,2,7]})");
        row("variants list", [](Fixture &f) { return ignoring(f.variants.list()); }, "GET", "variants", {});
        row("variant create",
            [](Fixture &f) { return ignoring(f.variants.create(3, QStringLiteral("Büyük"), true)); }, "POST",
            "variants", R"({"category_id":3,"title":"Büyük","status":1})");
        row("variant update",
            [](Fixture &f) { return ignoring(f.variants.update(8, 3, QStringLiteral("Yarım"), false)); }, "PUT",
            "variants/8", R"({"category_id":3,"title":"Yarım","status":0})");
        row("variant delete", [](Fixture &f) { return ignoring(f.variants.remove(8)); }, "DELETE", "variants/8", {});
        row("variants reorder", [](Fixture &f) { return ignoring(f.variants.reorder({8})); }, "PUT", "variants/order",
            R"({"ids":[8]})");
        row("products list", [](Fixture &f) { return ignoring(f.products.list()); }, "GET", "products", {});
        // Without an image the "image_base64" key is left out entirely, while an empty description
        // is still sent as an empty string. The option ids keep their order, 3 before 1.
        row("product create without image",
            [](Fixture &f) {
                return ignoring(f.products.create(2, QStringLiteral("Adana"), QString(), 250.5, true, {3, 1},
                                                  std::nullopt));
            },
            "POST", "products",
            R"({"category_id":2,"title":"Adana","description":"","price":250.5,"status":1,"option_category_ids":[3,1]})");
        // The image travels inside the JSON as base64: its six bytes become eight characters. The
        // length is passed explicitly with the literal. The price 250 is written without a decimal
        // part.
        row("product update with image",
            [](Fixture &f) {
                return ignoring(f.products.update(7, 2, QStringLiteral("Adana"), QStringLiteral("Acılı"), 250, false,
                                                  {}, QByteArray("\x89PNG\r\n", 6)));
            },
            "PUT", "products/7",
            R"({"category_id":2,"title":"Adana","description":"Acılı","price":250,"status":0,"option_category_ids":[],"image_base64":"iVBORw0K"})");
        row("product delete", [](Fixture &f) { return ignoring(f.products.remove(7)); }, "DELETE", "products/7", {});
        row("products reorder", [](Fixture &f) { return ignoring(f.products.reorder({7, 1})); }, "PUT",
            "products/order", R"({"ids":[7,1]})");
        row("options list", [](Fixture &f) { return ignoring(f.options.list()); }, "GET", "options", {});
        // One method serves both cases: without an id it posts to the collection, and with an id,
        // as in the next row, it puts to "options/11". The negative price is passed on unchanged.
        row("new option",
            [](Fixture &f) {
                return ignoring(f.options.saveOption(std::nullopt, 4, QStringLiteral("Acı Sos"), -2.5, true));
            },
            "POST", "options", R"({"category_id":4,"title":"Acı Sos","price":-2.5,"status":1})");
        row("changed option",
            [](Fixture &f) { return ignoring(f.options.saveOption(11, 4, QStringLiteral("Acı Sos"), 5, false)); },
            "PUT", "options/11", R"({"category_id":4,"title":"Acı Sos","price":5,"status":0})");
        row("new option category",
            [](Fixture &f) { return ignoring(f.options.saveCategory(std::nullopt, QStringLiteral("Soslar"), 2, true)); },
            "POST", "option-categories", R"({"title":"Soslar","max_selection":2,"status":1})");
        // A maximum of 0 is sent as a number like any other and is not dropped as empty.
        row("changed option category",
            [](Fixture &f) { return ignoring(f.options.saveCategory(4, QStringLiteral("Soslar"), 0, true)); }, "PUT",
            "option-categories/4", R"({"title":"Soslar","max_selection":0,"status":1})");
        row("option delete", [](Fixture &f) { return ignoring(f.options.deleteOption(11)); }, "DELETE", "options/11",
            {});
        row("option category delete", [](Fixture &f) { return ignoring(f.options.deleteCategory(4)); }, "DELETE",
            "option-categories/4", {});
        row("options reorder", [](Fixture &f) { return ignoring(f.options.reorderOptions({11, 12})); }, "PUT",
            "options/order", R"({"ids":[11,12]})");
        row("option categories reorder", [](Fixture &f) { return ignoring(f.options.reorderCategories({5, 4})); },
            "PUT", "option-categories/order", R"({"ids":[5,4]})");
        row("bulk list", [](Fixture &f) { return ignoring(f.bulk.list()); }, "GET", "bulk-prices", {});
        // Both prices go out in a single request, and the price of 0 is sent too, not skipped.
        row("bulk save", [](Fixture &f) { return ignoring(f.bulk.save({{3, 5, 12.5}, {3, 6, 0}})); }, "PUT",
            "bulk-prices",
            R"({"prices":[{"product_id":3,"variant_id":5,"price":12.5},{"product_id":3,"variant_id":6,"price":0}]})");
    }
    void sendsEveryOperation()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        Fixture f;
        awaitResult(operation(f)); // list answers of {} fail to read; only the request matters here
        // Exactly one request: an answer that cannot be read is not asked for again.
        QCOMPARE(f.server.requests().size(), 1);
        const RecordedRequest &request = f.server.requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, u"/velnora/v1/"_qs + path);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        // For a list this is empty, so the check also proves that a GET carries no body.
        QCOMPARE(request.body, body);

        // Without a token nothing is sent and the failure is the session's 401.
        f.server.clearRequests();
        f.auth.token = QString();
        const Outcome<Done> outcome = awaitResult(operation(f));
        // The exception has passed through the ignoring wrapper and is kept in the outcome, where
        // its type can be asked for.
        const auto failure = outcome.errorAs<ApiException>();
        QVERIFY(failure);
        QCOMPARE(failure->message, QStringLiteral("Oturum bilgisi bulunamadı. Lütfen yeniden giriş yapın."));
        QCOMPARE(failure->statusCode, std::optional<int>(401));
        // Must stay apart from a connection failure, which has this flag set in the cache test
        // below.
        QVERIFY(!failure->isNetworkError);
        QVERIFY(f.server.requests().isEmpty());
    }

    void takesAChangeWithoutAReadableRecordAsDone()
    {
        Fixture f;
        // The answers are used up in this order by the four calls below: an empty data object, a
        // category whose id is text, no data at all, and finally a proper record.
        f.server.enqueue({ScriptedAnswer::json(201, QByteArray(R"({"data":{}})")),
                          ScriptedAnswer::json(200, QByteArray(R"({"data":{"category":{"id":"9"}}})")),
                          ScriptedAnswer::json(200, QByteArray(R"({"message":"Kaydedildi"})")),
                          ScriptedAnswer::json(
                              200, QByteArray(R"({"data":{"category":{"id":9,"title":"Izgara","rank":2,"status":1}}})"))});
        QCOMPARE(VELNORA_AWAIT(f.categories.create(QStringLiteral("Izgara"), 2, true)), std::nullopt);
        // The text id makes the record unreadable, yet the update counts as done: the result is
        // empty and no exception comes out.
        QCOMPARE(VELNORA_AWAIT(f.categories.update(9, QStringLiteral("Izgara"), 2, true)), std::nullopt);
        // Here even the data object is missing, and the bulk save is still taken as done.
        QCOMPARE(VELNORA_AWAIT(f.bulk.save({{3, 5, 1}})), std::nullopt);
        // The same call as before, now with a numeric id in the answer, so a record does come
        // back.
        const auto read = VELNORA_AWAIT(f.categories.update(9, QStringLiteral("Izgara"), 2, true));
        QVERIFY(read);
        QCOMPARE(read->id, qint64(9));

        // A list answer of the wrong shape is a format error, not a connection failure.
        f.server.enqueue(ScriptedAnswer::json(200, QByteArray(R"({"data":{"categories":{}}})")));
        const Outcome<QList<ProductCategory>> list = awaitResult(f.categories.list());
        QVERIFY(list.errorAs<JsonFormatError>());
        QVERIFY(!list.errorAs<ApiException>());
    }

    void answersAListFromTheReadCacheOfTheSameScopeOnly()
    {
        Fixture f;
        // Set before the first list, so that its answer is stored under scope 5.
        VELNORA_AWAIT(f.database.setActiveScope(5));
        f.server.enqueue(ScriptedAnswer::json(
            200,
            QByteArray(
                R"({"data":{"products":[{"id":7,"category_id":2,"category_name":"K","title":"Adana","rank":1,"price":250,"status":1}]}})")));
        // This successful read is what fills the cache for the next call.
        QCOMPARE(VELNORA_AWAIT(f.products.list()).products.size(), 1);

        // The server is down (it drops every connection from now on).
        f.server.setFallback(ScriptedAnswer::dropConnection());
        // The same call now succeeds without the server: the client answers from what it stored
        // under the active scope.
        const ProductsSnapshot cached = VELNORA_AWAIT(f.products.list());
        QCOMPARE(cached.products.size(), 1);
        QCOMPARE(cached.products.first().title, QStringLiteral("Adana"));

        // Nothing was stored for scope 6, so the dropped connection comes through as a network
        // error and the rows of scope 5 are not shown.
        VELNORA_AWAIT(f.database.setActiveScope(6));
        const Outcome<ProductsSnapshot> otherScope = awaitResult(f.products.list());
        const auto failure = otherScope.errorAs<ApiException>();
        QVERIFY(failure);
        QVERIFY(failure->isNetworkError);
    }
};

// The test class is declared in this source file, so its moc output has to be included here for
// Q_OBJECT to link.
VELNORA_TEST_MAIN(TestCatalogData)
#include "tst_catalog_data.moc"
