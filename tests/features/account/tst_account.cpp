/*
 * Tests the account feature from the JSON of a profile up to the two pages, over a test server
 * that can delay or replace its answers. A typical test signs in through AccountFlow, builds an
 * AccountController on its repository and then watches the controller's state or a page that shows
 * it. Requests are counted on the server, which is how the tests prove that something was not
 * sent. Signing in comes first, since without a token the controller reports an error and sends
 * nothing. Controls such as delay() must be set before the call they are meant to affect.
 */
#include "auth_flow_fixture.h"
#include "screenshot.h"

#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "core/theme/app_theme.h"
#include "core/widgets/snack_bar.h"
#include "features/account/data/account_api_service.h"
#include "features/account/data/remote_account_repository.h"
#include "features/account/presentation/account_controller.h"
#include "features/account/presentation/account_info_page.h"
#include "features/account/presentation/change_password_page.h"
#include "test_main.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

// Expected from loading the profile and from changing the password alike.
const QString noSession = QStringLiteral("Oturum bilgisi bulunamadı. Lütfen yeniden giriş yapın.");

// A signed-in account over the stand-in server, with the account feature on top.
struct AccountFlow : AuthFlow {
    // The base class is built first, so client and repository already exist when the account parts
    // take them.
    AccountFlow() : accountApi(*client), accountRepository(accountApi, *repository) {}

    void signIn(const standin::StandinAccount &account, bool rememberMe = true)
    {
        VELNORA_AWAIT(repository->login(account.email, account.password, rememberMe));
    }

    // Refused requests count too, and clearControls() does not reset the number: one refused and
    // one accepted password change give 2.
    int requestsTo(const QString &path) const { return int(server.requestsTo(path).size()); }

    // Declared before the repository, which receives it in its constructor; members are
    // initialised in the order of declaration, not of the initialiser list.
    AccountApiService accountApi;
    RemoteAccountRepository accountRepository;
};

QString valueOf(const QWidget &page, const char *key)
{
    auto *label = page.findChild<QLabel *>(QString::fromLatin1(key));
    // The marker keeps a missing label apart from a label with an empty text, so a wrong key shows
    // up in the failure message.
    return label ? label->text() : QStringLiteral("<none>");
}

// Takes the first stacked layout below the page as the one that switches between spinner, error
// and panel. Returns null if there is none.
QWidget *shownState(const AccountInfoPage &page)
{
    auto *stack = page.findChild<QStackedLayout *>();
    return stack ? stack->currentWidget() : nullptr;
}

QString shownStateName(const AccountInfoPage &page)
{
    QWidget *shown = shownState(page);
    if (!shown)
        return {};
    // The panel sits inside its scroll area.
    return shown->findChild<QWidget *>(QStringLiteral("accountInfoPage")) ? QStringLiteral("accountInfoPage")
                                                                          : shown->objectName();
}

QLineEdit *field(const QWidget &page, const char *key)
{
    // Gives null for an unknown key; fill() and the tests use the result directly, so the key must
    // exist on the page.
    return page.findChild<QLineEdit *>(QString::fromLatin1(key));
}

QString validationText(const QWidget &page)
{
    auto *label = page.findChild<QLabel *>(QStringLiteral("passwordValidationError"));
    // isHidden() looks at the label's own state, not at whether its window is on screen. A hidden
    // label counts as no message, whatever text it still holds.
    return label && !label->isHidden() ? label->text() : QString();
}

void fill(QWidget &page, const QString &current, const QString &next, const QString &confirmation)
{
    // setText() emits textChanged but not textEdited, so the page sees this as a change made by
    // code, not as typing.
    field(page, "currentPasswordField")->setText(current);
    field(page, "newPasswordField")->setText(next);
    field(page, "confirmPasswordField")->setText(confirmation);
}

} // namespace

