/*
 * Serves a menu catalogue held in memory over the routes of a `StandinServer`: categories,
 * variants, products with pictures, option categories, options and a grid of product prices per
 * variant. `StandinCatalog::of` builds the catalogue on first use with two sample businesses and
 * drawn pictures, and `registerCatalogRoutes` attaches the handlers that work on it. A catalogue
 * request passes through `withBusiness`, which turns its token into a business; the handler then
 * reads or edits that business's lists in place and answers with JSON from the `...Json` helpers.
 * Creating, updating, reordering and deleting share `routeChanges`, where a body is checked in
 * full before anything is stored. Entries refer to each other by id alone, so a delete either
 * refuses while references remain or removes them.
 */
#include "standin_catalog.h"

#include "standin_routes.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace velnora::standin {

using namespace Qt::StringLiterals;

namespace {

// 4 * 1024 * 1024, compared with the decoded bytes of an upload. The refusal text in the product
// route says 4 MB, so the two have to change together.
constexpr qsizetype maximumImageBytes = 4194304;

using Catalog = StandinCatalog;

// A small square picture of one colour with a darker disc, encoded in `format`.
QByteArray sampleImage(const QColor &colour, const char *format)
{
    // The disc has radius 48 around (80, 80), the centre of the 160 pixel square, so it leaves 32
    // pixels of plain colour on each side.
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour.darker(150));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(80, 80), 48, 48);
    // The painter has to let go of the image before it is saved; otherwise drawing could still be
    // active on it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saving fails when Qt has no writer for the format, as can happen with WebP, which needs an
    // image plugin. The empty result tells `of` to leave the picture out.
    if (!image.save(&buffer, format))
        return {};
    return bytes;
}

// The image type of uploaded bytes by their first bytes, or empty.
QByteArray imageTypeOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    // The whole eight-byte PNG signature is compared, not just the letters.
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return "image/png";
    // A RIFF container holds its four-letter tag at bytes 0 to 3, its length at 4 to 7 and the
    // kind of content at 8 to 11. "RIFF" alone would also match WAV or AVI, hence the second test
    // and the minimum of 12 bytes.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "image/webp";
    return {};
}

// Takes a type that `imageTypeOf` has recognised: whatever is not JPEG or PNG gets "webp", even an
// empty type.
QByteArray extensionOf(const QByteArray &type)
{
    return type == "image/jpeg" ? "jpg" : type == "image/png" ? "png" : "webp";
}

