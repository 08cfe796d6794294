/*
 * Checks how receipt printer settings are modelled, read from JSON, written back and stored on
 * disk. The first tests work on values in memory: enum labels and sizes, defaults, JSON reading
 * with its clamping and fallbacks, and copying with changes. The later ones go through the store,
 * which turns settings into file text, saves them below a folder derived from the environment and
 * loads them again. Those tests set up a test environment before asking the store for its path,
 * then wait for each asynchronous load or save. Reading is forgiving in two ways: a bad enum or
 * copy count falls back alone, while an unusable file yields the complete defaults.
 */
#include "await_result.h"
#include "core/json/json_format_error.h"
#include "features/printing/data/printer_settings_store.h"
#include "features/printing/domain/printer_settings.h"
#include "test_environment.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Text that does not parse, or whose top level is no object, gives an empty object. A typo in a
// test's JSON therefore looks like settings with no fields, which read as the defaults.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The parent folder is made first because QFile creates none and the store does not create one on
// loading. The file is closed when the helper returns, so the content is flushed before a test
// loads it.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// An absent or unreadable file gives the same empty array as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each field differs from its default, so a field lost while writing or reading shows up in a
// comparison. The copy counts differ from one another, which exposes a swap, and the second
// address has blanks around it that must survive.
PrinterSettings sampleSettings()
{
    return PrinterSettings(u"ipp://localhost:631/printers/Mutfak_Yazıcısı"_s, u"  ipp://kasa "_s,
                           u"Çınaraltı Köfte & Şiş – İstanbul"_s, ReceiptPaperWidth::mm58, ReceiptMarginSize::compact,
                           ReceiptFontSize::large, 3, 2);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot with
// the same name without the suffix runs once per row, so both must be renamed together. The tests
// share no members; a helper that is not a test belongs outside the slots.
class TestPrinterSettings : public QObject {
    Q_OBJECT
private slots:
    void describesTheTemplateValues()
    {
        // The extra parentheses around the list are needed: the preprocessor does not treat braces
        // as grouping, so the comma between the elements would split the macro's arguments. The
        // fixed 80 × 279 width is not offered for selection, though it still has a label,
        // dimensions and a name.
        QCOMPARE(selectableReceiptPaperWidths(), (QList<ReceiptPaperWidth>{ReceiptPaperWidth::mm58, ReceiptPaperWidth::mm80}));
        QCOMPARE(label(ReceiptPaperWidth::mm58), u"58 mm · Otomatik uzunluk"_s);
        QCOMPARE(label(ReceiptPaperWidth::mm80), u"80 mm · Otomatik uzunluk"_s);
        QCOMPARE(label(ReceiptPaperWidth::mm80x279), u"80 × 279 mm"_s);
        // The 58 mm paper reports a height of 210 although its label promises automatic length, so
        // code that needs a page size still gets a number.
        QCOMPARE((QList<int>{widthMm(ReceiptPaperWidth::mm58), heightMm(ReceiptPaperWidth::mm58),
                             widthMm(ReceiptPaperWidth::mm80x279), heightMm(ReceiptPaperWidth::mm80x279)}),
                 (QList<int>{58, 210, 80, 279}));
        // Labels and numbers are gathered in the order of the enum lists, so the comparisons below
        // fix that order as well as the values.
        QStringList marginLabels, fontLabels;
        QList<double> marginSizes, fontScales;
        for (ReceiptMarginSize margin : allReceiptMarginSizes()) {
            marginLabels << label(margin);
            marginSizes << millimeters(margin);
        }
        for (ReceiptFontSize font : allReceiptFontSizes()) {
            fontLabels << label(font);
            fontScales << scale(font);
        }
        QCOMPARE(marginLabels, (QStringList{u"Kenar boşluğu yok"_s, u"Dar"_s, u"Standart"_s}));
        QCOMPARE(marginSizes, (QList<double>{0.0, 2.5, 4.0}));
        QCOMPARE(fontLabels, (QStringList{u"Küçük"_s, u"Normal"_s, u"Büyük"_s}));
        QCOMPARE(fontScales, (QList<double>{0.86, 1.0, 1.14}));
        QCOMPARE(diagnosticText(ReceiptPaperWidth::mm58), u"ReceiptPaperWidth.mm58"_s);
        QCOMPARE(diagnosticText(ReceiptMarginSize::none), u"ReceiptMarginSize.none"_s);
        QCOMPARE(diagnosticText(ReceiptFontSize::large), u"ReceiptFontSize.large"_s);
        QCOMPARE(receiptPaperWidthNamed(u"mm80x279"_s), ReceiptPaperWidth::mm80x279);
        // Names are matched with their case: "Large" finds nothing, while the enum's own name is
        // "large".
        QCOMPARE(receiptFontSizeNamed(u"Large"_s), std::nullopt);
    }

    void hasOneDefault()
    {
        const PrinterSettings &settings = PrinterSettings::defaults();
        QCOMPARE(settings.tablePrinterUrl(), std::nullopt);
        QCOMPARE(settings.onlinePrinterUrl(), std::nullopt);
        QCOMPARE(settings.businessName(), u"VELNORA"_s);
        QCOMPARE(settings.paperWidth(), ReceiptPaperWidth::mm80);
        QCOMPARE(settings.margin(), ReceiptMarginSize::standard);
        QCOMPARE(settings.fontSize(), ReceiptFontSize::normal);
        QCOMPARE(settings.tableCopies(), 1);
        QCOMPARE(settings.onlineCopies(), 1);
        QCOMPARE(PrinterSettings::fromJson({}), settings);
        // The name mm80x279 is known to the lookup, yet reading it from JSON gives mm80, so stored
        // settings end up with a width that can be selected.
        QCOMPARE(PrinterSettings::fromJson(objectOf(R"({"paper_width": "mm80x279"})")), settings);
    }

    // A count is cut to a whole number and then held within 1 to 5: 2.9 becomes 2, 7 becomes 5,
    // and -0.5 becomes 0 and then 1. Text counts too if it is a whole number, with blanks or a
    // sign allowed. Anything else gives 1.
    void readsCopyCounts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("7") << QJsonValue(7) << 5;
        QTest::newRow("0") << QJsonValue(0) << 1;
        QTest::newRow("-3") << QJsonValue(-3) << 1;
        QTest::newRow("2.9") << QJsonValue(2.9) << 2;
        QTest::newRow("-0.5") << QJsonValue(-0.5) << 1;
        // This value fits no integer type, and converting such a double directly is undefined in
        // C++, so the range has to be applied before the conversion.
        QTest::newRow("1e300") << QJsonValue(1e300) << 5;
        QTest::newRow("text 3") << QJsonValue(u"3"_s) << 3;
        QTest::newRow("text 4 with blanks") << QJsonValue(u" 4 "_s) << 4;
        QTest::newRow("text +2") << QJsonValue(u"+2"_s) << 2;
        QTest::newRow("text -2") << QJsonValue(u"-2"_s) << 1;
        // Text is stricter than a number: 2.5 as text is not a whole number and gives 1, whereas
        // the number 2.9 above is cut to 2.
        QTest::newRow("text 2.5") << QJsonValue(u"2.5"_s) << 1;
        // Twenty digits exceed even a 64-bit integer, yet the result is the upper limit and not
        // the fallback of 1. Overflow must be told apart from text that is no number.
        QTest::newRow("long text") << QJsonValue(u"99999999999999999999"_s) << 5;
        QTest::newRow("letters") << QJsonValue(u"üç"_s) << 1;
        QTest::newRow("true") << QJsonValue(true) << 1;
        QTest::newRow("null") << QJsonValue() << 1;
        QTest::newRow("list") << QJsonValue(QJsonArray{3}) << 1;
    }
    void readsCopyCounts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        // Both fields get the same value, so one table proves that they follow the same rule.
        const PrinterSettings settings = PrinterSettings::fromJson({{u"table_copies"_s, value}, {u"online_copies"_s, value}});
        QCOMPARE(settings.tableCopies(), expected);
        QCOMPARE(settings.onlineCopies(), expected);
    }

    void readsTextsAndEnums_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("businessName");
        QTest::addColumn<ReceiptPaperWidth>("paperWidth");
        QTest::addColumn<ReceiptMarginSize>("margin");
        QTest::addColumn<ReceiptFontSize>("fontSize");
        // Adds a row in which only the business name varies and the three enums are expected at
        // their defaults. It serves fields that are absent as well as enum values that must be
        // rejected.
        const auto defaults = [](const char *name, const char *json, const QString &businessName) {
            QTest::newRow(name) << QByteArray(json) << businessName << ReceiptPaperWidth::mm80
                                << ReceiptMarginSize::standard << ReceiptFontSize::normal;
        };
        defaults("blank name", R"({"business_name": "   "})", u"VELNORA"_s);
        defaults("null name", R"({"business_name": null})", u"VELNORA"_s);
        // The doubled backslash leaves \n for the JSON parser, which turns it into a real line
        // break. Trimming must remove that along with the blanks.
        defaults("name trimmed", "{\"business_name\": \"  Gülşen'in Mutfağı \\n\"}", u"Gülşen'in Mutfağı"_s);
        defaults("margin label", R"({"margin": "Standart"})", u"VELNORA"_s);
        // Were case ignored, this would give compact; the expected standard margin shows that the
        // stored name must match exactly.
        defaults("margin compact in capitals", R"({"margin": "COMPACT"})", u"VELNORA"_s);
        defaults("font in capitals", R"({"font_size": "LARGE"})", u"VELNORA"_s);
        defaults("paper as number", R"({"paper_width": 0})", u"VELNORA"_s);
        // Labels are for display and are not accepted as stored values: this one belongs to mm58,
        // but the result is the default mm80.
        defaults("paper as label", R"({"paper_width": "58 mm · Otomatik uzunluk"})", u"VELNORA"_s);
        QTest::newRow("all named") << QByteArray(R"({"paper_width": "mm58", "margin": "none", "font_size": "small"})")
                                   << u"VELNORA"_s << ReceiptPaperWidth::mm58 << ReceiptMarginSize::none
                                   << ReceiptFontSize::small;
    }
    void readsTextsAndEnums()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, businessName);
        QFETCH(ReceiptPaperWidth, paperWidth);
        QFETCH(ReceiptMarginSize, margin);
        QFETCH(ReceiptFontSize, fontSize);
        const PrinterSettings settings = PrinterSettings::fromJson(objectOf(json));
        QCOMPARE(settings.businessName(), businessName);
        QCOMPARE(settings.paperWidth(), paperWidth);
        QCOMPARE(settings.margin(), margin);
        QCOMPARE(settings.fontSize(), fontSize);
    }

    // moc misreads a "//" or an apostrophe inside a raw string: raw strings here escape "//" as
    // "\/\/", and a text with an apostrophe is an ordinary literal.
    void keepsPrinterAddressesAsChosen()
    {
        const PrinterSettings settings = PrinterSettings::fromJson(
            objectOf(R"({"table_printer_url": "  ipp:\/\/mutfak ", "online_printer_url": null})"));
        QCOMPARE(settings.tablePrinterUrl(), std::optional<QString>(u"  ipp://mutfak "_s));
        QCOMPARE(settings.onlinePrinterUrl(), std::nullopt);
    }

    // Unlike enums and copy counts, these text fields are not repaired one by one: a value that is
    // neither text nor null makes fromJson throw.
    void refusesAddressesAndNamesOfTheWrongKind_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("table printer as number") << QByteArray(R"({"table_printer_url": 12, "table_copies": 3})");
        QTest::newRow("online printer as bool") << QByteArray(R"({"online_printer_url": false})");
        QTest::newRow("name as list") << QByteArray(R"({"business_name": ["Çınar"]})");
    }
    void refusesAddressesAndNamesOfTheWrongKind()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, PrinterSettings::fromJson(objectOf(json)));

        TestEnvironment environment;
        PrinterSettingsStore store;
        writeFile(store.file(), json);
        // The store turns the exception into complete defaults. In the first row the valid
        // table_copies of 3 is dropped as well, since the result must equal the defaults with 1
        // copy.
        QCOMPARE(VELNORA_AWAIT(store.load()), PrinterSettings::defaults());
    }

    void writesJson()
    {
        const QJsonObject json = sampleSettings().toJson();
        QCOMPARE(json.value(u"table_printer_url"), QJsonValue(u"ipp://localhost:631/printers/Mutfak_Yazıcısı"_s));
        QCOMPARE(json.value(u"paper_width"), QJsonValue(u"mm58"_s));
        QCOMPARE(json.value(u"margin"), QJsonValue(u"compact"_s));
        QCOMPARE(json.value(u"font_size"), QJsonValue(u"large"_s));
        QCOMPARE(json.value(u"table_copies"), QJsonValue(3));
        // An unset printer is written as an explicit null. A missing key would give an undefined
        // value, for which isNull() is false, so this also proves that the key is there.
        QVERIFY(PrinterSettings::defaults().toJson().value(u"online_printer_url").isNull());
        QCOMPARE(PrinterSettings::fromJson(json), sampleSettings());
    }

    void copiesWithChanges()
    {
        const PrinterSettings settings = sampleSettings();
        // The clear flag wins over an address given in the same call. Designated initializers must
        // follow the order in which the members are declared, so a new field has to be named in
        // its place.
        const PrinterSettings cleared = settings.copyWith({.clearTablePrinter = true, .tablePrinterUrl = u"ipp://yeni"_s});
        QCOMPARE(cleared.tablePrinterUrl(), std::nullopt);
        QCOMPARE(cleared.onlinePrinterUrl(), settings.onlinePrinterUrl());
        QCOMPARE(settings.copyWith({.clearOnlinePrinter = true}).onlinePrinterUrl(), std::nullopt);
        // Copying applies the same limits as reading: 9 becomes 5 here, and 0 becomes 1 below.
        QCOMPARE(settings.copyWith({.onlineCopies = 9}).onlineCopies(), 5);
        QCOMPARE(settings.copyWith({.tableCopies = 0}).tableCopies(), 1);

        const PrinterSettings changed = settings.copyWith({.businessName = u"Kebapçı Şükrü"_s,
                                                           .fontSize = ReceiptFontSize::small,
                                                           .margin = ReceiptMarginSize::none,
                                                           .onlinePrinterUrl = u"ipp://kasa-2"_s,
                                                           .paperWidth = ReceiptPaperWidth::mm80});
        // Fields left out of the change keep their values, here the table printer and the copy
        // counts 3 and 2. An empty change gives an equal copy.
        QCOMPARE(changed, PrinterSettings(settings.tablePrinterUrl(), u"ipp://kasa-2"_s, u"Kebapçı Şükrü"_s,
                                          ReceiptPaperWidth::mm80, ReceiptMarginSize::none, ReceiptFontSize::small,
                                          3, 2));
        QCOMPARE(settings.copyWith({}), settings);
    }

    // An empty appData column means that the environment's own setting stays as it is; only the
    // blank row overrides the variable, with three spaces.
    void findsItsFile_data()
    {
        QTest::addColumn<bool>("appDataSet");
        QTest::addColumn<QByteArray>("appData");
        QTest::newRow("APPDATA") << true << QByteArray();
        QTest::newRow("APPDATA unset") << false << QByteArray();
        QTest::newRow("APPDATA blank") << true << QByteArray("   ");
    }
    void findsItsFile()
    {
        QFETCH(bool, appDataSet);
        QFETCH(QByteArray, appData);
        TestEnvironment environment(appDataSet ? TestEnvironment::AppData::set : TestEnvironment::AppData::unset);
        if (!appData.isEmpty())
            environment.setVariable("APPDATA", appData);
        const QString expected = QDir(environment.velnoraFolder()).filePath(u"printer_settings.json"_s);
        QCOMPARE(PrinterSettingsStore().file(), expected);
        // These two checks are on the expected path, which the store's path has just been found
        // equal to. Together they keep the file inside the test root and out of a VELNORA folder
        // directly below the temporary folder.
        QVERIFY(!expected.startsWith(QDir::tempPath() + u"/VELNORA"_s));
        QVERIFY(expected.startsWith(environment.root()));
    }

    // APPDATA is taken as it is, spaces around it included; loading creates no folder, saving does.
    void onlySavingCreatesTheFolder_data()
    {
        QTest::addColumn<QString>("appDataName"); // below the test root; empty: APPDATA unset
        QTest::newRow("spaces around") << u" Uygulama Verisi "_s;
        QTest::newRow("plain") << u"roaming"_s;
        QTest::newRow("unset") << QString();
    }
    void onlySavingCreatesTheFolder()
    {
        QFETCH(QString, appDataName);
        TestEnvironment environment(appDataName.isEmpty() ? TestEnvironment::AppData::unset
                                                          : TestEnvironment::AppData::set);
        // The expected path is put together by hand here, so the spaces in the folder name are
        // checked literally and do not depend on the environment's own idea of the folder.
        const QString base = appDataName.isEmpty() ? environment.userDataFolder()
                                                   : environment.root() + u'/' + appDataName;
        if (!appDataName.isEmpty())
            environment.setVariable("APPDATA", base.toUtf8());
        const QString folder = base + u"/VELNORA"_s;
        PrinterSettingsStore store;
        QCOMPARE(store.file(), folder + u"/printer_settings.json"_s);
        QCOMPARE(VELNORA_AWAIT(store.load()), PrinterSettings::defaults());
        QVERIFY(!QFileInfo::exists(folder));

        VELNORA_AWAIT(store.save(sampleSettings()));
        QVERIFY(QFileInfo(folder + u"/printer_settings.json"_s).isFile());
        // The mask picks out the read and enter bits for others and the read bit for the group;
        // comparing with an empty set requires all three to be off.
        QCOMPARE(QFile::permissions(folder) & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup), QFile::Permissions());
        QCOMPARE(VELNORA_AWAIT(store.load()), sampleSettings());
        // Only the row with spaces gets here. For the others the trimmed name is the same as the
        // one used, so there is no second folder to look for.
        if (appDataName != appDataName.trimmed())
            QVERIFY(!QFileInfo::exists(environment.root() + u'/' + appDataName.trimmed()));
    }

    // The first three rows are valid JSON values but no objects; a list is not unwrapped even when
    // it holds a usable object. The empty row is a file of zero length, which differs from the
    // absent file tested further down.
    void loadsDefaultsFromBadFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("list") << QByteArray(R"([{"business_name": "Çınar"}])");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("number") << QByteArray("5");
        QTest::newRow("broken") << QByteArray(R"({"business_name": "Çınar", )");
        QTest::newRow("empty") << QByteArray();
        // The byte C7 opens a two-byte UTF-8 sequence, but FD cannot continue one. The hex escape
        // ends at the n because that is no hex digit.
        QTest::newRow("not UTF-8") << QByteArray("{\"business_name\": \"\xC7\xFDnar\"}");
    }
    void loadsDefaultsFromBadFiles()
    {
        QFETCH(QByteArray, content);
        TestEnvironment environment;
        PrinterSettingsStore store;
        writeFile(store.file(), content);
        QCOMPARE(VELNORA_AWAIT(store.load()), PrinterSettings::defaults());
        QCOMPARE(readFile(store.file()), content); // nothing is written back
    }

    void loadsDefaultsWithoutAFile()
    {
        TestEnvironment environment;
        PrinterSettingsStore store;
        QCOMPARE(VELNORA_AWAIT(store.load()), PrinterSettings::defaults());
        QVERIFY(!QFile::exists(store.file()));
    }

    // Each field is mended separately and the good ones survive: the label "Dar" falls back to the
    // standard margin, the text "9" becomes 5, 2.9 becomes 2, the name is trimmed and the address
    // is kept.
    void repairsFieldsOfALoadedFile()
    {
        TestEnvironment environment;
        PrinterSettingsStore store;
        writeFile(store.file(), R"({"business_name": " Köşe Büfe ", "margin": "Dar", "table_copies": "9",
                                    "online_copies": 2.9, "online_printer_url": "ipp:\/\/kasa"})");
        const PrinterSettings settings = VELNORA_AWAIT(store.load());
        QCOMPARE(settings, PrinterSettings(std::nullopt, u"ipp://kasa"_s, u"Köşe Büfe"_s, ReceiptPaperWidth::mm80,
                                           ReceiptMarginSize::standard, ReceiptFontSize::normal, 5, 2));
    }

    // The text is compared byte for byte: two-space indents, unescaped UTF-8, this key order and a
    // final line break. QJsonObject sorts its keys and QJsonDocument indents by four spaces, so
    // printing toJson() through them would not give this text.
    void writesAPrettyFileInKeyOrder()
    {
        const QByteArray expected = "{\n"
                                    "  \"table_printer_url\": \"ipp://localhost:631/printers/Mutfak_Yazıcısı\",\n"
                                    "  \"online_printer_url\": \"  ipp://kasa \",\n"
                                    "  \"business_name\": \"Çınaraltı Köfte & Şiş – İstanbul\",\n"
                                    "  \"paper_width\": \"mm58\",\n"
                                    "  \"margin\": \"compact\",\n"
                                    "  \"font_size\": \"large\",\n"
                                    "  \"table_copies\": 3,\n"
                                    "  \"online_copies\": 2\n"
                                    "}\n";
        QCOMPARE(PrinterSettingsStore::fileText(sampleSettings()), expected);
        QVERIFY(PrinterSettingsStore::fileText(PrinterSettings::defaults()).contains("  \"table_printer_url\": null,\n"));
        // Quotes and backslashes must be escaped, or the text would not parse and the name would
        // come back as VELNORA. The line break at the end of the name is gone after the round
        // trip.
        const QByteArray quoted = PrinterSettingsStore::fileText(
            PrinterSettings::defaults().copyWith({.businessName = u"\"Ada\" \\ Lokanta\n"_s}));
        QCOMPARE(PrinterSettings::fromJson(QJsonDocument::fromJson(quoted).object()).businessName(), u"\"Ada\" \\ Lokanta"_s);
    }

    void savesAndLoadsEveryChoice()
    {
        TestEnvironment environment;
        PrinterSettingsStore store;
        const QList<std::optional<QString>> printers{std::nullopt, u"ipp://localhost/printers/Kasa_Öndeki"_s};
        int saved = 0;
        for (ReceiptPaperWidth paper : selectableReceiptPaperWidths())
            for (ReceiptMarginSize margin : allReceiptMarginSizes())
                for (ReceiptFontSize font : allReceiptFontSizes())
                    for (int copies = PrinterSettings::minCopies; copies <= PrinterSettings::maxCopies; ++copies) {
                        // An odd count sets the table printer and leaves the online one empty, an
                        // even count does the reverse. The online copies run the other way, 1 with
                        // 5, 2 with 4, so swapped fields would be noticed.
                        const PrinterSettings settings(printers.at(copies % 2), printers.at((copies + 1) % 2),
                                                       u"Şişçi İbrahim %1"_s.arg(copies), paper, margin, font,
                                                       copies, PrinterSettings::maxCopies + 1 - copies);
                        VELNORA_AWAIT(store.save(settings));
                        QCOMPARE(VELNORA_AWAIT(store.load()), settings);
                        ++saved;
                    }
        // Two widths, three margins, three font sizes and five counts make 90 rounds. The check
        // fails if a list shrinks or is empty, in which case the loops would pass without testing
        // everything.
        QCOMPARE(saved, 2 * 3 * 3 * 5);
    }

    // The second text is shorter than the first, so writing over the old content without cutting
    // it off would leave a tail behind. The folder listing includes hidden files to catch
    // leftovers with a leading dot.
    void replacesTheFileWhole()
    {
        TestEnvironment environment;
        PrinterSettingsStore store;
        const PrinterSettings first = sampleSettings();
        const PrinterSettings second = PrinterSettings::defaults().copyWith({.businessName = u"Ö"_s});
        VELNORA_AWAIT(store.save(first));
        VELNORA_AWAIT(store.save(second));
        QCOMPARE(readFile(store.file()), PrinterSettingsStore::fileText(second));
        // No temporary file is left beside it, and the file is the user's alone.
        QCOMPARE(QDir(QFileInfo(store.file()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"printer_settings.json"_s});
        QCOMPARE(QFile::permissions(store.file()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    void reportsFailedSaves()
    {
        TestEnvironment environment;
        PrinterSettingsStore store;
        // A folder standing where the file should be: the save fails and nothing is lost.
        QVERIFY(QDir().mkpath(store.file()));
        // The outcome is kept as a value because an error is expected here; it must be a
        // std::runtime_error. Loading afterwards meets the same folder and still gives the
        // defaults without failing.
        const auto outcome = awaitResult(store.save(sampleSettings()));
        QVERIFY(outcome.errorAs<std::runtime_error>());
        QVERIFY(QFileInfo(store.file()).isDir());
        QCOMPARE(VELNORA_AWAIT(store.load()), PrinterSettings::defaults());
    }

    void reportsAFolderThatCannotBeMade()
    {
        TestEnvironment environment;
        // The helper makes only the parent folder and then a plain file under the folder's own
        // name, so the store can neither create its folder nor write below it. Saving reports
        // this, while loading falls back to the defaults.
        writeFile(environment.velnoraFolder(), "kilitli"); // a file where the folder belongs
        PrinterSettingsStore store;
        QVERIFY(awaitResult(store.save(sampleSettings())).errorAs<std::runtime_error>());
        QCOMPARE(VELNORA_AWAIT(store.load()), PrinterSettings::defaults());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the definition it refers to. Without it the class's meta-object code would be
// missing at link time.
VELNORA_TEST_GUILESS_MAIN(TestPrinterSettings)
#include "tst_printer_settings.moc"
