/*
 * Answers D-Bus calls as a Secret Service with a single in-memory collection. start() puts the
 * object tree and the service name on a bus; from then on method calls arrive in handleMessage(),
 * which performs prompts itself and passes other calls to answer(), where the object path picks
 * the handler. Handlers share the collection's flags, the item map and the open prompts, and one
 * counter numbers sessions, prompts and items alike. Creating or unlocking the collection over the
 * bus takes two steps: the service call hands out a prompt path, and the flags change when that
 * prompt is performed.
 */
#include "secret_service_standin.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QUuid>

namespace velnora::test {

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString sessionPrefix = QStringLiteral("/org/freedesktop/secrets/session/");
const QString promptPrefix = QStringLiteral("/org/freedesktop/secrets/prompt/");
const QString defaultAliasPath = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString sessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString isLocked = QStringLiteral("org.freedesktop.Secret.Error.IsLocked");
const QString noSuchObject = QStringLiteral("org.freedesktop.Secret.Error.NoSuchObject");
// "/" is the protocol's way to say "no object", since an object path can't be empty. It stands for
// "no prompt needed" as well as for an alias without a collection.
const QDBusObjectPath noPrompt(QStringLiteral("/"));

using StringMap = QMap<QString, QString>;

// The Secret structure (oayays): session, parameters, value, content type.
struct WireSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Writes the fields in the order operator>> reads them. Qt also derives the D-Bus signature of the
// type from this operator, so a reordered or skipped field changes what clients are told they
// receive.
QDBusArgument &operator<<(QDBusArgument &argument, const WireSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, WireSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using SecretsByItem = QMap<QDBusObjectPath, WireSecret>;

// Wraps a value so that it travels as a D-Bus variant. A plain QVariant in an argument list is
// sent as the type it holds, which breaks the signature where the protocol asks for "v".
QVariant variantOf(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

} // namespace

} // namespace velnora::test

// The macro specializes a template of the global namespace, so velnora::test is closed around it
// and opened again below.
Q_DECLARE_METATYPE(velnora::test::WireSecret)
Q_DECLARE_METATYPE(velnora::test::SecretsByItem)

namespace velnora::test {

// The UUID gives each instance a connection name of its own, so two in one process don't end up
// sharing a connection. QDBusConnection has no default constructor: "none" merely fills the member
// until start() replaces it.
SecretServiceStandin::SecretServiceStandin(QObject *parent)
    : QDBusVirtualObject(parent),
      connectionName_(QStringLiteral("secret-service-standin-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      connection_(QStringLiteral("none"))
{
    // Must happen before the first message that carries one of these types is read or written;
    // registering them again for another instance does no harm.
    qDBusRegisterMetaType<WireSecret>();
    qDBusRegisterMetaType<SecretsByItem>();
    qDBusRegisterMetaType<StringMap>();
}

SecretServiceStandin::~SecretServiceStandin()
{
    if (started_) {
        connection_.unregisterService(serviceName);
        connection_.unregisterObject(servicePath, QDBusConnection::UnregisterTree);
    }
    // Runs even when start() failed halfway, as the connection may exist under its name by then.
    // The bus connection itself closes once connection_, the remaining reference, is destroyed
    // too.
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool SecretServiceStandin::start(const QString &address)
{
    connection_ = QDBusConnection::connectToBus(address, connectionName_);
    if (!connection_.isConnected())
        return false;
    // SubPath routes calls for servicePath and everything below it here, so items, prompts and
    // sessions need no registration of their own. It comes before the name is taken: a client that
    // sees the name already finds the objects.
    if (!connection_.registerVirtualObject(servicePath, this, QDBusConnection::SubPath))
        return false;
    // Without queueing, a name already owned yields a valid reply that says "not registered",
    // which is why the value is compared below and not just the validity.
    const auto reply = connection_.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                                 QDBusConnectionInterface::DontAllowReplacement);
    started_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return started_;
}

// `refusing` gives a collection that exists, is unlocked and refuses. nextObject_ keeps counting,
// so a path handed out before the reset is never given to a new object.
void SecretServiceStandin::reset(Keyring keyring, PromptAnswer answer)
{
    collectionExists_ = keyring != Keyring::none;
    collectionLocked_ = keyring == Keyring::locked;
    collectionRefuses_ = keyring == Keyring::refusing;
    promptAnswer_ = answer;
    items_.clear();
    openPrompts_.clear();
    promptsPerformed_ = 0;
    // Hiding is switched off here, so a test calls hideItemsAfterADismissedUnlock() after reset(),
    // not before.
    hideAfterDismissal_ = false;
    itemsHidden_ = false;
}

void SecretServiceStandin::lock(PromptAnswer answer)
{
    // Without a collection there is nothing to lock, and the flag stays false. Items, open prompts
    // and the hiding flags survive, so items hidden earlier are hidden again from here on.
    collectionLocked_ = collectionExists_;
    promptAnswer_ = answer;
    promptsPerformed_ = 0;
}

// Comes in the order of the object paths, which sort as text: item 10 stands before item 2. A
// locked collection's secrets are listed too.
QList<QByteArray> SecretServiceStandin::secrets() const
{
    QList<QByteArray> kept;
    for (const Item &item : items_)
        kept << item.secret;
    return kept;
}

QString SecretServiceStandin::collectionPath() const
{
    return servicePath + QStringLiteral("/collection/login");
}

// Judges by the path's form alone, whether or not the object exists; a path of no known form is
// described as the service.
QString SecretServiceStandin::introspect(const QString &path) const
{
    QString interface = serviceInterface;
    if (path == collectionPath() || path == defaultAliasPath)
        interface = collectionInterface;
    else if (path.startsWith(collectionPath() + u'/'))
        interface = itemInterface;
    else if (path.startsWith(promptPrefix))
        interface = promptInterface;
    else if (path.startsWith(sessionPrefix))
        interface = sessionInterface;
    return QStringLiteral("<interface name=\"%1\"/>").arg(interface);
}

// Returns true for each method call, also one answered with an error, because a reply has been
// sent and Qt must not add its own.
bool SecretServiceStandin::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString path = message.path();
    // Property calls on a prompt's path go through answer() like those on other paths.
    if (path.startsWith(promptPrefix) && message.interface() != propertiesInterface) {
        const QDBusMessage reply = performPrompt(message, path);
        QDBusConnection(connection).send(reply);
        // The prompt's outcome follows its reply, as a real service sends it.
        if (reply.type() == QDBusMessage::ReplyMessage && message.member() == u"Prompt") {
            // Taking the entry out makes a prompt usable once: a second Prompt call on the path
            // gets NoSuchObject. performPrompt() leaves it in place because the action is still
            // needed here.
            const PromptAction action = openPrompts_.take(path);
            // The result has the operation's own type also when dismissed, as gnome-keyring sends it.
            QVariant result;
            // leaveLocked counts as not dismissed: the client gets dismissed = false with an empty
            // list and has to notice from the list that nothing was unlocked.
            const bool dismissed = promptAnswer_ == PromptAnswer::dismiss;
            if (action == PromptAction::createCollection) {
                if (promptAnswer_ == PromptAnswer::accept) {
                    collectionExists_ = true;
                    collectionLocked_ = false;
                    result = QVariant::fromValue(QDBusObjectPath(collectionPath()));
                } else {
                    result = QVariant::fromValue(noPrompt);
                }
            } else {
                // Names the collection, whichever objects the Unlock call listed, since the one
                // lock covers them all.
                QList<QDBusObjectPath> unlocked;
                if (promptAnswer_ == PromptAnswer::accept) {
                    collectionLocked_ = false;
                    unlocked << QDBusObjectPath(collectionPath());
                }
                // Once set, the flag holds until reset(), even if hiding is switched off or a
                // later prompt is accepted. A dismissed collection creation doesn't set it.
                itemsHidden_ = itemsHidden_ || (dismissed && hideAfterDismissal_);
                result = QVariant::fromValue(unlocked);
            }
            QDBusMessage completed = QDBusMessage::createSignal(path, promptInterface, QStringLiteral("Completed"));
            completed << dismissed << variantOf(result);
            QDBusConnection(connection).send(completed);
        }
        return true;
    }
    QDBusConnection(connection).send(answer(message));
    return true;
}

QDBusMessage SecretServiceStandin::answer(const QDBusMessage &message)
{
    const QString path = message.path();
    // Checked before the path, because all kinds of objects answer property calls the same way.
    if (message.interface() == propertiesInterface)
        return answerProperties(message);
    if (path == servicePath)
        return answerService(message);
    // Sessions aren't recorded, so any call on any path under the prefix gets an empty reply.
    if (path.startsWith(sessionPrefix))
        return message.createReply(); // Close
    // The alias path serves the same collection as its real path. Before the collection exists,
    // both fall through to NoSuchObject.
    if ((path == collectionPath() || path == defaultAliasPath) && collectionExists_)
        return answerCollection(message);
    if (items_.contains(path))
        return answerItem(message, path);
    return message.createErrorReply(noSuchObject, QStringLiteral("No such object: ") + path);
}

QDBusMessage SecretServiceStandin::answerService(const QDBusMessage &message)
{
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    if (member == u"OpenSession") {
        // libsecret asks for an encrypted session first and falls back to "plain" on exactly this
        // error; another error name would make it give up.
        if (arguments.value(0).toString() != u"plain")
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                            QStringLiteral("Only plain sessions"));
        const QDBusObjectPath session(sessionPrefix + QString::number(nextObject_++));
        return message.createReply(QVariantList{variantOf(QString()), QVariant::fromValue(session)});
    }
    // An unknown alias or a missing collection is no error in the protocol: the reply is the path
    // "/".
    if (member == u"ReadAlias") {
        const bool known = arguments.value(0).toString() == u"default" && collectionExists_;
        return message.createReply(QVariant::fromValue(known ? QDBusObjectPath(collectionPath()) : noPrompt));
    }
    // Nothing is created yet: "/" in the collection's place sends the client to the prompt. The
    // requested properties and alias are not read.
    if (member == u"CreateCollection")
        return message.createReply(QVariantList{QVariant::fromValue(noPrompt),
                                                QVariant::fromValue(newPrompt(PromptAction::createCollection))});
    // The reply holds two lists, unlocked items first and locked ones second. As all items share
    // one lock, the whole result lands on one side: two matches in a locked collection give an
    // empty list and a list of two.
    if (member == u"SearchItems") {
        const QList<QDBusObjectPath> found = itemsMatching(qdbus_cast<StringMap>(arguments.value(0)));
        const QList<QDBusObjectPath> none;
        return message.createReply(QVariantList{QVariant::fromValue(collectionLocked_ ? none : found),
                                                QVariant::fromValue(collectionLocked_ ? found : none)});
    }
    if (member == u"Unlock") {
        const QList<QDBusObjectPath> objects = qdbus_cast<QList<QDBusObjectPath>>(arguments.value(0));
        // With nothing to unlock, the objects come back as already unlocked, without a check that
        // they exist, and no prompt is counted.
        if (!collectionLocked_ || objects.isEmpty())
            return message.createReply(QVariantList{QVariant::fromValue(objects), QVariant::fromValue(noPrompt)});
        return message.createReply(QVariantList{QVariant::fromValue(QList<QDBusObjectPath>()),
                                                QVariant::fromValue(newPrompt(PromptAction::unlock))});
    }
    if (member == u"GetSecrets") {
        if (collectionLocked_)
            return message.createErrorReply(isLocked, QStringLiteral("The collection is locked"));
        const QList<QDBusObjectPath> wanted = qdbus_cast<QList<QDBusObjectPath>>(arguments.value(0));
        const QDBusObjectPath session = qdbus_cast<QDBusObjectPath>(arguments.value(1));
        SecretsByItem secrets;
        for (const QDBusObjectPath &path : wanted) {
            // Unknown paths are left out of the reply instead of failing it. The check also keeps
            // operator[] below from inserting an empty item.
            if (items_.contains(path.path())) {
                const Item &item = items_[path.path()];
                // The client's session path is echoed back unchecked; a plain session has no
                // cipher parameters, so that field is empty.
                secrets.insert(path, WireSecret{session, {}, item.secret, item.contentType});
            }
        }
        return message.createReply(QVariant::fromValue(secrets));
    }
    return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Not served: ") + member);
}

QDBusMessage SecretServiceStandin::answerCollection(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // Comes before the lock check: a locked collection can still be searched, though its secrets
    // can't be read.
    if (message.member() == u"SearchItems")
        return message.createReply(QVariant::fromValue(itemsMatching(qdbus_cast<StringMap>(arguments.value(0)))));
    if (message.member() != u"CreateItem")
        return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Not served: ") + message.member());
    // The lock is tested before the refusal, so a refusing collection that was locked reports
    // IsLocked until a prompt opens it.
    if (collectionLocked_)
        return message.createErrorReply(isLocked, QStringLiteral("The collection is locked"));
    if (collectionRefuses_)
        return message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Not allowed to create items"));
    const QVariantMap properties = qdbus_cast<QVariantMap>(arguments.value(0));
    const WireSecret secret = qdbus_cast<WireSecret>(arguments.value(1));
    const bool replace = arguments.value(2).toBool();
    Item item;
    // The map nested in the property's variant is still in wire form after the outer cast and
    // needs a cast of its own.
    item.attributes = qdbus_cast<StringMap>(properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")));
    item.label = properties.value(QStringLiteral("org.freedesktop.Secret.Item.Label")).toString();
    item.secret = secret.value;
    item.contentType = secret.contentType;
    QString path;
    // itemsMatching() also finds items with extra attributes, so equality is tested on top. With
    // {a: 1, b: 2} stored, a new {a: 1} matches the search but replaces nothing and becomes a
    // second item. Among several equal items, the last by path is replaced.
    if (replace) {
        const QList<QDBusObjectPath> same = itemsMatching(item.attributes);
        for (const QDBusObjectPath &found : same) {
            if (items_[found.path()].attributes == item.attributes)
                path = found.path();
        }
    }
    if (path.isEmpty())
        path = collectionPath() + u'/' + QString::number(nextObject_++);
    // A replaced item keeps its object path while its label, secret and content type are
    // overwritten.
    items_.insert(path, item);
    return message.createReply(QVariantList{QVariant::fromValue(QDBusObjectPath(path)), QVariant::fromValue(noPrompt)});
}

// Expects a path that is in items_, as answer() has checked; operator[] would insert an empty item
// otherwise. While the collection is locked, even deletion is refused.
QDBusMessage SecretServiceStandin::answerItem(const QDBusMessage &message, const QString &itemPath)
{
    if (collectionLocked_)
        return message.createErrorReply(isLocked, QStringLiteral("The collection is locked"));
    if (message.member() == u"Delete") {
        items_.remove(itemPath);
        return message.createReply(QVariant::fromValue(noPrompt));
    }
    if (message.member() == u"GetSecret") {
        const Item &item = items_[itemPath];
        const WireSecret secret{qdbus_cast<QDBusObjectPath>(message.arguments().value(0)), {}, item.secret,
                                item.contentType};
        return message.createReply(QVariant::fromValue(secret));
    }
    return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Not served: ") + message.member());
}

// The interface named in the call's first argument is ignored, as each path has one set of
// properties. For an unknown path, GetAll returns an empty map and Get an InvalidArgs error; Set
// ends in the last line.
QDBusMessage SecretServiceStandin::answerProperties(const QDBusMessage &message)
{
    const QVariantMap properties = propertiesOf(message.path());
    if (message.member() == u"GetAll")
        return message.createReply(QVariant::fromValue(properties));
    if (message.member() == u"Get") {
        const QString name = message.arguments().value(1).toString();
        if (!properties.contains(name))
            return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No property ") + name);
        return message.createReply(variantOf(properties.value(name)));
    }
    return message.createErrorReply(QDBusError::NotSupported, QStringLiteral("Read-only properties"));
}

// Answers for a locked collection as well, so that a client can read Locked before it asks for an
// unlock.
QVariantMap SecretServiceStandin::propertiesOf(const QString &path) const
{
    if (path == servicePath) {
        QList<QDBusObjectPath> collections;
        if (collectionExists_)
            collections << QDBusObjectPath(collectionPath());
        return {{QStringLiteral("Collections"), QVariant::fromValue(collections)}};
    }
    if ((path == collectionPath() || path == defaultAliasPath) && collectionExists_) {
        // Lists every item, also while itemsHidden_ keeps them out of searches.
        QList<QDBusObjectPath> items;
        for (auto it = items_.cbegin(); it != items_.cend(); ++it)
            items << QDBusObjectPath(it.key());
        // The time stamps are cast because the protocol types them as unsigned 64-bit; a bare 0
        // would go out as a 32-bit int.
        return {{QStringLiteral("Items"), QVariant::fromValue(items)},
                {QStringLiteral("Label"), QStringLiteral("Login")},
                {QStringLiteral("Locked"), collectionLocked_},
                {QStringLiteral("Created"), quint64(0)},
                {QStringLiteral("Modified"), quint64(0)}};
    }
    if (items_.contains(path)) {
        const Item &item = items_[path];
        // Items have no lock of their own and report the collection's.
        return {{QStringLiteral("Locked"), collectionLocked_},
                {QStringLiteral("Attributes"), QVariant::fromValue(item.attributes)},
                {QStringLiteral("Label"), item.label},
                {QStringLiteral("Created"), quint64(0)},
                {QStringLiteral("Modified"), quint64(0)}};
    }
    return {};
}

// Checks and counts the prompt and builds the reply; handleMessage() applies the outcome after
// sending it. Calls other than Prompt get an error and leave the prompt open.
QDBusMessage SecretServiceStandin::performPrompt(const QDBusMessage &message, const QString &promptPath)
{
    if (!openPrompts_.contains(promptPath))
        return message.createErrorReply(noSuchObject, QStringLiteral("No such prompt: ") + promptPath);
    if (message.member() == u"Prompt") {
        ++promptsPerformed_;
        return message.createReply();
    }
    return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Not served: ") + message.member());
}

// Stores what to do, not how it will end: promptAnswer_ is read when the prompt is performed, so a
// lock() in between changes the outcome of a prompt already handed out.
QDBusObjectPath SecretServiceStandin::newPrompt(PromptAction action)
{
    const QString path = promptPrefix + QString::number(nextObject_++);
    openPrompts_.insert(path, action);
    return QDBusObjectPath(path);
}

// An item matches when it has each wanted attribute with the same value; further attributes don't
// matter, and an empty map matches every item.
QList<QDBusObjectPath> SecretServiceStandin::itemsMatching(const QMap<QString, QString> &attributes) const
{
    QList<QDBusObjectPath> found;
    // Both conditions are needed: unlocking the collection brings hidden items back into searches.
    if (itemsHidden_ && collectionLocked_)
        return found;
    for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
        bool matches = true;
        for (auto wanted = attributes.cbegin(); wanted != attributes.cend(); ++wanted)
            matches = matches && it->attributes.value(wanted.key()) == wanted.value();
        if (matches)
            found << QDBusObjectPath(it.key());
    }
    return found;
}

} // namespace velnora::test
