/*
 * Answers the channel calls of the application side by talking to the freedesktop notification
 * server, and sends the server's signals back as channel events. A toast arrives as XML, is
 * reduced to the parts a Notify call can carry, and is remembered in live_ under the id the server
 * returned. Signals are matched against live_, so ids of other programs are ignored. "init" has to
 * run before events can arrive, because it subscribes to the signals. The coroutines may outlive
 * the object, so they hold a QPointer and check it after a co_await before touching members again.
 */
#include "src/linux/freedesktop_notifications.h"

#include "windows_notification_method_channel.h"

#include <QApplication>
#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QUrl>
#include <QWidget>
#include <QXmlStreamReader>

namespace velnora {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// What the toast document says, as far as a freedesktop server can show it.
struct ToastContent {
    QStringList texts;
    std::optional<QString> attribution;
    std::optional<QString> logo;
    std::optional<QString> image; // hero or inline image
    bool silent = false;
    std::optional<QString> duration;
};

ToastContent readToast(const QString &xml)
{
    // Walks the XML once and picks elements by name alone, wherever they are nested. Texts are
    // collected in document order, which is what later decides between summary and body.
    ToastContent content;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = reader.attributes();
        const auto name = reader.name();
        if (name == u"toast") {
            if (attributes.hasAttribute(QStringLiteral("duration")))
                content.duration = attributes.value(QStringLiteral("duration")).toString();
        } else if (name == u"text") {
            // Read before readElementText(), which moves the reader on to the closing tag of the
            // element.
            const bool attribution = attributes.value(QStringLiteral("placement")) == u"attribution";
            const QString text = reader.readElementText();
            if (attribution)
                content.attribution = text;
            else
                content.texts.append(text);
        } else if (name == u"image") {
            const QString source = attributes.value(QStringLiteral("src")).toString();
            // The logo override becomes the notification's icon. Of the remaining images only the
            // first is kept, so a hero image written ahead of an inline one wins.
            if (attributes.value(QStringLiteral("placement")) == u"appLogoOverride")
                content.logo = source;
            else if (!content.image)
                content.image = source;
        } else if (name == u"audio") {
            content.silent = true;
        }
    }
    // Malformed XML also ends the loop, so the error is checked afterwards and content gathered up
    // to that point is discarded.
    if (reader.hasError())
        throw MethodChannelError(QStringLiteral("bad_template"), reader.errorString());
    return content;
}

// A local file's path from a file URL or an absolute path; none for anything else.
std::optional<QString> localFile(const std::optional<QString> &address)
{
    // For example, "/tmp/a.png" is returned as it is, a file URL for the same file gives
    // "/tmp/a.png", and an http address gives none, so the toast is shown without that picture.
    if (!address || address->isEmpty())
        return std::nullopt;
    if (address->startsWith(u'/'))
        return *address;
    const QUrl url(*address);
    if (url.isLocalFile())
        return url.toLocalFile();
    return std::nullopt;
}

QString escapeMarkup(const QString &text)
{
    QString escaped = text;
    // The ampersand has to go first; replaced last, it would escape the ampersands of the entities
    // just inserted for the angle brackets.
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    return escaped;
}