// The larger sample business. It mixes entries of status 1 and 0, products with and without a
// picture, and categories with and without variants, so the routes have varied data to answer
// with.
Catalog::Business sampleLezzetDuragi()
{
    Catalog::Business b;
    // The values go in by field order: id, title, rank, status. The ids are referred to by the
    // variants and products below, so a changed id has to be changed there too.
    b.categories = {{1, u"ÇORBALAR"_s, 1, 1},  {2, u"Kebaplar"_s, 2, 1}, {3, u"Pideler"_s, 3, 1},
                    {4, u"İçecekler"_s, 4, 1}, {5, u"TATLILAR"_s, 5, 1}, {6, u"Kahvaltı"_s, 6, 0}};
    // Here the second number is the category the variant belongs to and the fourth its rank. Ranks
    // run on across categories, 1 to 8, and the price formula at the end of this function depends
    // on them.
    b.variants = {{11, 2, u"Yarım"_s, 1, 1}, {12, 2, u"Tam"_s, 2, 1},  {13, 2, u"Duble"_s, 3, 0},
                  {14, 3, u"Küçük"_s, 4, 1}, {15, 3, u"Orta"_s, 5, 1}, {16, 3, u"Büyük"_s, 6, 1},
                  {17, 4, u"Küçük"_s, 7, 1}, {18, 4, u"Büyük"_s, 8, 1}};
    // After the title come the maximum selection, the rank and the status. An option's second
    // number names one of these ids, and its fourth is the price.
    b.optionCategories = {{21, u"Acı Seviyesi"_s, 1, 1, 1}, {22, u"Soslar"_s, 2, 2, 1}, {23, u"Ekstralar"_s, 0, 3, 1}};
    b.options = {{31, 21, u"Acısız"_s, 0, 1, 1},        {32, 21, u"Az acılı"_s, 0, 2, 1},
                 {33, 21, u"Çok acılı"_s, 0, 3, 1},     {34, 22, u"Sarımsaklı yoğurt"_s, 7.5, 4, 1},
                 {35, 22, u"Acı sos"_s, 5, 5, 1},       {36, 22, u"Barbekü sos"_s, 5, 6, 0},
                 {37, 23, u"Ekstra kaşar"_s, 25, 7, 1}, {38, 23, u"Közlenmiş biber"_s, 12.5, 8, 1},
                 {39, 23, u"Ekstra lavaş"_s, 10, 9, 1}};
    const auto product = [](qint64 id, qint64 category, const QString &title, double price, const char *image,
                            int status = 1, QList<qint64> options = {}) {
        Catalog::Product p;
        p.id = id;
        p.categoryId = category;
        p.title = title;
        p.price = price;
        // Ids start at 101, so ranks follow the list order from 1: product 104 gets rank 4.
        p.rank = id - 100;
        p.status = status;
        p.optionCategoryIds = std::move(options);
        // A null `image` leaves `imageFile` unset, which `productJson` sends as a null URL.
        if (image)
            p.imageFile = QString::fromLatin1(image);
        return p;
    };
    b.products = {
        product(101, 1, u"Mercimek Çorbası"_s, 85, "mercimek.jpg"),
        product(102, 1, u"Ezogelin Çorbası"_s, 85, "ezogelin.png"),
        product(103, 1, u"İşkembe Çorbası"_s, 120, nullptr),
        product(104, 2, u"Adana Kebap"_s, 320, "adana.webp", 1, {21, 22, 23}),
        product(105, 2, u"Urfa Kebap"_s, 320, "urfa.jpg", 1, {21, 22}),
        product(106, 2, u"İskender"_s, 380, "iskender.png", 1, {22}),
        product(107, 2, u"Beyti Sarma"_s, 360, "beyti-eksik.jpg", 1, {21, 23}), // answers 404
        product(108, 2, u"Tavuk Şiş"_s, 260, nullptr, 1, {22, 23}),
        product(109, 3, u"Kıymalı Pide"_s, 210, "kiymali.webp", 1, {23}),
        product(110, 3, u"Kaşarlı Pide"_s, 190, nullptr, 1, {23}),
        product(111, 3, u"Karışık Pide"_s, 240, "karisik.jpg", 1, {23}),
        product(112, 3, u"Lahmacun"_s, 90, nullptr, 1, {21}),
        product(113, 4, u"Ayran"_s, 35, "ayran.png"),
        product(114, 4, u"Şalgam"_s, 40, nullptr, 1, {21}),
        product(115, 4, u"Türk Kahvesi"_s, 60, nullptr),
        product(116, 4, u"Çay"_s, 20, nullptr),
        product(117, 5, u"Künefe"_s, 150, "kunefe.webp"),
        product(118, 5, u"Sütlaç"_s, 95, nullptr),
        product(119, 5, u"Baklava (4 dilim)"_s, 180, "baklava.jpg"),
        product(120, 6, u"Serpme Kahvaltı"_s, 450, nullptr, 0),
    };
    // These are positions in the list above, not ids: 3 is product 104, 5 is 106 and 16 is 117.
    // Inserting a product earlier in the list would shift the descriptions to other products.
    b.products[3].description = u"Zırh kıymasıyla, közlenmiş domates ve biberle."_s;
    b.products[5].description = u"Tereyağlı, yoğurtlu."_s;
    b.products[16].description = u"Hatay usulü, fıstıklı."_s;
    for (const Catalog::Product &p : b.products) {
        for (const Catalog::Variant &v : b.variants) {
            // Only a variant of the product's own category gets a price, so products in categories
            // without variants have none. The factor depends on the rank modulo 3: for product 104
            // at 320, ranks 1, 2 and 3 give 320 * 0.6 = 192, 320 + 20 = 340 and 320 + 0 = 320.
            // Ranks 4, 5 and 6 repeat the pattern for the next category.
            if (v.categoryId == p.categoryId)
                b.prices.insert({p.id, v.id}, v.rank % 3 == 1 ? p.price * 0.6 : p.price + 10 * (v.rank % 3));
        }
    }
    return b;
}

// A second, smaller business. Its ids overlap with those of the first while naming other entries:
// category 1 is soups there and kebabs here. An id therefore means something only together with
// its business.
Catalog::Business sampleBogaziciKebap()
{
    Catalog::Business b;
    b.categories = {{1, u"Kebaplar"_s, 1, 1}, {2, u"İçecekler"_s, 2, 1}};
    b.variants = {{11, 1, u"Porsiyon"_s, 1, 1}, {12, 1, u"Buçuk"_s, 2, 1}};
    b.optionCategories = {{21, u"Soslar"_s, 1, 1, 1}};
    b.options = {{31, 21, u"Acı sos"_s, 0, 1, 1}};
    Catalog::Product kebap;
    kebap.id = 101;
    kebap.categoryId = 1;
    kebap.title = u"Patlıcan Kebap"_s;
    kebap.price = 340;
    kebap.rank = 1;
    kebap.optionCategoryIds = {21};
    Catalog::Product drink;
    drink.id = 102;
    drink.categoryId = 2;
    drink.title = u"Ayran"_s;
    drink.price = 30;
    drink.rank = 2;
    b.products = {kebap, drink};
    // The key is product id first, variant id second. Product 102 gets no price because its
    // category has no variants.
    b.prices.insert({101, 11}, 340);
    b.prices.insert({101, 12}, 480);
    return b;
}

// The sort is stable, so entries of equal rank keep the order they had in the list.
template <typename Entry> void sortByRank(QList<Entry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.rank < b.rank; });
}

