#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace velnora::test {

// A Secret Service (org.freedesktop.secrets) for tests, on a bus connection of its own: just
// enough of the Service, Collection, Item, Prompt and Session interfaces for libsecret's password
// calls (a "plain" session, aliases, search, secrets, item creation and deletion, collection
// creation and unlocking through prompts). Each prompt answers as the test chose, as soon as it is
// performed, and every prompt performed is counted.
class SecretServiceStandin : public QDBusVirtualObject {
    Q_OBJECT
public:
    // The default collection when the test starts.
    enum class Keyring {
        none,     // no default collection yet: storing creates one through a prompt
        unlocked, // an open default collection
        locked,   // a default collection that needs a prompt to be unlocked
        refusing, // an open default collection that refuses new items: access denied
    };
    // How every prompt ends.
    enum class PromptAnswer {
        accept,      // the user confirmed: the collection is created or unlocked
        dismiss,     // the user pressed "Cancel": Completed with dismissed = true
        leaveLocked, // the prompt ends, not dismissed, but the collection stays locked
    };

    explicit SecretServiceStandin(QObject *parent = nullptr);
    ~SecretServiceStandin() override;

    // Connects to the bus at `address` and takes the service's name; false when either failed
    // (another Secret Service owns the name, for one).
    bool start(const QString &address);

    // Forgets every collection, item and prompt and starts over with `keyring`.
    void reset(Keyring keyring, PromptAnswer answer);
    // Locks the default collection with what it holds (as a new login session finds it); its
    // prompts then answer `answer`.
    void lock(PromptAnswer answer);

    // As gnome-keyring may do under load: once an unlock prompt was dismissed, searches list none
    // of the locked collection's items.
    void hideItemsAfterADismissedUnlock(bool hide) { hideAfterDismissal_ = hide; }

    int promptsPerformed() const { return promptsPerformed_; }
    // The secrets of every item kept.
    QList<QByteArray> secrets() const;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    struct Item {
        QMap<QString, QString> attributes;
        QString label;
        QByteArray secret;
        QString contentType;
    };
    enum class PromptAction { createCollection, unlock };

    QDBusMessage answer(const QDBusMessage &message);
    QDBusMessage answerService(const QDBusMessage &message);
    QDBusMessage answerCollection(const QDBusMessage &message);
    QDBusMessage answerItem(const QDBusMessage &message, const QString &itemPath);
    QDBusMessage answerProperties(const QDBusMessage &message);
    QDBusMessage performPrompt(const QDBusMessage &message, const QString &promptPath);
    QVariantMap propertiesOf(const QString &path) const;
    QDBusObjectPath newPrompt(PromptAction action);
    QList<QDBusObjectPath> itemsMatching(const QMap<QString, QString> &attributes) const;
    QString collectionPath() const;

    QString connectionName_;
    QDBusConnection connection_;
    bool started_ = false;
    bool collectionExists_ = false;
    bool collectionLocked_ = false;
    bool collectionRefuses_ = false;
    PromptAnswer promptAnswer_ = PromptAnswer::accept;
    bool hideAfterDismissal_ = false;
    bool itemsHidden_ = false;
    QMap<QString, Item> items_;                // by object path
    QMap<QString, PromptAction> openPrompts_;  // by object path
    int nextObject_ = 1;
    int promptsPerformed_ = 0;
};

} // namespace velnora::test