std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QWidget *defaultWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // Without an active window, minimized windows count as well as visible ones, as those are what
    // "bring_to_front" has to restore. Dialogs, popups and tool windows have another window type
    // and are passed over.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowType() == Qt::Window && (widget->isVisible() || widget->isMinimized()))
            return widget;
    }
    return nullptr;
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection connection, QObject *parent)
    : QObject(parent), connection_(std::move(connection)), windowProvider_(defaultWindow)
{
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

void FreedesktopNotifications::install()
{
    // The handler may be called after this object is destroyed; the QPointer is null by then and
    // the caller gets an "unavailable" error.
    QPointer<FreedesktopNotifications> self(this);
    MethodChannel(QString::fromLatin1(kWindowsNotificationChannel), MethodChannel::Side::native)
        .setMethodCallHandler([self](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            if (!self)
                throw MethodChannelError(QStringLiteral("unavailable"), QStringLiteral("notifications are gone"));
            co_return co_await self->handle(std::move(method), std::move(arguments));
        });
}

QCoro::Task<QVariant> FreedesktopNotifications::handle(QString method, QVariant arguments)
{
    // The names are only stored here; showToast uses them for later toasts, so those sent before
    // this call carry empty names.
    if (method == u"register_aumid") {
        const QVariantMap map = arguments.toMap();
        applicationId_ = map.value(QStringLiteral("aumid")).toString();
        displayName_ = map.value(QStringLiteral("display_name")).toString();
        co_return QVariant();
    }
    if (method == u"init") {
        init();
        co_return QVariant();
    }
    if (method == u"show_toast")
        co_return co_await showToast(arguments.toMap());
    if (method == u"bring_to_front") {
        bringToFront();
        co_return QVariant();
    }
    throw MethodChannelError(QStringLiteral("unimplemented"), QStringLiteral("unknown method %1").arg(method));
}

void FreedesktopNotifications::init()
{
    if (!connection_.isConnected())
        throw MethodChannelError(QStringLiteral("no_session_bus"), QStringLiteral("no D-Bus session bus"));
    // Both the explicit init and setCallback on the application side send "init", so repeated
    // calls are normal and must not create a second watcher.
    if (subscribed_)
        return;
    // With the service name, Qt delivers only the signals of the name's current owner.
    connection_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString)));
    connection_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint)));
    watcher_ = new QDBusServiceWatcher(kService, connection_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        // Another server: its capabilities and its notification ids are its own.
        capabilities_.reset();
        live_.clear();
    });
    subscribed_ = true;
}

QCoro::Task<QStringList> FreedesktopNotifications::capabilities()
{
    // The server is asked once; the answer is kept until the service changes its owner.
    if (capabilities_)
        co_return *capabilities_;
    QPointer<FreedesktopNotifications> self(this);
    const QDBusMessage reply = co_await connection_.asyncCall(
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")));
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw MethodChannelError(QStringLiteral("no_server"), reply.errorMessage());
    const QStringList list = reply.arguments().value(0).toStringList();
    // The object may have gone while the reply was pending. The list is a local copy, so it can
    // still be returned.
    if (self)
        self->capabilities_ = list;
    co_return list;
}

QCoro::Task<QVariant> FreedesktopNotifications::showToast(QVariantMap arguments)
{
    // Checked here as well as in init(), since "show_toast" can arrive without an earlier "init".
    if (!connection_.isConnected())
        throw MethodChannelError(QStringLiteral("no_session_bus"), QStringLiteral("no D-Bus session bus"));
    QPointer<FreedesktopNotifications> self(this);
    const QStringList serverCapabilities = co_await capabilities();
    if (!self)
        throw MethodChannelError(QStringLiteral("unavailable"), QStringLiteral("notifications are gone"));

    Live live;
    live.tag = arguments.value(QStringLiteral("tag")).toString();
    live.group = optionalText(arguments, QStringLiteral("group"));
    live.launch = optionalText(arguments, QStringLiteral("launch"));
    live.payload = arguments.value(QStringLiteral("payload")).toString();
    const ToastContent content = readToast(arguments.value(QStringLiteral("template")).toString());

    // value() gives an empty string when the document has too few texts. Body "Hi" with
    // attribution "Mail" becomes "Hi", a line break and "Mail"; with an empty body, "Mail" stands
    // alone.
    const QString summary = content.texts.value(0);
    QString body = content.texts.value(1);
    if (content.attribution)
        body += (body.isEmpty() ? QString() : QStringLiteral("\n")) + *content.attribution;
    // Servers with this capability parse the body as markup, so plain text must be escaped for
    // them; for others the entities would show up literally. The summary is plain text in either
    // case.
    if (serverCapabilities.contains(QStringLiteral("body-markup")))
        body = escapeMarkup(body);

    QVariantMap hints;
    if (!applicationId_.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), applicationId_);
    if (content.silent)
        hints.insert(QStringLiteral("suppress-sound"), true);
    if (const auto image = localFile(content.image))
        hints.insert(QStringLiteral("image-path"), *image);

    // Zero asks the server for a new notification. A live one with the same tag and the same
    // group, both absent included, is replaced instead: if it has id 7, 7 is sent.
    uint replacesId = 0;
    for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
        if (it->tag == live.tag && it->group == live.group) {
            replacesId = it.key();
            break;
        }
    }
    // -1 leaves the time to the server; a "long" toast asks for longDurationMs, 25000 ms.
    int timeout = -1;
    if (content.duration == u"long")
        timeout = longDurationMs;

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Notify takes its arguments by position: application name, id to replace, icon, summary,
    // body, actions, hints, timeout. Actions are pairs of key and label, and onActionInvoked
    // compares against the key "default".
    call << (displayName_.isEmpty() ? applicationId_ : displayName_) << replacesId
         << localFile(content.logo).value_or(QString()) << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Aç")} << hints << timeout;
    const QDBusMessage reply = co_await connection_.asyncCall(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw MethodChannelError(QStringLiteral("notify_failed"), reply.errorMessage());
    // The server has accepted the toast by now, so a vanished object is no error; there is just
    // nowhere left to record the id.
    if (!self)
        co_return QVariant();
    const uint id = reply.arguments().value(0).toUInt();
    // The server may answer with a new id. If 7 was to be replaced and 9 comes back, entry 7 is
    // dropped so that 9 alone stands for this tag and group.
    if (replacesId != 0 && replacesId != id)
        self->live_.remove(replacesId);
    self->live_.insert(id, live);
    co_return QVariant(id);
}