// The pointer leads into the list itself, so it can be written through, but it holds only until
// the list grows, shrinks or is sorted.
template <typename Entry> Entry *findById(QList<Entry> &entries, qint64 id)
{
    for (Entry &entry : entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

// One more than the highest rank, not the number of entries, so gaps left by deletes do no harm:
// ranks 1, 2 and 6 give 7. An empty list gives 1.
template <typename Entry> qint64 nextRank(const QList<Entry> &entries)
{
    qint64 rank = 0;
    for (const Entry &entry : entries)
        rank = std::max(rank, entry.rank);
    return rank + 1;
}

// The id of `text` in a path, or none when it is not a decimal number.
std::optional<qint64> idOf(const QString &text)
{
    // The flag is needed because `toLongLong` returns 0 for text it cannot read, which would look
    // like id 0.
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// An unknown id gives an empty title, not a failure.
QString categoryTitle(const Catalog::Business &b, qint64 id)
{
    for (const Catalog::Category &category : b.categories) {
        if (category.id == id)
            return category.title;
    }
    return {};
}

QString optionCategoryTitle(const Catalog::Business &b, qint64 id)
{
    for (const Catalog::OptionCategory &category : b.optionCategories) {
        if (category.id == id)
            return category.title;
    }
    return {};
}

QJsonObject categoryJson(const Catalog::Category &c)
{
    return {{u"id"_s, c.id}, {u"title"_s, c.title}, {u"rank"_s, c.rank}, {u"status"_s, c.status}};
}

QJsonObject variantJson(const Catalog::Business &b, const Catalog::Variant &v)
{
    return {{u"id"_s, v.id},
            {u"category_id"_s, v.categoryId},
            {u"category_name"_s, categoryTitle(b, v.categoryId)},
            {u"title"_s, v.title},
            {u"rank"_s, v.rank},
            {u"status"_s, v.status}};
}

// The description and picture are sent as JSON null when unset, so the keys are present in each
// product. The picture's URL is absolute: the server's origin, the uploads path and the file name,
// without a check that the file exists.
QJsonObject productJson(const Catalog::Business &b, const Catalog::Product &p, const QString &origin)
{
    QJsonArray optionIds;
    for (qint64 id : p.optionCategoryIds)
        optionIds.append(id);
    return {{u"id"_s, p.id},
            {u"category_id"_s, p.categoryId},
            {u"category_name"_s, categoryTitle(b, p.categoryId)},
            {u"title"_s, p.title},
            {u"description"_s, p.description ? QJsonValue(*p.description) : QJsonValue(QJsonValue::Null)},
            {u"image_url"_s,
             p.imageFile ? QJsonValue(origin + Catalog::uploadsPath() + *p.imageFile) : QJsonValue(QJsonValue::Null)},
            {u"rank"_s, p.rank},
            {u"price"_s, p.price},
            {u"status"_s, p.status},
            {u"option_category_ids"_s, optionIds}};
}

QJsonObject optionCategoryJson(const Catalog::OptionCategory &c)
{
    return {{u"id"_s, c.id},
            {u"title"_s, c.title},
            {u"max_selection"_s, c.maxSelection},
            {u"rank"_s, c.rank},
            {u"status"_s, c.status}};
}

QJsonObject optionJson(const Catalog::Business &b, const Catalog::Option &o)
{
    return {{u"id"_s, o.id},
            {u"category_id"_s, o.categoryId},
            {u"category_name"_s, optionCategoryTitle(b, o.categoryId)},
            {u"title"_s, o.title},
            {u"price"_s, o.price},
            {u"rank"_s, o.rank},
            {u"status"_s, o.status}};
}

// One row per product, holding the prices of the variants in its category, plus the list of
// variants for the columns. `withRowRanks` decides whether rows carry their rank.
QJsonObject bulkGridJson(const Catalog::Business &b, bool withRowRanks)
{
    QJsonArray rows;
    for (const Catalog::Product &p : b.products) {
        QJsonArray prices;
        for (const Catalog::Variant &v : b.variants) {
            const auto key = qMakePair(p.id, v.id);
            // A pair without a stored price is left out, since `value` alone would report it as 0.
            // The category test also hides a price stored before the product or variant moved to
            // another category; it stays in the map and shows again if the categories match once
            // more.
            if (v.categoryId == p.categoryId && b.prices.contains(key))
                prices.append(QJsonObject{{u"variant_id"_s, v.id}, {u"price"_s, b.prices.value(key)}});
        }
        QJsonObject row{{u"id"_s, p.id},
                        {u"category_id"_s, p.categoryId},
                        {u"category_name"_s, categoryTitle(b, p.categoryId)},
                        {u"title"_s, p.title},
                        {u"prices"_s, prices}};
        if (withRowRanks)
            row.insert(u"rank"_s, p.rank);
        rows.append(row);
    }
    QJsonArray variants;
    for (const Catalog::Variant &v : b.variants)
        variants.append(
            QJsonObject{{u"id"_s, v.id}, {u"category_id"_s, v.categoryId}, {u"title"_s, v.title}, {u"rank"_s, v.rank}});
    return {{u"products"_s, rows}, {u"variants"_s, variants}};
}

// A whole number of the body, or none.
std::optional<qint64> integerOf(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    // JSON numbers arrive as doubles, so 3 and 3.0 pass while 3.5 and the text "3" do not. An
    // absent key is not a double either and ends here.
    if (!value.isDouble() || value.toDouble() != std::trunc(value.toDouble()))
        return std::nullopt;
    return qint64(value.toDouble());
}

// A status of the body: 1 or 0.
std::optional<int> statusOf(const QJsonObject &body)
{
    const std::optional<qint64> status = integerOf(body, u"status"_s);
    // A JSON true or false is refused as well, since `integerOf` takes numbers only.
    if (!status || (*status != 0 && *status != 1))
        return std::nullopt;
    return int(*status);
}

std::optional<QString> titleOf(const QJsonObject &body)
{
    // `toString` gives empty text for an absent or non-text title, so those are refused just like
    // a title of spaces. An accepted title is stored without its outer spaces.
    const QString title = body.value(u"title"_s).toString().trimmed();
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

// 422 answers a body whose content is refused; an unknown id in the path is answered with 404
// instead.
Reply invalid(const QString &message)
{
    return Reply::error(422, message);
}

// The ids of a reorder when they are exactly the business's entries, else none.
template <typename Entry> std::optional<QList<qint64>> reorderIds(const QJsonObject &body, const QList<Entry> &entries)
{
    const QJsonValue value = body.value(u"ids"_s);
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> ids;
    QSet<qint64> seen;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isDouble())
            return std::nullopt;
        const qint64 id = qint64(element.toDouble());
        // Duplicates must be caught here, as the comparison of sets below cannot see them: for
        // entries 1 and 2, the ids 1, 1, 2 form the same set but would give entry 2 rank 3.
        if (seen.contains(id))
            return std::nullopt;
        seen.insert(id);
        ids.append(id);
    }
    QSet<qint64> known;
    for (const Entry &entry : entries)
        known.insert(entry.id);
    // Differs when an id is left out as well as when one belongs to no entry. An empty list passes
    // only if the business has no such entries.
    if (seen != known)
        return std::nullopt;
    return ids;
}

// An entry's rank becomes its position in `ids` plus one: the order 3, 1, 2 gives entry 3 rank 1,
// entry 1 rank 2 and entry 2 rank 3. Needs ids checked by `reorderIds`, since an entry not among
// them would get rank 0 and move to the front.
template <typename Entry> void applyOrder(QList<Entry> &entries, const QList<qint64> &ids)
{
    for (Entry &entry : entries)
        entry.rank = ids.indexOf(entry.id) + 1;
    sortByRank(entries);
}

// The title and status every saved entry carries; `refusal` answers a body that lacks one.
struct EntryBasics {
    QString title;
    int status = 1;
    // Has to be looked at first: while it is set, the title and status are only fillers.
    std::optional<Reply> refusal;
};

// Keeps the order of the list, so the order that clients receive is the one the last sort or
// append left behind.
template <typename Entry> QJsonArray jsonList(const QList<Entry> &entries, const auto &toJson)
{
    QJsonArray list;
    for (const Entry &entry : entries)
        list.append(toJson(entry));
    return list;
}

// The entry named by the request's {id}, or none.
template <typename Entry> Entry *entryOf(QList<Entry> &entries, const Request &request)
{
    const std::optional<qint64> id = idOf(request.captures.value(0));
    // Text that is not a number gives null just as an unknown id does, so callers answer 404 for
    // both.
    return id ? findById(entries, *id) : nullptr;
}

// No entry of the list `entries` names: what a create saves over.
template <typename Entry> Entry *noEntry(QList<Entry> Catalog::Business::*)
{
    // The unnamed parameter serves only to deduce `Entry`. The generic `save` in `routeChanges`
    // takes an `auto *`, which a bare `nullptr` could not match.
    return nullptr;
}

// A saved entry in place of `existing`, or a new one at the end.
template <typename Entry> void store(QList<Entry> &entries, Entry *existing, const Entry &entry)
{
    // `existing` must still point into `entries`, so nothing may add, remove or sort entries
    // between the lookup and this call.
    if (existing)
        *existing = entry;
    else
        entries.append(entry);
}

const QString badOrder = u"Sıralama listesi geçersiz: her kayıt bir kez yer almalı."_s;
const QString missingTitle = u"Başlık zorunludur."_s;
const QString badStatus = u"Durum 0 veya 1 olmalıdır."_s;
// Used in two roles: the 404 of the category routes, and the 422 for a variant or product whose
// `category_id` names no category.
const QString unknownCategory = u"Kategori bulunamadı."_s;

// The title is judged before the status, so a body that lacks both is answered about the title.
EntryBasics basicsOf(const QJsonObject &body)
{
    const std::optional<QString> title = titleOf(body);
    const std::optional<int> status = statusOf(body);
    if (!title)
        return {{}, 1, invalid(missingTitle)};
    if (!status)
        return {{}, 1, invalid(badStatus)};
    return {*title, *status, std::nullopt};
}

} // namespace

// One catalogue per server, found again by object name among the server's children and owned by
// the server as its parent. The cast rests on that name alone, so no other child may carry it.
StandinCatalog &StandinCatalog::of(StandinServer &server)
{
    const QString name = u"standinCatalog"_s;
    for (QObject *child : server.children()) {
        if (child->objectName() == name)
            return *static_cast<StandinCatalog *>(child);
    }
    auto *catalog = new StandinCatalog(&server);
    catalog->setObjectName(name);
    // The file names have to match those given to the sample products. A product naming a file
    // that is not listed here still sends a URL, which answers 404.
    const struct {
        const char *file;
        QColor colour;
        const char *format;
        const char *type;
    } samples[] = {
        {"mercimek.jpg", QColor(0xE6, 0x9B, 0x3A), "JPEG", "image/jpeg"},
        {"ezogelin.png", QColor(0xD9, 0x6B, 0x2B), "PNG", "image/png"},
        {"adana.webp", QColor(0xB0, 0x3A, 0x2E), "WEBP", "image/webp"},
        {"urfa.jpg", QColor(0x8E, 0x44, 0x2B), "JPEG", "image/jpeg"},
        {"iskender.png", QColor(0xC0, 0x6C, 0x3E), "PNG", "image/png"},
        {"kiymali.webp", QColor(0xC9, 0x8B, 0x4A), "WEBP", "image/webp"},
        {"karisik.jpg", QColor(0xA6, 0x7B, 0x3D), "JPEG", "image/jpeg"},
        {"ayran.png", QColor(0xF2, 0xF2, 0xEC), "PNG", "image/png"},
        {"kunefe.webp", QColor(0xE8, 0xA3, 0x3D), "WEBP", "image/webp"},
        {"baklava.jpg", QColor(0xC8, 0x9F, 0x46), "JPEG", "image/jpeg"},
    };
    for (const auto &sample : samples) {
        const QByteArray bytes = sampleImage(sample.colour, sample.format);
        // A format that could not be written is skipped, so its URL answers 404 and not an empty
        // picture.
        if (!bytes.isEmpty())
            catalog->images.insert(QString::fromLatin1(sample.file), {bytes, QByteArray(sample.type)});
    }
    // The keys are customer ids: `withBusiness` looks a business up by the `customerId` of the
    // signed-in account.
    catalog->businesses_.insert(7, sampleLezzetDuragi());
    catalog->businesses_.insert(12, sampleBogaziciKebap());
    return *catalog;
}

// The index operator adds an empty business for an id it does not know, so an account of another
// customer starts with an empty catalogue and not with an error.
StandinCatalog::Business &StandinCatalog::business(int businessId)
{
    return businesses_[businessId];
}

// The handlers keep plain pointers to the sessions, the catalogue and the server, and may run long
// after this function returns, so these objects have to live as long as the routes are served.
void registerCatalogRoutes(StandinServer &server)
{
    StandinSessions *sessions = &StandinSessions::of(server);
    StandinCatalog *catalog = &StandinCatalog::of(server);
    // Handlers ask it for `origin()` on each request, so picture URLs carry the origin of that
    // moment and not the one at registration.
    StandinServer *host = &server;

    // Runs `handler` with the business of the request's token, or answers 401.
    const auto withBusiness = [sessions, catalog](std::function<Reply(Catalog::Business &, const Request &)> handler) {
        // The account is looked up anew for each request, so a token that no longer leads to one
        // is refused from then on. The handler gets a reference, and its edits are seen by the
        // next request.
        return [sessions, catalog, handler](const Request &request) {
            const StandinAccount *account = sessions->accountOf(request);
            if (!account)
                return Reply::error(401, u"Oturumunuzun süresi doldu. Lütfen yeniden giriş yapın."_s);
            return handler(catalog->business(account->customerId), request);
        };
    };
    // Wraps the answer to a saved category, variant or product. With `answerWithoutRecords` set,
    // the save still happens but the reply is an empty object, so a client has to fetch the list
    // to see the result.
    const auto changed = [catalog](const QString &key, const QJsonObject &record) {
        if (catalog->answerWithoutRecords)
            return Reply::ok(QJsonObject{});
        return Reply::ok(QJsonObject{{key, record}});
    };

    // The changes of one kind of entry kept in `entries`: create (POST `path`), reorder, update
    // and delete ("…/order" before "…/{id}": the pattern would match "order" too). `save` gets the
    // body, its title and status (a body without them is refused first) and the entry to update or
    // none; `remove` the id of the entry to delete. An unknown id answers `notFound`.
    const auto routeChanges = [&server, withBusiness](const QString &path, auto entries, const QString &notFound,
                                                      auto saveEntry, auto remove) {
        // Shared by create and update, which differ only in `existing`: null for a create, a
        // pointer into the business's list for an update.
        const auto save = [saveEntry](Catalog::Business &b, const Request &request, auto *existing) {
            const QJsonObject body = request.json();
            const EntryBasics basics = basicsOf(body);
            if (basics.refusal)
                return *basics.refusal;
            return saveEntry(b, body, basics, existing);
        };
        // `entries` is a pointer to a member, not a list, so one registered handler serves
        // whichever business the request's token leads to.
        server.route("POST", path, withBusiness([save, entries](Catalog::Business &b, const Request &request) {
                         return save(b, request, noEntry(entries));
                     }));
        server.route("PUT", path + u"/order"_s, withBusiness([entries](Catalog::Business &b, const Request &request) {
                         const auto ids = reorderIds(request.json(), b.*entries);
                         // The ids are checked in full before a rank is touched, so a refused
                         // order leaves the old one in place.
                         if (!ids)
                             return invalid(badOrder);
                         applyOrder(b.*entries, *ids);
                         return Reply::ok(QJsonObject{}, u"Sıralama kaydedildi."_s);
                     }));
        server.route("PUT", path + u"/{id}"_s,
                     withBusiness([entries, notFound, save](Catalog::Business &b, const Request &request) {
                         auto *existing = entryOf(b.*entries, request);
                         if (!existing)
                             return Reply::error(404, notFound);
                         return save(b, request, existing);
                     }));
        server.route("DELETE", path + u"/{id}"_s,
                     withBusiness([entries, notFound, remove](Catalog::Business &b, const Request &request) {
                         const auto *existing = entryOf(b.*entries, request);
                         if (!existing)
                             return Reply::error(404, notFound);
                         // Only the id is handed on, by value: removing the entry moves or
                         // destroys what `existing` points to.
                         return remove(b, existing->id);
                     }));
    };

    // Categories.
    server.route("GET", u"categories"_s, withBusiness([](Catalog::Business &b, const Request &) {
                     return Reply::ok(QJsonObject{{u"categories"_s, jsonList(b.categories, categoryJson)}});
                 }));
    routeChanges(
        u"categories"_s, &Catalog::Business::categories, unknownCategory,
        [changed](Catalog::Business &b, const QJsonObject &body, const EntryBasics &basics,
                  Catalog::Category *existing) {
            // Works on a copy, so an update keeps the fields the body does not set. `nextId`
            // advances only when there is no existing entry.
            Catalog::Category category =
                existing ? *existing : Catalog::Category{b.nextId++, {}, nextRank(b.categories), 1};
            category.title = basics.title;
            category.status = basics.status;
            // The rank is optional: without it an update keeps its place and a new category goes
            // last. The other ranks are not renumbered. With ranks 1 to 6, sending rank 2 for the
            // fifth category puts it behind the one that already has 2 and before the third.
            if (const std::optional<qint64> rank = integerOf(body, u"rank"_s))
                category.rank = *rank;
            store(b.categories, existing, category);
            // Sorting moves entries about, so from here `existing` may point to a different
            // category. The answer is built from the local copy for that reason.
            sortByRank(b.categories);
            return changed(u"category"_s, categoryJson(category));
        },
        [](Catalog::Business &b, qint64 id) {
            // Without this refusal, products and variants would keep the id of a deleted category
            // and be sent with an empty `category_name`.
            const bool inUse =
                std::any_of(b.products.begin(), b.products.end(), [&](const auto &p) { return p.categoryId == id; }) ||
                std::any_of(b.variants.begin(), b.variants.end(), [&](const auto &v) { return v.categoryId == id; });
            if (inUse)
                return Reply::error(409, u"Bu kategoriye bağlı ürün veya varyant var."_s);
            b.categories.removeIf([&](const auto &c) { return c.id == id; });
            return Reply::ok(QJsonObject{}, u"Kategori silindi."_s);
        });

    // Variants.
    server.route("GET", u"variants"_s, withBusiness([](Catalog::Business &b, const Request &) {
                     const auto toJson = [&b](const Catalog::Variant &v) { return variantJson(b, v); };
                     return Reply::ok(QJsonObject{{u"variants"_s, jsonList(b.variants, toJson)}});
                 }));
    routeChanges(
        u"variants"_s, &Catalog::Business::variants, u"Varyant bulunamadı."_s,
        [changed](Catalog::Business &b, const QJsonObject &body, const EntryBasics &basics,
                  Catalog::Variant *existing) {
            const std::optional<qint64> categoryId = integerOf(body, u"category_id"_s);
            // Checked before the new id is drawn below, so a refused variant uses up no id.
            if (!categoryId || !findById(b.categories, *categoryId))
                return invalid(unknownCategory);
            Catalog::Variant variant =
                existing ? *existing : Catalog::Variant{b.nextId++, 0, {}, nextRank(b.variants), 1};
            variant.categoryId = *categoryId;
            variant.title = basics.title;
            variant.status = basics.status;
            // No sort is needed: a new variant has the highest rank and is appended last, and an
            // update leaves the rank alone.
            store(b.variants, existing, variant);
            return changed(u"variant"_s, variantJson(b, variant));
        },
        [](Catalog::Business &b, qint64 id) {
            b.variants.removeIf([&](const auto &v) { return v.id == id; });
            // Prices are keyed by product and variant, so a deleted variant's prices are found
            // through the second half of the key. `erase` returns the next position; stepping on
            // from the erased one would be invalid.
            for (auto it = b.prices.begin(); it != b.prices.end();)
                it = it.key().second == id ? b.prices.erase(it) : std::next(it);
            return Reply::ok(QJsonObject{}, u"Varyant silindi."_s);
        });

    // Products.
    server.route("GET", u"products"_s, withBusiness([host](Catalog::Business &b, const Request &) {
                     const auto toJson = [&b, host](const Catalog::Product &p) {
                         return productJson(b, p, host->origin());
                     };
                     // The product list also brings the option categories, cut down to id and
                     // title, so that the ids in `option_category_ids` can be shown by name
                     // without a second request.
                     const auto groupJson = [](const Catalog::OptionCategory &c) {
                         return QJsonObject{{u"id"_s, c.id}, {u"title"_s, c.title}};
                     };
                     return Reply::ok(QJsonObject{{u"products"_s, jsonList(b.products, toJson)},
                                                  {u"option_categories"_s, jsonList(b.optionCategories, groupJson)}});
                 }));
    routeChanges(
        u"products"_s, &Catalog::Business::products, u"Ürün bulunamadı."_s,
        [changed, catalog, host](Catalog::Business &b, const QJsonObject &body, const EntryBasics &basics,
                                 Catalog::Product *existing) {
            // From here to the copy of the product below, the code only checks and decodes. Ids,
            // pictures and the list are touched after the last refusal, so keep new checks above
            // that point.
            const std::optional<qint64> categoryId = integerOf(body, u"category_id"_s);
            const QJsonValue price = body.value(u"price"_s);
            if (!categoryId || !findById(b.categories, *categoryId))
                return invalid(unknownCategory);
            if (!price.isDouble() || price.toDouble() < 0)
                return invalid(u"Fiyat 0 veya daha büyük bir sayı olmalıdır."_s);
            QList<qint64> optionIds;
            // The ids sent replace the product's whole list. An absent key, or a value that is no
            // array, reads as an empty array and clears it.
            for (const QJsonValue &id : body.value(u"option_category_ids"_s).toArray()) {
                if (!id.isDouble() || !findById(b.optionCategories, qint64(id.toDouble())))
                    return invalid(u"Seçenek kategorisi bulunamadı."_s);
                optionIds.append(qint64(id.toDouble()));
            }
            // An update without `image_base64` keeps its present picture. The key counts as sent
            // even with a null value, which is then refused as not being text.
            std::optional<QString> imageFile = existing ? existing->imageFile : std::nullopt;
            std::optional<QPair<QByteArray, QByteArray>> upload;
            if (body.contains(u"image_base64"_s)) {
                // Without the abort option, Qt skips characters outside the Base64 alphabet and
                // would return damaged bytes as if they were a result.
                const auto decoded = QByteArray::fromBase64Encoding(body.value(u"image_base64"_s).toString().toLatin1(),
                                                                    QByteArray::AbortOnBase64DecodingErrors);
                // The test for text is needed because another JSON type turns into an empty
                // string, which decodes without an error.
                if (!body.value(u"image_base64"_s).isString() || !decoded)
                    return invalid(u"Görsel verisi çözülemedi."_s);
                // Measures the picture itself, not its text form, which is about a third longer:
                // exactly 4194304 bytes still pass and arrive as 5592408 Base64 characters.
                if (decoded.decoded.size() > maximumImageBytes)
                    return invalid(u"Görsel en fazla 4 MB olabilir."_s);
                // The type comes from the bytes, not from anything the client claims, and is later
                // sent with the picture. Empty data has no known type and is refused here too.
                const QByteArray type = imageTypeOf(decoded.decoded);
                if (type.isEmpty())
                    return invalid(u"Görsel JPEG, PNG veya WebP olmalıdır."_s);
                upload = qMakePair(decoded.decoded, type);
            }
            Catalog::Product product = existing ? *existing : Catalog::Product{};
            if (!existing) {
                // The id has to be set before the picture is named, since the file name contains
                // it.
                product.id = b.nextId++;
                product.rank = nextRank(b.products);
            }
            if (upload) {
                // The number of pictures held makes the name new: with ten held, product 104 gets
                // "urun-104-10.png" and its next upload "urun-104-11.png". This relies on pictures
                // never being removed from the map. A replaced picture stays reachable under its
                // old name, and the product's URL changes with the upload.
                imageFile = QStringLiteral("urun-%1-%2.%3")
                                .arg(product.id)
                                .arg(catalog->images.size())
                                .arg(QString::fromLatin1(extensionOf(upload->second)));
                catalog->images.insert(*imageFile, *upload);
            }
            product.categoryId = *categoryId;
            product.title = basics.title;
            // An absent description is stored as empty text, so a saved product sends "" where a
            // sample product without one sends null. An update that leaves it out clears the old
            // text.
            product.description = body.value(u"description"_s).toString();
            product.price = price.toDouble();
            product.status = basics.status;
            product.optionCategoryIds = optionIds;
            product.imageFile = imageFile;
            store(b.products, existing, product);
            return changed(u"product"_s, productJson(b, product, host->origin()));
        },
        [](Catalog::Business &b, qint64 id) {
            b.products.removeIf([&](const auto &p) { return p.id == id; });
            // The same clean-up as for a variant, but by the first half of the key, the product.
            for (auto it = b.prices.begin(); it != b.prices.end();)
                it = it.key().first == id ? b.prices.erase(it) : std::next(it);
            return Reply::ok(QJsonObject{}, u"Ürün silindi."_s);
        });
    // Registered without `withBusiness`, so a picture is answered without a token, and the
    // pictures of the businesses share one map and one set of names.
    server.route("GET", Catalog::uploadsPath() + u"{file}"_s, [catalog](const Request &request) {
        const QString file = request.captures.value(0);
        if (!catalog->images.contains(file))
            return Reply::error(404, u"Görsel bulunamadı."_s);
        const auto &[bytes, type] = catalog->images.value(file);
        return Reply::raw(200, bytes, type);
    });

    // Option categories and options.
    server.route("GET", u"options"_s, withBusiness([](Catalog::Business &b, const Request &) {
                     const auto toJson = [&b](const Catalog::Option &o) { return optionJson(b, o); };
                     return Reply::ok(QJsonObject{{u"categories"_s, jsonList(b.optionCategories, optionCategoryJson)},
                                                  {u"options"_s, jsonList(b.options, toJson)}});
                 }));
    routeChanges(
        u"option-categories"_s, &Catalog::Business::optionCategories, u"Seçenek kategorisi bulunamadı."_s,
        [](Catalog::Business &b, const QJsonObject &body, const EntryBasics &basics,
           Catalog::OptionCategory *existing) {
            // Zero is accepted, as the sample data uses it; only an absent, fractional or negative
            // number is refused.
            const std::optional<qint64> maximum = integerOf(body, u"max_selection"_s);
            if (!maximum || *maximum < 0)
                return invalid(u"En fazla seçim 0 veya daha büyük bir tam sayı olmalıdır."_s);
            Catalog::OptionCategory category =
                existing ? *existing : Catalog::OptionCategory{b.nextId++, {}, 0, nextRank(b.optionCategories), 1};
            category.title = basics.title;
            category.maxSelection = *maximum;
            category.status = basics.status;
            store(b.optionCategories, existing, category);
            // Option categories and options do not go through `changed`, so their records are sent
            // whatever `answerWithoutRecords` says.
            return Reply::ok(QJsonObject{{u"category"_s, optionCategoryJson(category)}});
        },
        [](Catalog::Business &b, qint64 id) {
            // Options block the delete because each belongs to exactly one category. Products
            // merely list the category, so it is taken out of their lists below instead.
            if (std::any_of(b.options.begin(), b.options.end(), [&](const auto &o) { return o.categoryId == id; }))
                return Reply::error(409, u"Bu seçenek kategorisine bağlı seçenek var."_s);
            b.optionCategories.removeIf([&](const auto &c) { return c.id == id; });
            // `removeAll` and not a single removal, since a saved product may list the same id
            // twice.
            for (Catalog::Product &p : b.products)
                p.optionCategoryIds.removeAll(id);
            return Reply::ok(QJsonObject{}, u"Seçenek kategorisi silindi."_s);
        });
    routeChanges(
        u"options"_s, &Catalog::Business::options, u"Seçenek bulunamadı."_s,
        [](Catalog::Business &b, const QJsonObject &body, const EntryBasics &basics,
           Catalog::Option *existing) {
            const std::optional<qint64> categoryId = integerOf(body, u"category_id"_s);
            const QJsonValue price = body.value(u"price"_s);
            if (!categoryId || !findById(b.optionCategories, *categoryId))
                return invalid(u"Seçenek kategorisi bulunamadı."_s);
            // Unlike a product's price, an option's may be negative; it only has to be a number.
            if (!price.isDouble())
                return invalid(u"Fiyat bir sayı olmalıdır."_s);
            Catalog::Option option =
                existing ? *existing : Catalog::Option{b.nextId++, 0, {}, 0, nextRank(b.options), 1};
            option.categoryId = *categoryId;
            option.title = basics.title;
            option.price = price.toDouble();
            option.status = basics.status;
            store(b.options, existing, option);
            return Reply::ok(QJsonObject{{u"option"_s, optionJson(b, option)}});
        },
        [](Catalog::Business &b, qint64 id) {
            // Nothing else stores an option's id, as products refer to option categories, so there
            // is nothing more to clean up.
            b.options.removeIf([&](const auto &o) { return o.id == id; });
            return Reply::ok(QJsonObject{}, u"Seçenek silindi."_s);
        });

    // Bulk prices: the whole grid; a save checks every entry before it stores any.
    server.route("GET", u"bulk-prices"_s,
                 withBusiness([](Catalog::Business &b, const Request &) { return Reply::ok(bulkGridJson(b, true)); }));
    server.route("PUT", u"bulk-prices"_s, withBusiness([catalog](Catalog::Business &b, const Request &request) {
                     const QJsonValue prices = request.json().value(u"prices"_s);
                     if (!prices.isArray())
                         return invalid(u"Fiyat listesi gönderilmedi."_s);
                     // Collects the new prices apart from the stored ones, so a bad entry late in
                     // the list can still refuse the whole request. A pair sent twice keeps its
                     // last price.
                     QMap<QPair<qint64, qint64>, double> changes;
                     for (const QJsonValue &element : prices.toArray()) {
                         const QJsonObject entry = element.toObject();
                         const std::optional<qint64> productId = integerOf(entry, u"product_id"_s);
                         const std::optional<qint64> variantId = integerOf(entry, u"variant_id"_s);
                         const QJsonValue price = entry.value(u"price"_s);
                         Catalog::Product *product = productId ? findById(b.products, *productId) : nullptr;
                         Catalog::Variant *variant = variantId ? findById(b.variants, *variantId) : nullptr;
                         // An element that is not an object has no ids and ends here as well. Both
                         // entries may exist and still not fit: in the first sample, variant 14
                         // belongs to category 3 and product 104 to category 2.
                         if (!product || !variant || variant->categoryId != product->categoryId)
                             return invalid(u"Ürün ve varyant eşleşmiyor."_s);
                         if (!price.isDouble() || price.toDouble() < 0)
                             return invalid(u"Fiyat 0 veya daha büyük olmalıdır."_s);
                         changes.insert({product->id, variant->id}, price.toDouble());
                     }
                     // Pairs that were not sent keep their prices, so a client may send only the
                     // changed cells; an empty list changes nothing.
                     for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                         b.prices.insert(it.key(), it.value());
                     // The answer is the full grid after the save. With `answerWithoutRecords` set
                     // it is still sent, but its product rows lack the rank.
                     return Reply::ok(bulkGridJson(b, !catalog->answerWithoutRecords), u"Fiyatlar güncellendi."_s);
                 }));
}

} // namespace velnora::standin