class TestAccount : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test, so the pages and their screenshots share one theme.
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void readsTheProfile_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QDateTime>("lastLoginAt");

        // The rows hold the inside of an object without its braces, which the test adds. This part
        // supplies the three numbers and ends in a comma so that a row can go on with its own
        // fields.
        const QByteArray ids = R"("id": 1, "customer_id": 7, "role": 1, )";
        QTest::newRow("blank between date and time")
            << ids + R"("email": "a@b.tr", "name": "Ayşe", "surname": "Yılmaz", "phone": "+90 5", "last_login_at": "2025-03-01 09:30:00")"
            << true << QStringLiteral("Ayşe Yılmaz") << QStringLiteral("+90 5")
            << QDateTime(QDate(2025, 3, 1), QTime(9, 30));
        // Name and surname are joined without stray blanks: "  Ayşe  " and an empty surname give
        // "Ayşe". A null phone compares equal to an empty text.
        QTest::newRow("null phone, trimmed name")
            << ids + R"("email": "a@b.tr", "name": "  Ayşe  ", "surname": "", "phone": null)" << true
            << QStringLiteral("Ayşe") << QString() << QDateTime();
        // A sign-in time that cannot be read leaves the value unset and does not reject the
        // profile, unlike a wrong id, role or e-mail.
        QTest::newRow("no name: the e-mail")
            << ids + R"("email": "a@b.tr", "last_login_at": "dün")" << true << QStringLiteral("a@b.tr") << QString()
            << QDateTime();
        QTest::newRow("no id") << QByteArray(R"("customer_id": 7, "role": 1, "email": "a@b.tr")") << false << QString()
                               << QString() << QDateTime();
        // A number sent as text is refused, not converted.
        QTest::newRow("role as text") << QByteArray(R"("id": 1, "customer_id": 7, "role": "1")") << false
                                      << QString() << QString() << QDateTime();
        QTest::newRow("e-mail as number") << ids + R"("email": 5)" << false << QString() << QString() << QDateTime();
    }
    void readsTheProfile()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const QJsonObject object = QJsonDocument::fromJson("{" + json + "}").object();
        // A typing error in a row would parse to an empty object, and a row marked invalid would
        // then pass for the wrong reason.
        QVERIFY(!object.isEmpty());
        std::optional<AccountProfile> profile;
        try {
            // Just the format error is swallowed; another exception leaves the function and fails
            // the test.
            profile = AccountProfile::fromJson(object);
        } catch (const JsonFormatError &) {
        }
        QCOMPARE(profile.has_value(), valid);
        if (!valid)
            return;
        QFETCH(QString, displayName);
        QFETCH(QString, phone);
        QFETCH(QDateTime, lastLoginAt);
        QCOMPARE(profile->displayName(), displayName);
        QCOMPARE(profile->phone, phone);
        QCOMPARE(profile->lastLoginAt.has_value(), lastLoginAt.isValid());
        if (lastLoginAt.isValid()) {
            // The wall-clock time as sent.
            QCOMPARE(profile->lastLoginAt->date(), lastLoginAt.date());
            QCOMPARE(profile->lastLoginAt->time(), lastLoginAt.time());
            // The fixed text is enough because just one row has a readable sign-in time.
            QCOMPARE(AccountInfoPage::formatLoginTime(profile->lastLoginAt), QStringLiteral("01.03.2025 09:30"));
        }
    }

    void loadsOnceUnlessForced()
    {
        AccountFlow flow;
        flow.signIn(AuthFlow::ayse());
        AccountController controller(flow.accountRepository);
        QSignalSpy changes(&controller, &AccountController::changed);

        // Keeps the first request open long enough for the second call to meet it while it is
        // still running.
        flow.server.delay(QStringLiteral("account/profile"), 50);
        // The task runs up to its first wait as soon as it is called, so the status is already
        // loading before anything is awaited.
        auto first = controller.loadProfile();
        QCOMPARE(controller.status(), AccountLoadStatus::loading);
        VELNORA_AWAIT(controller.loadProfile()); // returns at once, notifies nothing
        // One signal for the change to loading, and one more at 2 below for loaded; the call in
        // between adds none.
        QCOMPARE(changes.size(), 1);
        // A task can be moved but not copied, so the stored one is handed over for waiting.
        VELNORA_AWAIT(std::move(first));
        QCOMPARE(controller.status(), AccountLoadStatus::loaded);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(flow.requestsTo(QStringLiteral("account/profile")), 1);
        QCOMPARE(controller.profile()->email, AuthFlow::ayse().email);
        QCOMPARE(controller.profile()->country, QStringLiteral("Türkiye"));

        // A loaded profile is reused, so the count stays at 1; forcing the load raises it to 2.
        VELNORA_AWAIT(controller.loadProfile());
        QCOMPARE(flow.requestsTo(QStringLiteral("account/profile")), 1);
        VELNORA_AWAIT(controller.loadProfile(true));
        QCOMPARE(flow.requestsTo(QStringLiteral("account/profile")), 2);
        const auto sent = flow.server.requestsTo(QStringLiteral("account/profile")).last();
        QCOMPARE(sent.method, QByteArray("GET"));
    }

    void failuresBecomeTheErrorText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("server message") << 403 << QByteArray(R"({"success":false,"message":"Yetkiniz yok."})")
                                        << QStringLiteral("Yetkiniz yok.");
        // A successful status with unusable content still ends as an error. The format problem is
        // replaced by a general text, while a message from the server, as in the first row, is
        // shown as sent.
        QTest::newRow("user without id")
            << 200 << QByteArray(R"({"success":true,"data":{"user":{"customer_id":7,"role":1,"email":"a@b.tr"}}})")
            << QStringLiteral("Hesap bilgileri alınamadı.");
        QTest::newRow("data not an object") << 200 << QByteArray(R"({"success":true,"data":[]})")
                                            << QStringLiteral("Hesap bilgileri alınamadı.");
    }
    void failuresBecomeTheErrorText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        AccountFlow flow;
        flow.signIn(AuthFlow::ayse());
        AccountController controller(flow.accountRepository);
        // This first load succeeds and gives the controller a profile that the failing reload
        // could lose.
        VELNORA_AWAIT(controller.loadProfile());
        flow.server.answerWith(QStringLiteral("account/profile"), status, body);
        // Without forcing, the loaded profile would be reused and the prepared answer never
        // fetched.
        VELNORA_AWAIT(controller.loadProfile(true));
        QCOMPARE(controller.status(), AccountLoadStatus::error);
        QCOMPARE(controller.errorMessage().value_or(QString()), message);
        // The earlier profile stays.
        QVERIFY(controller.profile().has_value());
    }

    void withoutATokenNothingIsSent()
    {
        AccountFlow flow; // nobody signed in, no stored token
        AccountController controller(flow.accountRepository);
        VELNORA_AWAIT(controller.loadProfile());
        QCOMPARE(controller.status(), AccountLoadStatus::error);
        QCOMPARE(controller.errorMessage().value_or(QString()), noSession);
        // The new passwords match and have six characters, so the missing session is what stops
        // the change.
        QCOMPARE(VELNORA_AWAIT(controller.changePassword(QStringLiteral("a"), QStringLiteral("bbbbbb"),
                                                         QStringLiteral("bbbbbb"))),
                 false);
        QCOMPARE(controller.errorMessage().value_or(QString()), noSession);
        QCOMPARE(flow.requestsTo(QStringLiteral("account/profile")), 0);
        QCOMPARE(flow.requestsTo(QStringLiteral("account/password")), 0);
    }

    void changesThePasswordOnlyOnceAtATime()
    {
        AccountFlow flow;
        flow.signIn(AuthFlow::ayse());
        AccountController controller(flow.accountRepository);
        // First round: a refusal by the server gives false, its message as the error text, and a
        // controller that is ready for the next try.
        flow.server.answerWith(QStringLiteral("account/password"), 422,
                               R"({"success":false,"message":"Mevcut şifreniz hatalı."})");
        QCOMPARE(VELNORA_AWAIT(controller.changePassword(QStringLiteral("yanlis"), QStringLiteral("Yeni-Sifre-1"),
                                                         QStringLiteral("Yeni-Sifre-1"))),
                 false);
        QCOMPARE(controller.errorMessage().value_or(QString()), QStringLiteral("Mevcut şifreniz hatalı."));
        QVERIFY(!controller.isSaving());

        // Drops the prepared refusal, so that the next change reaches the server's normal
        // handling.
        flow.server.clearControls();
        flow.server.delay(QStringLiteral("account/password"), 50);
        auto first = controller.changePassword(AuthFlow::ayse().password, QStringLiteral("Yeni-Sifre-1"),
                                               QStringLiteral("Yeni-Sifre-1"));
        QVERIFY(controller.isSaving());
        // Created after the first change has started, so it counts just what the rejected second
        // call would emit.
        QSignalSpy changes(&controller, &AccountController::changed);
        QCOMPARE(VELNORA_AWAIT(controller.changePassword(QStringLiteral("x"), QStringLiteral("yyyyyy"),
                                                         QStringLiteral("yyyyyy"))),
                 false);
        QCOMPARE(changes.size(), 0);
        QVERIFY(!controller.errorMessage().has_value()); // cleared by the running change, untouched since
        QCOMPARE(VELNORA_AWAIT(std::move(first)), true);
        // The refused change and the delayed one make 2; the call with "x" was turned away before
        // the network.
        QCOMPARE(flow.requestsTo(QStringLiteral("account/password")), 2);
        const QJsonObject body =
            QJsonDocument::fromJson(flow.server.requestsTo(QStringLiteral("account/password")).last().body).object();
        QCOMPARE(body.value(QStringLiteral("current_password")).toString(), AuthFlow::ayse().password);
        QCOMPARE(body.value(QStringLiteral("new_password")).toString(), QStringLiteral("Yeni-Sifre-1"));
        QCOMPARE(body.value(QStringLiteral("new_password_confirm")).toString(), QStringLiteral("Yeni-Sifre-1"));
    }

    // After a change, this device's offline sign-in takes the new password and refuses the old one.
    void offlineSignInFollowsTheNewPassword()
    {
        AccountFlow flow;
        // Signing in with remember me leaves a record in the local database, which later allows
        // signing in without the server.
        flow.signIn(AuthFlow::ayse(), true);
        const auto before = VELNORA_AWAIT(flow.database.offlineAccount(AuthFlow::ayse().email));
        QVERIFY(before.has_value());
        AccountController controller(flow.accountRepository);
        const QString next = QStringLiteral("Yeni-Lezzet-2025");
        QVERIFY(VELNORA_AWAIT(controller.changePassword(AuthFlow::ayse().password, next, next)));

        const auto after = VELNORA_AWAIT(flow.database.offlineAccount(AuthFlow::ayse().email));
        QVERIFY(after.has_value());
        // A different salt shows that the password was hashed anew, while the remember flag and
        // the stored user are carried over untouched.
        QVERIFY(after->passwordSalt != before->passwordSalt);
        QVERIFY(after->rememberMe);
        QCOMPARE(after->userJson, before->userJson);

        flow.stopServer();
        // A new repository has no session in memory, so the sign-in has to work from the database
        // that outlives it.
        auto restarted = flow.newRepository();
        const auto old = awaitResult(restarted->login(AuthFlow::ayse().email, AuthFlow::ayse().password, true));
        QVERIFY(old.errorAs<ApiException>().has_value());
        // The login tries the server first and then the local record; this part of the message
        // shows that the second step also refused the old password.
        QVERIFY(old.errorAs<ApiException>()->message.contains(QStringLiteral("çevrimdışı giriş de doğrulanamadı")));
        const AuthUser user = VELNORA_AWAIT(restarted->login(AuthFlow::ayse().email, next, true));
        QCOMPARE(user.email, AuthFlow::ayse().email);

        // The server took the change too: the new password signs in online.
        flow.restartServer();
        // Again a new repository, so that the offline sign-in above cannot help; the server itself
        // must know the new password.
        auto online = flow.newRepository();
        VELNORA_AWAIT(online->login(AuthFlow::ayse().email, next, true));
    }

    void infoPageShowsTheProfile_data()
    {
        // An index into the sample accounts. The values follow the order of the keys array in the
        // test.
        QTest::addColumn<int>("account");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("Ayşe") << 0
                              << QStringList{QStringLiteral("ayse.yilmaz@lezzetduragi.com.tr"),
                                             QStringLiteral("01.03.2025 09:30"), QStringLiteral("+90 532 418 27 63"),
                                             QStringLiteral("85.105.42.17"), QStringLiteral("ayse.yilmaz"),
                                             QStringLiteral("Türkiye")};
        // Missing values appear as a dash, not as an empty label.
        QTest::newRow("Zeynep: no sign-in time, address or country")
            << 2
            << QStringList{QStringLiteral("zeynep.demir@bogazicikebap.com.tr"), QStringLiteral("—"),
                           QStringLiteral("+90 216 555 01 12"), QStringLiteral("—"), QStringLiteral("zeynep.demir"),
                           QStringLiteral("—")};
    }
    void infoPageShowsTheProfile()
    {
        QFETCH(int, account);
        QFETCH(QStringList, values);
        AccountFlow flow;
        const standin::StandinAccount &who = standin::sampleAccounts().at(account);
        flow.signIn(who);
        // Copied out of the repository, because the page needs the user before the profile has
        // arrived.
        const AuthUser user = *flow.repository->currentUser();
        AccountController controller(flow.accountRepository);
        // Keeps the spinner on screen long enough for the polling comparison below to catch it.
        flow.server.delay(QStringLiteral("account/profile"), 30);

        // The page holds a pointer to the controller, so it is declared later and is destroyed
        // first.
        AccountInfoPage page(PanelPalette(false), user, &controller);
        page.resize(1100, 640);
        page.show();
        // Before the first frame the panel shows the signed-in user; then the spinner.
        QCOMPARE(shownStateName(page), QStringLiteral("accountInfoPage"));
        // QTRY_COMPARE runs the event loop while it waits, which is what lets the page start its
        // load and the answer come in.
        QTRY_COMPARE(shownStateName(page), QStringLiteral("accountInfoLoading"));
        QTRY_COMPARE(shownStateName(page), QStringLiteral("accountInfoPage"));
        QCOMPARE(valueOf(page, "accountDisplayName"), who.name + QLatin1Char(' ') + who.surname);
        const char *keys[] = {"accountEmail", "accountLastLoginAt", "accountPhone",
                              "accountLastLoginIp", "accountUserName", "accountCountry"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(valueOf(page, keys[i]), values[i]);

        if (account == 0)
            QVERIFY(!saveScreenshot(page, 1100, QStringLiteral("account_info_page")).isEmpty());

        // Opened again later: shown at once, nothing fetched.
        AccountInfoPage again(PanelPalette(false), user, &controller);
        again.show();
        // Gives a load that starts after showing the chance to run; otherwise the count of 1 would
        // prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(shownStateName(again), QStringLiteral("accountInfoPage"));
        QCOMPARE(flow.requestsTo(QStringLiteral("account/profile")), 1);
    }

    void infoPageRetriesAFailedFirstLoad()
    {
        AccountFlow flow;
        flow.signIn(AuthFlow::mehmet());
        AccountController controller(flow.accountRepository);
        // Prepared before the page is shown, since the page starts the load by itself.
        flow.server.answerWith(QStringLiteral("account/profile"), 500,
                               R"({"success":false,"message":"Sunucu hatası."})");
        AccountInfoPage page(PanelPalette(true), *flow.repository->currentUser(), &controller);
        page.resize(700, 600);
        page.show();
        QTRY_COMPARE(shownStateName(page), QStringLiteral("accountInfoError"));
        auto *errorView = page.findChild<QWidget *>(QStringLiteral("accountInfoError"));
        QCOMPARE(errorView->findChild<QLabel *>()->text(), QStringLiteral("Sunucu hatası."));

        // The prepared answer would otherwise apply to the retry as well and bring the error view
        // back.
        flow.server.clearControls();
        auto *retry = page.findChild<QPushButton *>(QStringLiteral("accountInfoRetryButton"));
        QCOMPARE(retry->text(), QStringLiteral("Tekrar Dene"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(shownStateName(page), QStringLiteral("accountInfoPage"));
        QCOMPARE(valueOf(page, "accountPhone"), QStringLiteral("—")); // Mehmet has none

        // Narrow: the 150 avatar above the information.
        auto *avatar = page.findChild<QWidget *>(QStringLiteral("accountAvatar"));
        QCOMPARE(avatar->size(), QSize(150, 150));
        auto *name = page.findChild<QWidget *>(QStringLiteral("accountDisplayName"));
        // Both positions are mapped to the page because the two widgets may have different
        // parents. Adding the avatar's height of 150 means that the name starts below its lower
        // edge.
        QVERIFY(name->mapTo(&page, QPoint()).y() > avatar->mapTo(&page, QPoint()).y() + 150);
        QVERIFY(!saveScreenshot(page, 700, QStringLiteral("account_info_page_narrow_dark")).isEmpty());

        // A forced reload that fails keeps the panel with the earlier profile.
        flow.server.answerWith(QStringLiteral("account/profile"), 403, {});
        VELNORA_AWAIT(controller.loadProfile(true));
        // The controller reports the error, but the page prefers an existing profile to the error
        // view, which is meant for a first load.
        QCOMPARE(controller.status(), AccountLoadStatus::error);
        QCOMPARE(shownStateName(page), QStringLiteral("accountInfoPage"));

        page.resize(1100, 600);
        // Lets the resize and the new layout take effect. At a width of 700 the avatar is 150
        // wide, at 1100 it is 210.
        QCoreApplication::processEvents();
        QCOMPARE(avatar->size(), QSize(210, 210));
    }

    void passwordPageValidatesBeforeSending_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message"); // empty: sent
        const QString fill = QStringLiteral("Lütfen tüm şifre alanlarını doldurun.");
        const QString differ = QStringLiteral("Yeni şifreler birbiriyle eşleşmiyor.");
        const QString length = QStringLiteral("Yeni şifre 6 ile 72 karakter arasında olmalıdır.");
        // Empty fields are reported before the length: three empty texts are also too short, yet
        // the first message wins. The next row shows the same for a missing confirmation that also
        // differs.
        QTest::newRow("all empty") << QString() << QString() << QString() << fill;
        QTest::newRow("no confirmation") << QStringLiteral("a") << QStringLiteral("abcdef") << QString() << fill;
        QTest::newRow("last character differs") << QStringLiteral("a") << QStringLiteral("abcdef")
                                                << QStringLiteral("abcdeg") << differ;
        // The limits are inclusive: 5 and 73 characters are refused here, 6 and 72 are sent in the
        // rows below.
        QTest::newRow("5 characters") << QStringLiteral("a") << QStringLiteral("abcde") << QStringLiteral("abcde")
                                      << length;
        QTest::newRow("73 characters") << QStringLiteral("a") << QString(73, u'x') << QString(73, u'x') << length;
        QTest::newRow("6 characters") << QStringLiteral("a") << QStringLiteral("abcdef") << QStringLiteral("abcdef")
                                      << QString();
        QTest::newRow("72 characters") << QStringLiteral("a") << QString(72, u'x') << QString(72, u'x') << QString();
        // "abcde " has six characters because of its blank. Trimming it would leave five and
        // refuse it.
        QTest::newRow("trailing blank counts") << QStringLiteral("a") << QStringLiteral("abcde ")
                                               << QStringLiteral("abcde ") << QString();
    }
    void passwordPageValidatesBeforeSending()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        AccountFlow flow;
        flow.signIn(AuthFlow::ayse());
        AccountController controller(flow.accountRepository);
        ChangePasswordPage page(PanelPalette(false), &controller);
        page.resize(1100, 500);
        page.show();
        // The page does not send until the button is pressed, so the inputs can be set one after
        // another.
        fill(page, current, next, confirmation);
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("savePasswordButton")), Qt::LeftButton);
        if (!message.isEmpty()) {
            // The check runs inside the click itself, so the message can be read without waiting
            // for events.
            QCOMPARE(validationText(page), message);
            QCOMPARE(flow.requestsTo(QStringLiteral("account/password")), 0);
            return;
        }
        // Sending goes through the event loop, so here the test has to wait.
        QTRY_COMPARE(flow.requestsTo(QStringLiteral("account/password")), 1);
        const QJsonObject body =
            QJsonDocument::fromJson(flow.server.requestsTo(QStringLiteral("account/password")).last().body).object();
        QCOMPARE(body.value(QStringLiteral("new_password")).toString(), next); // as typed, not trimmed
        // The sample account's password is not "a": the server's refusal is shown, the inputs stay.
        QTRY_COMPARE(validationText(page), QStringLiteral("Mevcut şifreniz hatalı."));
        QCOMPARE(field(page, "currentPasswordField")->text(), current);
        QCOMPARE(field(page, "newPasswordField")->text(), next);
        QCOMPARE(field(page, "confirmPasswordField")->text(), confirmation);
    }

    void passwordPageSavesAndReportsSuccess()
    {
        AccountFlow flow;
        flow.signIn(AuthFlow::ayse());
        AccountController controller(flow.accountRepository);
        // Declared after the controller and therefore destroyed before it, together with the page,
        // which it owns as its child.
        QWidget window;
        window.resize(1100, 600);
        auto *page = new ChangePasswordPage(PanelPalette(false), &controller, &window);
        page->resize(1100, 600);
        window.show();

        // The eye of the new password reveals that field alone.
        QLineEdit *next = field(*page, "newPasswordField");
        auto *eye = page->findChild<QAction *>(QStringLiteral("newPasswordFieldVisibility"));
        QCOMPARE(eye->toolTip(), QStringLiteral("Şifreyi göster"));
        // The tooltip names what the next press will do, so it changes along with the echo mode.
        eye->trigger();
        QCOMPARE(next->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), QStringLiteral("Şifreyi gizle"));
        QCOMPARE(field(*page, "currentPasswordField")->echoMode(), QLineEdit::Password);
        QCOMPARE(field(*page, "confirmPasswordField")->echoMode(), QLineEdit::Password);

        // Three characters are too short, which brings up the error for the screenshot without a
        // request.
        fill(*page, QStringLiteral("yanlis"), QStringLiteral("abc"), QStringLiteral("abc"));
        auto *save = page->findChild<QPushButton *>(QStringLiteral("savePasswordButton"));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!saveScreenshot(window, 1100, QStringLiteral("change_password_page_error")).isEmpty());

        const QString newPassword = QStringLiteral("Yeni-Lezzet-2025");
        fill(*page, AuthFlow::ayse().password, newPassword, newPassword);
        // Holds the answer back so that the button can be seen disabled while the change is
        // running.
        flow.server.delay(QStringLiteral("account/password"), 50);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!save->isEnabled()); // a second press finds it disabled
        QTest::mouseClick(save, Qt::LeftButton);
        // The button comes back once the change has finished, so the checks after this see the
        // final state.
        QTRY_VERIFY(save->isEnabled());
        // Exactly one request: neither the press with the short password nor the one on the
        // disabled button sent anything.
        QCOMPARE(flow.requestsTo(QStringLiteral("account/password")), 1);
        QCOMPARE(validationText(*page), QString());
        // Success empties the fields, whereas a refusal, as in the validation test, leaves them as
        // typed.
        QCOMPARE(next->text(), QString());
        QCOMPARE(field(*page, "currentPasswordField")->text(), QString());
        // Looked up right after the success, since the bar stays for no more than four seconds.
        SnackBar *bar = SnackBar::shown(page);
        QVERIFY(bar);
        QCOMPARE(bar->message(), QStringLiteral("Şifreniz başarıyla güncellendi."));
        QCOMPARE(bar->duration(), std::chrono::milliseconds(4000));
        QVERIFY(!saveScreenshot(window, 1100, QStringLiteral("change_password_page_saved")).isEmpty());

        // Narrow: the fields are stacked.
        page->resize(800, 700);
        QCoreApplication::processEvents();
        // Field positions are taken relative to the page, since each field may sit in a container
        // of its own.
        QVERIFY(field(*page, "newPasswordField")->mapTo(page, QPoint()).y() >
                field(*page, "currentPasswordField")->mapTo(page, QPoint()).y());
    }
};

VELNORA_TEST_MAIN(TestAccount)
#include "tst_account.moc"
