/*
 * Drives the Windows notification code from both ends of one method channel. The tests call the
 * app-side classes, while a native end on the same channel name records what arrives; that native
 * end also invokes methods the other way, which reach the callback set through setCallback(). The
 * toast XML and the payload JSON are checked on their own, against exact text. The app side lives
 * in a shared platform instance, so a new one is installed before each test and data row, and a
 * native end has to exist before a call that is expected to succeed.
 */
#include "desktop_notifications.h"
#include "method_channel.h"
#include "src/desktop/desktop_notifications_platform.h"
#include "src/toast_xml.h"
#include "windows_notification_method_channel.h"

#include "await_result.h"
#include "test_main.h"

#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

// The native end: records the calls, answers them all.
struct NativeEnd {
    NativeEnd()
    {
        // The lambda holds this, so the object must stay at its address while the handler is
        // installed. The empty QVariant it returns counts as a successful answer.
        channel.setMethodCallHandler([this](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            calls.append({method, arguments});
            co_return QVariant();
        });
    }
    // Runs before the members are destroyed, so a late call cannot reach a handler whose calls
    // list is already gone.
    ~NativeEnd() { channel.setMethodCallHandler({}); }
    QStringList methods() const
    {
        QStringList names;
        for (const auto &call : calls)
            names.append(call.first);
        return names;
    }
    MethodChannel channel{QString::fromLatin1(kWindowsNotificationChannel), MethodChannel::Side::native};
    QList<std::pair<QString, QVariant>> calls;
};

// The expected documents are put together from these pieces, line breaks and indentation included,
// so a change of white space in the builder fails the comparison too.
const QString kHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
const QString kOpen = QStringLiteral("  <visual>\n    <binding template=\"ToastGeneric\">\n");
const QString kClose = QStringLiteral("    </binding>\n  </visual>\n");
const QString kToast = QStringLiteral("<toast activationType=\"foreground\">\n");
// The smallest payload the parser takes: a text tag and a known template type. The parsing rows
// below show that leaving out either one is an error.
const QString kPayload = QStringLiteral(R"({"tag":"t","templateType":"plugin"})");

// A platform that did not get the class's token.
struct Impostor : DesktopNotificationsPlatform {
    // The token has the right type but is another object, so the type alone cannot reveal the
    // difference. It is static because the base constructor runs before non-static members are
    // initialised.
    Impostor() : DesktopNotificationsPlatform(fake) {}
    static inline const Token fake{};
};

} // namespace