void FreedesktopNotifications::bringToFront()
{
    QWidget *window = windowProvider_ ? windowProvider_() : nullptr;
    if (!window)
        return;
    // Clears just the minimized bit, so a window that was maximized before comes back maximized.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    const auto it = live_.constFind(id);
    // The entry stays in live_ after an activation; a closing signal that follows still finds it
    // and reports a dismissal too.
    if (it == live_.cend() || actionKey != u"default")
        return;
    report(QStringLiteral("activated"), *it);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint reason)
{
    const auto it = live_.constFind(id);
    if (it == live_.cend())
        return;
    // Copied before the erase, which invalidates the iterator, because report() still needs the
    // texts.
    const Live live = *it;
    live_.erase(it);
    // By the freedesktop specification 1 means expired and 2 dismissed by the user; 3, closed by a
    // call, and other codes count as dismissed by the application.
    switch (reason) {
    case 1:
        report(QStringLiteral("dismissedByTimeout"), live);
        break;
    case 2:
        report(QStringLiteral("dismissedByUser"), live);
        break;
    default:
        report(QStringLiteral("dismissedByApp"), live);
        break;
    }
}

void FreedesktopNotifications::report(const QString &method, const Live &live)
{
    QVariantMap arguments{
        {QStringLiteral("payload"), live.payload},
        {QStringLiteral("arguments"), live.launch ? QVariant(*live.launch) : QVariant()},
        {QStringLiteral("user_input"), QVariantMap()},
    };
    // The lambda captures nothing and takes its values as parameters, which are stored in the
    // coroutine and survive this function's return. The task is not awaited, so a failure has to
    // be caught and logged inside it.
    auto call = [](QString method, QVariantMap arguments) -> QCoro::Task<void> {
        try {
            co_await MethodChannel(QString::fromLatin1(kWindowsNotificationChannel), MethodChannel::Side::native)
                .invokeMethod(std::move(method), std::move(arguments));
        } catch (const std::exception &e) {
            qWarning("notification event not handled: %s", e.what());
        }
    };
    call(method, std::move(arguments));
}

} // namespace velnora
