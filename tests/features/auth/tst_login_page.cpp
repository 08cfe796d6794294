/*
 * Drives the login page through simulated keys and clicks and checks what reaches the repository
 * and what the page then shows. Input goes from the page to a real AuthController and on to a fake
 * repository, which notes the call, suspends on a timer and then returns a user or throws. The
 * outcome comes back as the controller's status and the page's labels, so a test has to let the
 * event loop run before it looks at a result. Every test function that opens a page builds a
 * fixture of its own, so recorded calls and preset failures don't carry over.
 */
#include "core/network/api_exception.h"
#include "core/theme/app_theme.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/auth/presentation/login_page.h"

#include "await_result.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAction>
#include <QCheckBox>
#include <QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace velnora;

namespace {

// The arguments as they arrive at the repository, after the page and the controller have handled
// them; this is what shows a trimmed address next to an untouched password.
struct LoginCall {
    QString email;
    QString password;
    bool rememberMe = false;
};

// A sign-in repository that records what the page sends; `login` waits `delayMs` (a real
// suspension) and then succeeds, or fails with `failWith`.
class FakeAuthRepository : public AuthRepository {
public:
    // Filled before `login` suspends, so its size counts sign-ins begun, not finished.
    QList<LoginCall> calls;
    // Read when `login` starts its timer, so set it before submitting. Even the default of 1 ms
    // takes the call through the event loop.
    int delayMs = 1;
    // Read after the wait and not cleared, so a failure set here meets every later sign-in until
    // it is replaced.
    std::optional<ApiException> failWith;

    // The parameters are taken by value because the coroutine goes on using `email` after its
    // suspension, when a caller's reference might no longer be valid.
    QCoro::Task<AuthUser> login(QString email, QString password, bool rememberMe) override
    {
        calls.append({email, password, rememberMe});
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delayMs);
        // Only a running event loop fires the timer. Until a test waits, the sign-in stays
        // pending, which lets the busy state be checked.
        co_await timer;
        if (failWith)
            throw *failWith;
        AuthUser user;
        user.id = 1;
        user.customerId = 7;
        user.email = email;
        user.name = QStringLiteral("Ayşe");
        co_return user;
    }
    // No stored session: this is what leaves the controller signed out when the fixture restores.
    // Like the three stubs below, it finishes without suspending.
    QCoro::Task<std::optional<AuthUser>> restoreSession() override { co_return std::nullopt; }
    QCoro::Task<std::optional<AuthUser>> refreshCurrentUser() override { co_return std::nullopt; }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<std::optional<QString>> accessToken() override { co_return std::nullopt; }
};

// The `co_return` is what makes this function a coroutine; without it the body would have to
// return a Task made elsewhere.
QCoro::Task<void> noDevice()
{
    co_return;
}