class TestNotificationPlugin : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The new instance has no
    // callback, so lambdas from an earlier test that refer to its locals are no longer called.
    void init() { WindowsNotificationPlatform::setInstance(std::make_unique<MethodChannelWindowsNotification>()); }

    void buildsTheToastXml_data()
    {
        QTest::addColumn<NotificationMessage>("message");
        QTest::addColumn<QString>("xml");

        NotificationMessage order;
        order.tag = "velnora-order-1";
        order.title = "Yeni siparişiniz var!";
        order.body = "Getir · Ali";
        order.audio = NotificationAudio{true};
        // A set duration becomes an attribute of the toast element. The other rows leave it unset
        // and expect the element without that attribute.
        order.duration = NotificationDuration::longDuration;
        QTest::newRow("new order") << order
                                   << kHead + "<toast activationType=\"foreground\" duration=\"long\">\n" + kOpen
                                          + "      <text>Yeni siparişiniz var!</text>\n      <text>Getir · Ali</text>\n"
                                          + kClose + "  <audio silent=\"true\"/>\n</toast>\n";

        // The five XML special characters turn into entities, while Turkish letters and the emoji,
        // a surrogate pair in UTF-16, pass through unchanged.
        NotificationMessage escaped;
        escaped.tag = "x";
        escaped.title = "Kebap & <Döner> \"Usta\"'nın 🍔";
        QTest::newRow("escaping") << escaped
                                  << kHead + kToast + kOpen
                                         + "      <text>Kebap &amp; &lt;Döner&gt; &quot;Usta&quot;&apos;nın 🍔</text>\n"
                                         + kClose + "</toast>\n";

        // Unset title and body give no text elements at all, not empty ones, yet the visual and
        // binding elements are still written.
        NotificationMessage empty;
        empty.tag = "x";
        QTest::newRow("empty binding") << empty << kHead + kToast + kOpen + kClose + "</toast>\n";

        // The presence of audio decides, not its flag: false here gives the same silent element as
        // true in the first row, and unset audio gives none.
        NotificationMessage audible = empty;
        audible.audio = NotificationAudio{false};
        QTest::newRow("audio flag false still silent")
            << audible << kHead + kToast + kOpen + kClose + "  <audio silent=\"true\"/>\n</toast>\n";

        // The output order is fixed: hero image, title, body, logo, large image, attribution. The
        // ampersand in the hero address shows that attribute values are escaped like text.
        NotificationMessage full;
        full.tag = "x";
        full.title = "T";
        full.body = "B";
        full.heroImage = "file:///h.png?a=1&b=2";
        full.image = "file:///i.png";
        full.largeImage = "file:///l.png";
        full.attribution = "A<";
        QTest::newRow("images and attribution in their lines")
            << full
            << kHead + kToast + kOpen + "      <image placement=\"hero\" src=\"file:///h.png?a=1&amp;b=2\"/>\n"
                   + "      <text>T</text>\n      <text>B</text>\n"
                   + "      <image placement=\"appLogoOverride\" hint-crop=\"circle\" src=\"file:///i.png\"/>\n"
                   + "      <image src=\"file:///l.png\"/>\n      <text placement=\"attribution\">A&lt;</text>\n" + kClose
                   + "</toast>\n";
    }
    void buildsTheToastXml()
    {
        QFETCH(NotificationMessage, message);
        QFETCH(QString, xml);
        QCOMPARE(buildPluginTemplateXml(message), xml);
    }

    void writesThePayloadInItsOrder()
    {
        // Unset fields are written as null instead of being left out, and the top-level keys keep
        // a fixed order that is not alphabetical.
        NotificationMessage message;
        message.tag = "velnora-message-5";
        message.title = "Başlık \"1\"";
        // QJsonObject keeps its keys sorted, so b and a go in that way round and come out as a,
        // then b. The null inside the array has to survive as well.
        message.payload = QJsonObject{{"b", 1}, {"a", QJsonArray{true, QJsonValue()}}};
        message.templateType = TemplateType::custom;
        QCOMPARE(QString::fromUtf8(message.toPayloadMap().toJson()),
                 QString::fromUtf8("{\"title\":\"Başlık \\\"1\\\"\",\"body\":null,\"tag\":\"velnora-message-5\","
                                   "\"image\":null,\"largeImage\":null,\"heroImage\":null,\"attribution\":null,"
                                   "\"group\":null,\"launch\":null,\"templateType\":\"custom\","
                                   "\"payload\":{\"a\":[true,null],\"b\":1}}"));
        // Read back as the native half hands it over.
        const NotificationMessage back =
            NotificationMessage::fromCallbackPayload(QString::fromUtf8(message.toPayloadMap().toJson()));
        QCOMPARE(back.tag, message.tag);
        QCOMPARE(back.title, message.title);
        // A null in the JSON comes back as an unset optional, not as an empty text, so writing and
        // reading lose nothing here.
        QVERIFY(!back.body && !back.group);
        QCOMPARE(back.templateType, TemplateType::custom);
        QCOMPARE(back.payload, message.payload);
    }

    void readsCallbackPayloads_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("tag and template") << kPayload << true;
        // For the optional fields, null means the same as a missing key. A value of another type,
        // such as the number title or the array payload below, is refused.
        QTest::newRow("nulls as written") << R"({"tag":"t","templateType":"plugin","title":null,"payload":null})" << true;
        QTest::newRow("no tag") << R"({"templateType":"plugin"})" << false;
        QTest::newRow("tag not a text") << R"({"tag":3,"templateType":"plugin"})" << false;
        // Template names are compared with case: "plugin" is known, "Plugin" is not.
        QTest::newRow("unknown template") << R"({"tag":"t","templateType":"Plugin"})" << false;
        QTest::newRow("no template") << R"({"tag":"t"})" << false;
        QTest::newRow("title not a text") << R"({"tag":"t","templateType":"plugin","title":1})" << false;
        QTest::newRow("payload not an object") << R"({"tag":"t","templateType":"plugin","payload":[]})" << false;
        QTest::newRow("empty object") << "{}" << false;
        // Broken JSON and valid JSON with the wrong top-level type are reported by the same
        // exception as a missing field, so a caller needs one catch for them.
        QTest::newRow("not JSON") << "{" << false;
        QTest::newRow("a list") << "[]" << false;
    }
    void readsCallbackPayloads()
    {
        QFETCH(QString, json);
        QFETCH(bool, valid);
        bool threw = false;
        // Just the payload error is caught. Another exception type would leave the test function
        // and not be counted as a proper refusal.
        try {
            NotificationMessage::fromCallbackPayload(json);
        } catch (const NotificationPayloadError &) {
            threw = true;
        }
        QCOMPARE(threw, !valid);
    }

    void sendsShowToastWithoutGroupAndLaunch()
    {
        NativeEnd native;
        NotificationMessage message;
        message.tag = "t";
        message.title = "T";
        VELNORA_AWAIT(WindowsNotification("Tresmont.VELNORA.Desktop").showNotificationPluginTemplate(message));
        QCOMPARE(native.methods(), QStringList{"show_toast"});
        const QVariantMap arguments = native.calls[0].second.toMap();
        // The unset group and launch are left out of the call's arguments, though the payload text
        // still carries them as null. QVariantMap returns its keys sorted, hence the alphabetical
        // list.
        QCOMPARE(arguments.keys(), (QStringList{"application_id", "payload", "tag", "template"}));
        QCOMPARE(arguments.value("application_id").toString(), "Tresmont.VELNORA.Desktop");
        QCOMPARE(arguments.value("template").toString(), buildPluginTemplateXml(message));
        const QString payload = arguments.value("payload").toString();
        QVERIFY(payload.contains(R"("group":null,"launch":null)"));
    }

    void checksTheIdentity_data()
    {
        QTest::addColumn<QString>("aumid");
        QTest::addColumn<QString>("displayName");
        // Holds the name of the argument the error has to blame.
        QTest::addColumn<QString>("argument"); // empty: accepted
        QTest::newRow("valid") << "Tresmont.VELNORA.Desktop" << "VELNORA" << "";
        QTest::newRow("blank in the identity") << "Tresmont VELNORA" << "VELNORA" << "aumid";
        QTest::newRow("tab in the identity") << "Tresmont\tVELNORA" << "VELNORA" << "aumid";
        QTest::newRow("blank display name") << "Tresmont.VELNORA.Desktop" << "  " << "displayName";
    }
    void checksTheIdentity()
    {
        QFETCH(QString, aumid);
        QFETCH(QString, displayName);
        QFETCH(QString, argument);
        NativeEnd native;
        // awaitResult() hands an exception back as a value, so one path serves accepted and
        // refused rows.
        const auto result = awaitResult(WindowsNotification(aumid).registerAumid(aumid, displayName));
        if (argument.isEmpty()) {
            QVERIFY(!result.error);
            QCOMPARE(native.calls.size(), 1);
            QCOMPARE(native.calls[0].second.toMap(), (QVariantMap{{"aumid", aumid}, {"display_name", displayName}}));
            return;
        }
        const auto error = result.errorAs<NotificationArgumentError>();
        QVERIFY(error);
        QCOMPARE(error->name, argument);
        // Two blanks as a display name count as empty, while a blank or tab inside the identity is
        // refused for the white space itself.
        QCOMPARE(error->message, argument == "aumid" ? "must not contain whitespace" : "must not be empty");
        // The check comes before the channel call, so a refused identity leaves no trace on the
        // native side.
        QVERIFY(native.calls.isEmpty());
    }

    void anErrorAnswerFailsTheCall()
    {
        MethodChannel native(QString::fromLatin1(kWindowsNotificationChannel), MethodChannel::Side::native);
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore stored in the task and raised when the task is awaited.
        native.setMethodCallHandler([](QString, QVariant) -> QCoro::Task<QVariant> {
            throw MethodChannelError("busy", "later");
            co_return QVariant();
        });
        const auto result = awaitResult(WindowsNotification("a").init());
        // Besides ending the error answers, this leaves the channel without a native handler,
        // which the last check depends on.
        native.setMethodCallHandler({});
        QVERIFY(result.errorAs<MethodChannelError>());
        QCOMPARE(result.errorAs<MethodChannelError>()->code, "busy");
        // No native half at all fails too.
        QVERIFY(awaitResult(WindowsNotification("a").bringAppToForeground()).errorAs<MethodChannelError>());
    }

    void handlesIncomingCalls_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("answersWithError");
        QTest::addColumn<QString>("received"); // event name, or empty for none
        // The payload is JSON text inside the map, while arguments and user_input travel beside it
        // as values of their own.
        const QVariantMap good{{"payload", kPayload}, {"arguments", "orders:7"}, {"user_input", QVariantMap{{"k", "v"}}}};
        QTest::newRow("activated") << "activated" << QVariant(good) << false << "activated";
        QTest::newRow("dismissed by time-out") << "dismissedByTimeout" << QVariant(good) << false << "dismissedByTimeout";
        QTest::newRow("unknown method") << "clicked" << QVariant(good) << false << "";
        QTest::newRow("method names are exact") << "Activated" << QVariant(good) << false << "";
        // An unreadable or missing payload drops the event but still answers without an error.
        // Just arguments that are not a map, in the last row, make the call itself fail.
        QTest::newRow("payload without tag") << "activated"
                                             << QVariant(QVariantMap{{"payload", R"({"templateType":"plugin"})"}})
                                             << false << "";
        QTest::newRow("no payload") << "activated" << QVariant(QVariantMap{}) << false << "";
        QTest::newRow("arguments not a map") << "activated" << QVariant(QStringList{"x"}) << true << "";
    }
    void handlesIncomingCalls()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(bool, answersWithError);
        QFETCH(QString, received);
        // Has to come before setCallback(), which sends "init" over the channel and would fail
        // with nobody there to answer.
        NativeEnd native;
        QList<NotificationCallbackDetails> events;
        VELNORA_AWAIT(WindowsNotification("a").setCallback([&events](NotificationCallbackDetails details) -> QCoro::Task<void> {
            events.append(details);
            co_return;
        }));
        const auto answer = awaitResult(native.channel.invokeMethod(method, arguments));
        QCOMPARE(bool(answer.error), answersWithError);
        if (received.isEmpty()) {
            QVERIFY(events.isEmpty());
            return;
        }
        QCOMPARE(events.size(), 1);
        QCOMPARE(valueName(events[0].event), received);
        QCOMPARE(events[0].message.tag, "t");
        QCOMPARE(events[0].arguments.value_or("none"), "orders:7");
        QCOMPARE(events[0].userInput, (QMap<QString, QString>{{"k", "v"}}));
    }

    void callsWithoutACallbackAreIgnored()
    {
        NativeEnd native;
        int received = 0;
        VELNORA_AWAIT(WindowsNotification("a").setCallback([&received](NotificationCallbackDetails) -> QCoro::Task<void> {
            ++received;
            co_return;
        }));
        // The instance goes; its handler stays installed, without a callback.
        WindowsNotificationPlatform::setInstance(std::make_unique<MethodChannelWindowsNotification>());
        // With no callback to run, the call still gets a normal answer, so the native side does
        // not see a failure.
        const auto answer = awaitResult(native.channel.invokeMethod("activated", QVariantMap{{"payload", kPayload}}));
        QVERIFY(!answer.error);
        QCOMPARE(received, 0);
    }

    void aSecondCallbackReplacesTheFirst()
    {
        NativeEnd native;
        int first = 0, second = 0;
        WindowsNotification facade("a");
        VELNORA_AWAIT(facade.setCallback([&first](NotificationCallbackDetails) -> QCoro::Task<void> {
            ++first;
            co_return;
        }));
        VELNORA_AWAIT(facade.setCallback([&second](NotificationCallbackDetails) -> QCoro::Task<void> {
            ++second;
            co_return;
        }));
        // Each setCallback() sends "init" again, even though the handler is already installed.
        QCOMPARE(native.methods(), (QStringList{"init", "init"}));
        VELNORA_AWAIT(native.channel.invokeMethod("activated", QVariantMap{{"payload", kPayload}}));
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        // The cast holds because init() installed exactly this class.
        QVERIFY(static_cast<MethodChannelWindowsNotification &>(WindowsNotificationPlatform::instance()).handlerInstalled());
    }

    void theDesktopPlatformChecksItsToken()
    {
        QVERIFY_THROWS_EXCEPTION(std::logic_error, DesktopNotificationsPlatform::setInstance(std::make_unique<Impostor>()));
        // The refused object must not stay behind as the instance. This expects that nothing in
        // the program has set a desktop platform before.
        QVERIFY(!DesktopNotificationsPlatform::instance());
    }
};

VELNORA_TEST_MAIN(TestNotificationPlugin)
#include "tst_notification_plugin.moc"