// A page over a signed-out controller, shown at a given width.
struct PageFixture {
    explicit PageFixture(int width = 1300)
        : controller(repository, [] { return noDevice(); })
    {
        // Restoring is finished before the page exists, so the page is built over a settled
        // signed-out status and not in the middle of a restore.
        test::awaitResult(controller.restoreSession());
        page = std::make_unique<LoginPage>(controller);
        page->resize(width, 820);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

    // Ends the whole test run when no child of that type and name exists, so callers use the
    // result without a null check. Use `dialog()` for a widget that may be absent.
    template <typename T>
    T *find(const char *name) const
    {
        T *found = page->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    QLineEdit *email() const { return find<QLineEdit>("emailField"); }
    QLineEdit *password() const { return find<QLineEdit>("passwordField"); }
    QPushButton *loginButton() const { return find<QPushButton>("loginButton"); }
    QCheckBox *rememberBox() const { return find<QCheckBox>("rememberMeCheckbox"); }
    // A hidden label counts as no error, whatever text it still holds. `isVisible()` also needs
    // the parents to be visible, so the page must be on screen.
    QString errorOf(const char *name) const
    {
        auto *label = find<QLabel>(name);
        return label->isVisible() ? label->text() : QString();
    }
    // Null while no dialog exists. It is looked up anew on each call, so don't keep the pointer
    // across a close.
    QDialog *dialog() const { return page->findChild<QDialog *>(QStringLiteral("rememberMeDialog")); }

    // The order matters: the controller is built over the repository and the page over the
    // controller, and destruction runs in reverse, so neither outlives what it was built over.
    FakeAuthRepository repository;
    AuthController controller;
    std::unique_ptr<LoginPage> page;
};

} // namespace

class TestLoginPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void validatesOnSubmit_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        // An empty `sentEmail` marks a row whose submission must not reach the repository.
        QTest::addColumn<QString>("sentEmail");
        QTest::newRow("both empty") << "" << "" << "E-posta adresinizi girin." << "Şifrenizi girin." << "";
        QTest::newRow("blank address") << "   " << "x" << "E-posta adresinizi girin." << "" << "";
        QTest::newRow("no @") << "ayse.lezzetduragi.com.tr" << "gizli" << "Geçerli bir e-posta adresi girin." << ""
                              << "";
        // The address is sent without its outer blanks, while a password of three blanks counts as
        // given and is sent as three blanks.
        QTest::newRow("blanks around the address, blank password")
            << "  ayse@lezzetduragi.com.tr  " << "   " << "" << "" << "ayse@lezzetduragi.com.tr";
    }
    void validatesOnSubmit()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(QString, sentEmail);
        PageFixture f;
        f.email()->setText(email);
        f.password()->setText(password);
        // nothing is checked while typing
        QVERIFY(f.errorOf("emailFieldError").isEmpty());
        QTest::mouseClick(f.loginButton(), Qt::LeftButton);
        QCOMPARE(f.errorOf("emailFieldError"), emailError);
        QCOMPARE(f.errorOf("passwordFieldError"), passwordError);
        // A property that was never set reads as false, so a field that was not marked passes for
        // rows without an address error.
        QCOMPARE(f.email()->property("invalid").toBool(), !emailError.isEmpty());
        if (sentEmail.isEmpty()) {
            // Gives a call made late, from the event loop, time to show up before its absence is
            // checked.
            QTest::qWait(20);
            QVERIFY(f.repository.calls.isEmpty());
        } else {
            QTRY_COMPARE(f.repository.calls.size(), 1);
            QCOMPARE(f.repository.calls[0].email, sentEmail);
            QCOMPARE(f.repository.calls[0].password, password); // exactly as typed
            QCOMPARE(f.repository.calls[0].rememberMe, false);
            QTRY_COMPARE(f.controller.status(), AuthStatus::authenticated);
        }
    }

    void enterMovesToThePasswordAndSubmits()
    {
        PageFixture f;
        QTRY_VERIFY(f.email()->hasFocus());
        QTest::keyClicks(f.email(), QStringLiteral("ayse@lezzetduragi.com.tr"));
        QTest::keyClick(f.email(), Qt::Key_Return);
        QVERIFY(f.password()->hasFocus());
        QVERIFY(f.repository.calls.isEmpty());
        QTest::keyClicks(f.password(), QStringLiteral("Lezzet-Ayse-2024"));
        QTest::keyClick(f.password(), Qt::Key_Return);
        QTRY_COMPARE(f.repository.calls.size(), 1);
        QCOMPARE(f.repository.calls[0].password, QStringLiteral("Lezzet-Ayse-2024"));
    }

    void eyeButtonShowsAndHidesThePassword()
    {
        PageFixture f;
        auto *toggle = f.find<QAction>("passwordVisibilityToggle");
        QCOMPARE(f.password()->echoMode(), QLineEdit::Password);
        QCOMPARE(toggle->toolTip(), QStringLiteral("Şifreyi göster"));
        toggle->trigger();
        QCOMPARE(f.password()->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->toolTip(), QStringLiteral("Şifreyi gizle"));
        toggle->trigger();
        QCOMPARE(f.password()->echoMode(), QLineEdit::Password);
    }

    void rememberMeAsksFirst()
    {
        PageFixture f;
        f.email()->setText(QStringLiteral("ayse@lezzetduragi.com.tr"));
        f.password()->setText(QStringLiteral("gizli"));
        // a click on the row, away from the box, ticks it
        auto *row = f.find<QWidget>("rememberMeRow");
        // Five pixels in from the right edge at mid-height, so the click lands on the row and not
        // on the checkbox.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, row->height() / 2));
        QVERIFY(f.rememberBox()->isChecked());

        QTest::mouseClick(f.loginButton(), Qt::LeftButton);
        // The click has to return while the dialog is open; a dialog that blocked inside the click
        // handler would keep the test from getting here.
        QTRY_VERIFY(f.dialog() && f.dialog()->isVisible());
        auto *dialogText = f.dialog()->findChild<QLabel *>(QStringLiteral("rememberMeDialogText"));
        QVERIFY(dialogText->text().contains(QStringLiteral("30 gün boyunca açık kalacaktır")));
        QTest::mouseClick(f.dialog()->findChild<QPushButton *>(QStringLiteral("cancelRememberLoginButton")),
                          Qt::LeftButton);
        // The dialog must be gone from the page's children, not just hidden; otherwise the next
        // lookup could find the old one.
        QTRY_VERIFY(!f.dialog());
        QTest::qWait(20);
        QVERIFY(f.repository.calls.isEmpty());
        QVERIFY(f.rememberBox()->isChecked());

        // The box is still ticked after the cancel, so a second submission must ask again.
        QTest::mouseClick(f.loginButton(), Qt::LeftButton);
        QTRY_VERIFY(f.dialog() && f.dialog()->isVisible());
        auto *confirm = f.dialog()->findChild<QPushButton *>(QStringLiteral("confirmRememberLoginButton"));
        QVERIFY(confirm->width() >= 130 && confirm->height() >= 44);
        test::saveScreenshot(*f.dialog(), f.dialog()->width(), QStringLiteral("login_remember_me_dialog"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(f.repository.calls.size(), 1);
        QCOMPARE(f.repository.calls[0].rememberMe, true);
    }

    void busyWhileSigningIn()
    {
        PageFixture f;
        // Long enough for the busy checks and the screenshot to run while the sign-in is still
        // suspended.
        f.repository.delayMs = 300;
        f.repository.failWith = ApiException(QStringLiteral("E-posta adresi veya şifre hatalı."), 401);
        f.email()->setText(QStringLiteral("ayse@lezzetduragi.com.tr"));
        f.password()->setText(QStringLiteral("yanlis"));
        QTest::keyClick(f.password(), Qt::Key_Return);
        // Compared without waiting: the status has to change within the key press itself.
        QCOMPARE(f.controller.status(), AuthStatus::authenticating);
        QVERIFY(!f.loginButton()->isEnabled());
        QVERIFY(f.loginButton()->text().isEmpty());
        QVERIFY(f.find<QWidget>("loginButtonSpinner")->isVisible());
        QVERIFY(!f.rememberBox()->isEnabled());
        // The fields stay enabled, so the second Return below does reach the password field and
        // has to be ignored by the sign-in logic.
        QVERIFY(f.email()->isEnabled() && f.password()->isEnabled());
        test::saveScreenshot(*f.page, 650, QStringLiteral("login_page_650_busy"));
        QTest::keyClick(f.password(), Qt::Key_Return); // ignored while signing in
        QCOMPARE(f.repository.calls.size(), 1);

        QTRY_COMPARE(f.controller.status(), AuthStatus::unauthenticated);
        QVERIFY(f.loginButton()->isEnabled());
        QCOMPARE(f.loginButton()->text(), QStringLiteral("Giriş Yap"));
        auto *banner = f.find<QWidget>("loginErrorBanner");
        QVERIFY(banner->isVisible());
        QCOMPARE(f.find<QLabel>("loginErrorMessage")->text(), QStringLiteral("E-posta adresi veya şifre hatalı."));
        test::saveScreenshot(*f.page, 1000, QStringLiteral("login_page_1000_error"));
    }

    // The server's text is shown as it is: markup in it is neither rendered nor followed.
    void showsTheServerMessageAsPlainText()
    {
        PageFixture f;
        const QString message = QStringLiteral("<b>Hesap</b> kilitlendi: <a href=\"https://example.test\">aç</a> &amp;");
        f.repository.failWith = ApiException(message, 423);
        f.email()->setText(QStringLiteral("ayse@lezzetduragi.com.tr"));
        f.password()->setText(QStringLiteral("yanlis"));
        QTest::keyClick(f.password(), Qt::Key_Return);
        QTRY_COMPARE(f.controller.status(), AuthStatus::unauthenticated);
        auto *label = f.find<QLabel>("loginErrorMessage");
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), message);
        // `text()` gives back the source string even for a label that renders markup, so the
        // comparison above can't tell the two apart; the format can.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!label->openExternalLinks());
    }

    // The error banner grows with its text: every line of the message is shown, also after the
    // window was resized and after a longer message replaced a short one.
    void errorBannerShowsTheWholeMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("firstWidth");
        QTest::addColumn<int>("width");
        const QString wrongPassword = QStringLiteral("E-posta adresi veya şifre hatalı.");
        const QString keyring =
            QStringLiteral("Anahtarlık (Secret Service) yazılamadı: yanıt zaman aşımına uğradı (kod 5).");
        const QString server = QStringLiteral(
            "Hesabınız geçici olarak kilitlendi. Çok sayıda hatalı giriş denemesi yapıldı; lütfen 15 dakika"
            " sonra yeniden deneyin veya işletme yöneticinizle iletişime geçin.");
        for (const auto &[name, message] : {std::pair{"one line", wrongPassword}, std::pair{"keyring", keyring},
                                            std::pair{"server", server}}) {
            // Equal pairs involve no change of width. 1300 to 690 and back cross the 900 px limit
            // between the wide and narrow layouts, and 1000 to 900 stays within the wide one. With
            // three messages this makes 15 rows.
            for (const auto &[first, last] : {std::pair{1300, 1300}, std::pair{690, 690}, std::pair{1300, 690},
                                              std::pair{690, 1300}, std::pair{1000, 900}}) {
                QTest::addRow("%s, %d to %d", name, first, last) << message << first << last;
            }
        }
    }
    void errorBannerShowsTheWholeMessage()
    {
        QFETCH(QString, message);
        QFETCH(int, firstWidth);
        QFETCH(int, width);
        PageFixture f(firstWidth);
        f.email()->setText(QStringLiteral("ayse@lezzetduragi.com.tr"));
        f.password()->setText(QStringLiteral("yanlis"));
        // A short message first, then the one under test in its place.
        f.repository.failWith = ApiException(QStringLiteral("Hata."), 400);
        QTest::keyClick(f.password(), Qt::Key_Return);
        QTRY_COMPARE(f.controller.status(), AuthStatus::unauthenticated);
        f.repository.failWith = ApiException(message, 400);
        QTest::keyClick(f.password(), Qt::Key_Return);
        // The Return above has already moved the status to authenticating, so this waits for the
        // second failure and doesn't pass on the first one's status.
        QTRY_COMPARE(f.controller.status(), AuthStatus::unauthenticated);
        f.page->resize(width, 820);
        auto *label = f.find<QLabel>("loginErrorMessage");
        QTRY_COMPARE(label->text(), message);
        auto *banner = f.find<QWidget>("loginErrorBanner");
        auto *card = f.find<QWidget>("loginCard");
        // Laid out as shown: every pending layout pass has run.
        QTRY_VERIFY(f.page->width() == width && label->width() > 0);
        // Qt posts layout requests as events, and handling one can post another for the parent, so
        // a single pass may leave the outer widgets at their old size.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        // The height the wrapped text takes at the width the label really got; spare height is
        // allowed, a cut line is not.
        const int needed = label->heightForWidth(label->width());
        QVERIFY2(label->height() >= needed,
                 qPrintable(QStringLiteral("at %1: %2 high at %3 wide, the text needs %4")
                                .arg(width).arg(label->height()).arg(label->width()).arg(needed)));
        // The banner and the card hold the label, and the sign-in button below it is whole.
        QVERIFY(banner->rect().contains(label->geometry()));
        // `geometry()` is in the parent's coordinates, so these checks rely on the banner and the
        // button being direct children of the card.
        QVERIFY(card->rect().contains(banner->geometry()));
        QVERIFY(card->rect().contains(f.loginButton()->geometry()));
        // `bottom()` is the last pixel row inside the banner: at y 100 and 40 high it is 139, and
        // a button touching it starts at 140.
        QVERIFY(f.loginButton()->geometry().top() >= banner->geometry().bottom());
        // Leaves out the 33-character password message; the 75-character keyring text and the
        // longer server text are saved. The length in the file name keeps those two apart.
        if (message.size() > 70)
            test::saveScreenshot(*f.page, width,
                                 QStringLiteral("login_page_%1_long_error_from_%2_%3").arg(width).arg(firstWidth).arg(message.size()));
    }

    void narrowPageHidesTheBrandPanelAndKeepsTheValues()
    {
        PageFixture f(1300);
        auto *brand = f.find<QWidget>("loginBrandPanel");
        QVERIFY(f.page->isWideLayout());
        QVERIFY(brand->isVisible());
        f.email()->setText(QStringLiteral("mehmet@lezzetduragi.com.tr"));
        f.password()->setText(QStringLiteral("Kasa-Mehmet-77"));
        // One pixel below the limit: 899 is narrow, and 900 further down is wide again.
        f.page->resize(899, 820);
        QTRY_VERIFY(!brand->isVisible());
        QVERIFY(!f.page->isWideLayout());
        QCOMPARE(f.email()->text(), QStringLiteral("mehmet@lezzetduragi.com.tr"));
        QCOMPARE(f.password()->text(), QStringLiteral("Kasa-Mehmet-77"));
        auto *card = f.find<QWidget>("loginCard");
        QVERIFY(card->width() <= 480);
        f.page->resize(900, 820);
        QTRY_VERIFY(brand->isVisible());
    }

    // The brand headline takes the largest size from 44 px down at which both lines fit the panel.
    void brandHeadlineFitsThePanel()
    {
        PageFixture f(1300);
        auto *brand = f.find<QWidget>("loginBrandPanel");
        QLabel *first = nullptr;
        QLabel *second = nullptr;
        for (QLabel *label : brand->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Servisi hızlandırın,"))
                first = label;
            else if (label->text() == QStringLiteral("operasyonu sadeleştirin."))
                second = label;
        }
        QVERIFY(first && second);
        for (int width : {900, 1000, 1100, 1300, 1600, 2400}) {
            f.page->resize(width, 820);
            QTRY_VERIFY(brand->isVisible());
            QCoreApplication::processEvents();
            // The margin steps up at 640, so a wider panel can have less room: 639 leaves 639 - 96
            // = 543 px, 640 leaves 640 - 144 = 496 px. These numbers must match the page's own
            // margins.
            const int side = brand->width() >= 640 ? 72 : 48;
            const int available = brand->width() - 2 * side;
            // Only the pixel size changes on a copy of the label's font, so family and weight are
            // measured as shown. Both lines are measured with the first label's font.
            auto fits = [&](int size) {
                QFont font = first->font();
                font.setPixelSize(size);
                const QFontMetrics metrics(font);
                return metrics.horizontalAdvance(first->text()) <= available
                    && metrics.horizontalAdvance(second->text()) <= available;
            };
            // Steps down one pixel at a time and stops at 24 even if the text is still too wide
            // there. If 38 is too wide and 37 fits, both labels must have 37.
            int expected = 44;
            while (expected > 24 && !fits(expected))
                --expected;
            QCOMPARE(first->font().pixelSize(), expected);
            QCOMPARE(second->font().pixelSize(), expected);
        }
    }
};

VELNORA_TEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
