/*
 * Builds the sign-in page: a brand panel, shown only on wide pages, beside a scrollable area that
 * holds a card with the form. Input goes from submit through validate and, with the remember box
 * ticked, through a confirmation dialog to startLogin, which hands the values to the
 * AuthController. The outcome comes back through the controller's changed signal, from which
 * updateFromController sets the busy state and the error banner. Whatever alters the card's texts,
 * margins or available width has to end in fitCard, because the card's width and minimum height
 * are set by hand.
 */
#include "features/auth/presentation/login_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/spinner.h"
#include "features/auth/presentation/auth_controller.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>

namespace velnora {

namespace {

constexpr int cardMaxWidth = 480;
// Stretch factors of the page's row: of 20 parts the panel gets 11 and the form area 9, so a 1200
// px page is split into 660 and 540, as long as no minimum size needs more.
constexpr int brandPanelParts = 11;
constexpr int formAreaParts = 9;

// Labels made here wrap their words; one that must stay on a single line has to switch that off
// again. The parent owns the label.
QLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    AppTheme::applyTextStyle(*label, style);
    label->setWordWrap(true);
    return label;
}

// The dark blue panel beside the form on wide pages: a diagonal gradient, two decorative circles,
// the light logo, a pill and the product's promise. It has no controls.
class BrandPanel : public QWidget {
public:
    explicit BrandPanel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("loginBrandPanel"));
        layout_ = new QVBoxLayout(this);
        auto *layout = layout_;
        layout->setContentsMargins(72, 64, 72, 64);
        layout->setSpacing(0);
        // This stretch and the equal one at the end share the spare height, which centres the
        // content vertically.
        layout->addStretch(1);

        layout->addWidget(brandLogoLabel(QString::fromLatin1(lightLogoResource), QSize(250, 72), this));
        layout->addSpacing(40);

        auto *pill = new QLabel(QStringLiteral("RESTORAN OPERASYON SİSTEMİ"), this);
        pill->setObjectName(QStringLiteral("loginBrandPill"));
        pill->setStyleSheet(QStringLiteral(
            "QLabel { color: #DCE3FF; background: rgba(255, 255, 255, 0.12); border: 1px solid rgba(255, 255, 255, 0.22);"
            " border-radius: 15px; padding: 6px 14px; font-size: 12px; font-weight: 600; }"));
        QFont pillFont = pill->font();
        pillFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        pill->setFont(pillFont);
        layout->addWidget(pill, 0, Qt::AlignLeft);
        layout->addSpacing(24);

        first_ = styledLabel(QStringLiteral("Servisi hızlandırın,"), headline_, this);
        second_ = styledLabel(QStringLiteral("operasyonu sadeleştirin."), headline_, this);
        // Without wrapping each part of the headline stays on one line, so resizeEvent can measure
        // it as a single text width.
        first_->setWordWrap(false);
        second_->setWordWrap(false);
        // The headline shrinks to the panel (below), so it asks for no width of its own.
        first_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        second_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(first_);
        layout->addWidget(second_);
        layout->addSpacing(20);

        const TextStyle promise{QColor(0xC9, 0xD3, 0xF5), 16, QFont::Normal, 0, 1.6};
        auto *text = styledLabel(
            QStringLiteral("Siparişten ödemeye tüm restoran akışınız, güvenilir ve hızlı bir masaüstü ve mobil deneyimde."),
            promise, this);
        text->setMaximumWidth(520);
        layout->addWidget(text);
        layout->addStretch(1);
    }

protected:
    // The headline keeps its two lines: its size follows the panel's width.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The side margin steps up at 640 px. A 660 px panel leaves 660 - 144 = 516 px for the
        // headline, a 600 px panel 600 - 96 = 504.
        const int side = width() >= 640 ? 72 : 48;
        layout_->setContentsMargins(side, 64, side, 64);
        const int available = width() - 2 * side;
        TextStyle style = headline_;
        // Measures both lines at the size that style has at the moment of the call; style is
        // captured by reference, so the loops below only change pixelSize and ask again.
        auto widest = [&] {
            const QFontMetrics metrics(style.font());
            return std::max(metrics.horizontalAdvance(first_->text()), metrics.horizontalAdvance(second_->text()));
        };
        // The largest size from 44 down to 25 at which both lines fit, else 24. The width grows
        // with the size: start from the size the width at 44 px suggests rather than trying every
        // size in turn (each one loads a font of its own).
        style.pixelSize = 44;
        const int atLargest = widest();
        if (atLargest > available) {
            // With 516 px available and 700 needed at 44 px, 44 * 516 / 700 gives 32 in whole
            // numbers, and the search starts there. The inner maximum keeps the divisor from being
            // zero, and the upper bound is 43 because 44 has just failed.
            style.pixelSize = std::clamp(44 * available / std::max(1, atLargest), 24, 43);
            // The estimate may be off either way. If it fits, the size climbs until a step is too
            // wide and goes back by one; if it does not, the size falls until the lines fit.
            if (widest() <= available) {
                while (style.pixelSize < 43) {
                    ++style.pixelSize;
                    if (widest() > available) {
                        --style.pixelSize;
                        break;
                    }
                }
            } else {
                // 24 is the floor and is kept even when a line is still wider than the panel.
                while (style.pixelSize > 24 && widest() > available)
                    --style.pixelSize;
            }
        }
        first_->setFont(style.font());
        second_->setFont(style.font());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0.0, QColor(0x0B, 0x16, 0x3F));
        gradient.setColorAt(0.55, QColor(0x17, 0x2B, 0x7A));
        gradient.setColorAt(1.0, QColor(0x29, 0x45, 0xC9));
        painter.fillRect(area, gradient);

        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 18));
        // The circles scale with the longer side. For a panel of 660 by 800, big is 800 * 0.62 =
        // 496: a radius of 248 around a point some 60 px from the right edge and 40 px from the
        // top, so much of the circle lies outside and is clipped.
        const qreal big = qMax(area.width(), area.height()) * 0.62;
        painter.drawEllipse(QPointF(area.right() - big * 0.12, area.top() + big * 0.08), big / 2, big / 2);
        painter.setBrush(QColor(255, 255, 255, 12));
        // In the same example the second circle has a diameter of about 273 px. Its centre lies
        // about 41 px from the left edge and 14 px above the bottom, so it too is cut by its
        // corner.
        const qreal small = big * 0.55;
        painter.drawEllipse(QPointF(area.left() + small * 0.15, area.bottom() - small * 0.05), small / 2, small / 2);
    }

private:
    // Holds the largest size. resizeEvent works on a copy, so a panel that grows again starts from
    // 44 px and not from the last reduced size.
    const TextStyle headline_{Qt::white, 44, QFont::Bold, -0.8, 0};
    QVBoxLayout *layout_ = nullptr;
    QLabel *first_ = nullptr;
    QLabel *second_ = nullptr;
};

// The row of the remember-me box: a click anywhere on it toggles the box.
class RememberRow : public QWidget {
public:
    RememberRow(QCheckBox *box, QWidget *parent) : QWidget(parent), box_(box) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The box handles presses on itself, so they do not arrive here and toggle it twice.
        // Presses on the text beside it do, as a plain label lets them through to its parent.
        if (event->button() == Qt::LeftButton && isEnabled())
            box_->toggle();
        // Accepted for the other mouse buttons too, so that the press does not travel on to the
        // widgets behind the row.
        event->accept();
    }

private:
    QCheckBox *box_;
};

// "Oturumunuz açık kalacak": confirms the 30-day session. A click outside does not close it.
class RememberMeDialog : public QDialog {
public:
    RememberMeDialog(const AppTheme &theme, QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("rememberMeDialog"));
        setModal(true);
        setWindowTitle(QStringLiteral("VELNORA"));
        setMinimumWidth(400);
        setMaximumWidth(460);

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 32, 32, 28);
        layout->setSpacing(0);

        auto *icon = new QLabel(this);
        icon->setFixedSize(56, 56);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(IconFont::materialPixmap(MaterialSymbol::schedule, 30, theme.primary));
        // The radius is half of the label's 56 px side, which makes the background a circle.
        icon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 28px; }")
                                .arg(theme.primaryContainer.name()));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        layout->addSpacing(18);

        TextStyle titleStyle = theme.title;
        titleStyle.pixelSize = 20;
        auto *title = styledLabel(QStringLiteral("Oturumunuz açık kalacak"), titleStyle, this);
        title->setAlignment(Qt::AlignHCenter);
        layout->addWidget(title);
        layout->addSpacing(10);

        auto *text = new QLabel(
            QStringLiteral("Bu cihazda oturumunuz 30 gün boyunca açık kalacaktır. Devam etmek istiyor musunuz?"), this);
        text->setObjectName(QStringLiteral("rememberMeDialogText"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter);
        AppTheme::applyTextStyle(*text, theme.body);
        text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(text);
        layout->addSpacing(24);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->addStretch(1);
        auto *cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
        cancel->setObjectName(QStringLiteral("cancelRememberLoginButton"));
        cancel->setProperty("variant", QStringLiteral("text"));
        // Keeps the cancel button from becoming the default when it has the focus: Enter still
        // confirms, while Space presses the focused button.
        cancel->setAutoDefault(false);
        auto *confirm = new QPushButton(QStringLiteral("Giriş Yap"), this);
        confirm->setObjectName(QStringLiteral("confirmRememberLoginButton"));
        confirm->setProperty("variant", QStringLiteral("filled"));
        confirm->setMinimumSize(130, 44);
        confirm->setStyleSheet(QStringLiteral("QPushButton { min-height: 44px; }"));
        confirm->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        buttons->addStretch(1);
        layout->addLayout(buttons);

        // The buttons only end the dialog with a result, as Escape does with a rejection. What
        // follows is decided in askRememberMe, which listens to finished.
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace

LoginPage::LoginPage(AuthController &controller, QWidget *parent)
    : QWidget(parent), controller_(controller), theme_(AppTheme::light())
{
    setObjectName(QStringLiteral("loginPage"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    brandPanel_ = new BrandPanel(this);
    row->addWidget(brandPanel_, brandPanelParts);

    formArea_ = new QScrollArea(this);
    formArea_->setObjectName(QStringLiteral("loginFormArea"));
    // The content follows the width of the viewport, and the horizontal bar is off, so a small
    // page scrolls only vertically.
    formArea_->setWidgetResizable(true);
    formArea_->setFrameShape(QFrame::NoFrame);
    formArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent yet; setWidget below hands it to the scroll area, which then owns it and the
    // card inside.
    auto *formContent = new QWidget;
    formContent->setProperty("surface", QStringLiteral("page"));
    formContent->setAttribute(Qt::WA_StyledBackground);
    formAreaLayout_ = new QVBoxLayout(formContent);
    formAreaLayout_->setSpacing(0);
    formAreaLayout_->addStretch(1);

    card_ = new QFrame(formContent);
    card_->setObjectName(QStringLiteral("loginCard"));
    card_->setProperty("surface", QStringLiteral("card"));
    // Creates cardLayout_, the banner and the controls that setWideLayout, fitCard and
    // updateFromController use, so it has to run before them.
    buildForm(card_);
    formAreaLayout_->addWidget(card_, 0, Qt::AlignHCenter);
    formAreaLayout_->addStretch(1);
    formArea_->setWidget(formContent);
    row->addWidget(formArea_, formAreaParts);

    // The card takes the width of the form area less its margins, at most 480.
    formArea_->viewport()->installEventFilter(this);
    // Called outright, because resizeEvent calls it only when the mode changes and the margins
    // would otherwise stay unset. The page starts narrow and turns wide with the first resize that
    // is wide enough.
    setWideLayout(false);
    connect(&controller_, &ChangeNotifier::changed, this, &LoginPage::updateFromController);
    // The controller may have changed before this page was connected, for example through a failed
    // session restore, so its present state is read once here.
    updateFromController();
}

void LoginPage::buildForm(QWidget *card)
{
    cardLayout_ = new QVBoxLayout(card);
    cardLayout_->setSpacing(0);

    auto *logo = brandLogoLabel(QString::fromLatin1(darkLogoResource), QSize(190, 56), card);
    logo->setObjectName(QStringLiteral("loginLogo"));
    cardLayout_->addWidget(logo, 0, Qt::AlignLeft);
    cardLayout_->addSpacing(28);

    auto *title = styledLabel(QStringLiteral("Tekrar hoş geldiniz"), theme_.headline, card);
    title->setObjectName(QStringLiteral("loginTitle"));
    cardLayout_->addWidget(title);
    cardLayout_->addSpacing(6);
    auto *subtitle = styledLabel(QStringLiteral("VELNORA çalışma alanınıza giriş yapın."), theme_.body, card);
    subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    cardLayout_->addWidget(subtitle);
    cardLayout_->addSpacing(28);

    const TextStyle labelStyle{theme_.title.color, 14, QFont::DemiBold, 0, 0};
    const TextStyle errorStyle{theme_.error, 12, QFont::Normal, 0, 0};
    // Makes the line for a field's error. It starts hidden and takes no room in the layout until
    // showFieldError gives it a text.
    auto fieldError = [&](const char *name) {
        auto *label = styledLabel(QString(), errorStyle, card);
        label->setObjectName(QString::fromLatin1(name));
        label->setContentsMargins(4, 6, 0, 0);
        label->hide();
        return label;
    };

    cardLayout_->addWidget(styledLabel(QStringLiteral("E-posta adresi"), labelStyle, card));
    cardLayout_->addSpacing(8);
    emailField_ = new QLineEdit(card);
    emailField_->setObjectName(QStringLiteral("emailField"));
    emailField_->setPlaceholderText(QStringLiteral("ornek@restoran.com"));
    emailField_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    emailField_->addAction(IconFont::materialIcon(MaterialSymbol::mailOutline, theme_.iconColor),
                           QLineEdit::LeadingPosition);
    cardLayout_->addWidget(emailField_);
    emailError_ = fieldError("emailFieldError");
    cardLayout_->addWidget(emailError_);
    cardLayout_->addSpacing(18);

    cardLayout_->addWidget(styledLabel(QStringLiteral("Şifre"), labelStyle, card));
    cardLayout_->addSpacing(8);
    passwordField_ = new QLineEdit(card);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    passwordField_->setPlaceholderText(QStringLiteral("Şifrenizi girin"));
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordField_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    passwordField_->addAction(IconFont::materialIcon(MaterialSymbol::lockOutline, theme_.iconColor),
                              QLineEdit::LeadingPosition);
    visibilityToggle_ = new QAction(passwordField_);
    visibilityToggle_->setObjectName(QStringLiteral("passwordVisibilityToggle"));
    passwordField_->addAction(visibilityToggle_, QLineEdit::TrailingPosition);
    cardLayout_->addWidget(passwordField_);
    passwordError_ = fieldError("passwordFieldError");
    cardLayout_->addWidget(passwordError_);
    cardLayout_->addSpacing(14);

    rememberMe_ = new QCheckBox(card);
    rememberMe_->setObjectName(QStringLiteral("rememberMeCheckbox"));
    // The box has no text of its own, since the words beside it are a separate label, so a screen
    // reader gets them from this name.
    rememberMe_->setAccessibleName(QStringLiteral("Beni hatırla"));
    rememberRow_ = new RememberRow(rememberMe_, card);
    rememberRow_->setObjectName(QStringLiteral("rememberMeRow"));
    rememberRow_->setCursor(Qt::PointingHandCursor);
    // The row needs the box in its constructor, so the box is made first, as a child of the card,
    // and moves into the row here.
    rememberMe_->setParent(rememberRow_);
    rememberRow_->setFocusProxy(rememberMe_); // the box takes the keyboard of its row
    auto *rememberLayout = new QHBoxLayout(rememberRow_);
    rememberLayout->setContentsMargins(0, 4, 0, 4);
    rememberLayout->setSpacing(10);
    rememberLayout->addWidget(rememberMe_);
    auto *rememberText = styledLabel(QStringLiteral("Beni hatırla"), {theme_.title.color, 14, QFont::DemiBold, 0, 0},
                                     rememberRow_);
    rememberText->setWordWrap(false);
    rememberLayout->addWidget(rememberText);
    rememberLayout->addStretch(1);
    cardLayout_->addWidget(rememberRow_);
    cardLayout_->addSpacing(18);

    errorBanner_ = new QFrame(card);
    errorBanner_->setObjectName(QStringLiteral("loginErrorBanner"));
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // put the border and background on the icon and the text as well.
    errorBanner_->setStyleSheet(QStringLiteral("QFrame#loginErrorBanner { background: %1; border: 1px solid %2;"
                                               " border-radius: 12px; }")
                                    .arg(theme_.errorContainer.name(), QColor(0xFE, 0xCD, 0xCA).name()));
    auto *bannerLayout = new QHBoxLayout(errorBanner_);
    bannerLayout->setContentsMargins(14, 12, 14, 12);
    bannerLayout->setSpacing(10);
    auto *bannerIcon = new QLabel(errorBanner_);
    bannerIcon->setPixmap(IconFont::materialPixmap(MaterialSymbol::errorOutline, 20, theme_.error));
    bannerIcon->setFixedSize(20, 20);
    bannerLayout->addWidget(bannerIcon, 0, Qt::AlignTop);
    errorText_ = styledLabel(QString(), {QColor(0xB4, 0x23, 0x18), 13, QFont::DemiBold, 0, 0}, errorBanner_);
    errorText_->setObjectName(QStringLiteral("loginErrorMessage"));
    errorText_->setTextFormat(Qt::PlainText); // the server's text, never markup
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bannerLayout->addWidget(errorText_, 1);
    cardLayout_->addWidget(errorBanner_);
    cardLayout_->addSpacing(18);

    loginButton_ = new QPushButton(QStringLiteral("Giriş Yap"), card);
    loginButton_->setObjectName(QStringLiteral("loginButton"));
    loginButton_->setProperty("variant", QStringLiteral("filled"));
    loginButton_->setIcon(IconFont::materialIcon(MaterialSymbol::arrowForward, theme_.onPrimary));
    loginButton_->setIconSize(QSize(20, 20));
    // The arrow follows the label.
    loginButton_->setLayoutDirection(Qt::RightToLeft);
    loginButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttonSpinner_ = new Spinner(22, 2.5, theme_.onPrimary, loginButton_);
    buttonSpinner_->setObjectName(QStringLiteral("loginButtonSpinner"));
    buttonSpinner_->hide();
    // This layout centres the spinner on the button. The button paints its own text and icon
    // without regard to the layout, so updateFromController empties both while the spinner is
    // shown.
    auto *spinnerLayout = new QHBoxLayout(loginButton_);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(buttonSpinner_, 0, Qt::AlignCenter);
    cardLayout_->addWidget(loginButton_);

    // Enter in the e-mail field only moves on to the password; Enter there submits the form just
    // as the button does.
    connect(emailField_, &QLineEdit::returnPressed, passwordField_, [this] { passwordField_->setFocus(); });
    connect(passwordField_, &QLineEdit::returnPressed, this, &LoginPage::submit);
    connect(visibilityToggle_, &QAction::triggered, this, &LoginPage::togglePasswordVisibility);
    connect(loginButton_, &QPushButton::clicked, this, &LoginPage::submit);

    // The toggle flips the flag before it uses it, so false here comes out as true.
    passwordHidden_ = false;
    togglePasswordVisibility(); // start hidden, with the matching icon and tooltip
}

void LoginPage::setWideLayout(bool wide)
{
    wide_ = wide;
    brandPanel_->setVisible(wide);
    const int side = wide ? 56 : 24;
    formAreaLayout_->setContentsMargins(side, 32, side, 32);
    const int inner = wide ? 40 : 24;
    cardLayout_->setContentsMargins(inner, inner, inner, inner);
    // Both sets of margins enter into the card's size, so it has to be worked out again, even if
    // the viewport itself keeps its width.
    fitCard();
}

void LoginPage::fitCard()
{
    const QMargins margins = formAreaLayout_->contentsMargins();
    const int available = formArea_->viewport()->width() - margins.left() - margins.right();
    // With side margins of 56, a 540 px viewport leaves 428 px and the card takes them all; a 700
    // px viewport leaves 588, which is held to 480. Below 200 the card stops shrinking.
    const int width = qBound(200, available, cardMaxWidth);
    card_->setFixedWidth(width);
    // The card is as tall as its wrapped texts need at that width (a centred item would otherwise
    // get the height of its size hint, worked out for another width, and cut the error banner).
    // A message just set has not reached the cached heights yet: the banner's own layout learns of
    // it at once, the card's item of the banner only once the banner is laid out again.
    errorBanner_->updateGeometry();
    cardLayout_->invalidate();
    // The height depends on the wrapping, so it is asked for the width just set. As the card's
    // minimum it makes a low window scroll instead of squeezing the form.
    card_->setMinimumHeight(cardLayout_->totalHeightForWidth(width));
}

bool LoginPage::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport can change its width while the page keeps its own, as when the vertical scroll
    // bar appears or the brand panel is shown or hidden, so the page's resizeEvent alone would
    // miss it.
    if (watched == formArea_->viewport() && event->type() == QEvent::Resize)
        fitCard();
    // The event is only observed and not consumed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= wideLayoutMinWidth;
    // Only a change of mode sets the margins anew. A resize within one mode reaches fitCard
    // through the viewport's event filter.
    if (wide != wide_)
        setWideLayout(wide);
}

void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event can come again, for example when a hidden page is shown once more. Only the
    // first one moves the focus, so later ones leave it where the user had it.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        emailField_->setFocus();
    }
}

void LoginPage::updateFromController()
{
    // The whole view is derived from the controller's present state, so the method can run on each
    // change signal, whatever the last one was about.
    const bool busy = controller_.status() == AuthStatus::authenticating;
    BusyControl::setEnabled(rememberRow_, !busy);
    BusyControl::setEnabled(rememberMe_, !busy);
    BusyControl::setEnabled(loginButton_, !busy);
    if (busy) {
        loginButton_->setText(QString());
        loginButton_->setIcon(QIcon());
        buttonSpinner_->show();
    } else {
        buttonSpinner_->hide();
        loginButton_->setText(QStringLiteral("Giriş Yap"));
        loginButton_->setIcon(IconFont::materialIcon(MaterialSymbol::arrowForward, theme_.onPrimary));
    }

    // The controller clears its message before it reports authenticating, so the banner of a
    // failed attempt disappears as soon as the next one starts.
    const std::optional<QString> &error = controller_.errorMessage();
    errorBanner_->setVisible(error.has_value());
    errorText_->setText(error.value_or(QString()));
    // The banner has appeared, gone or got a text of another length, so the card needs a new
    // height.
    fitCard();
}

void LoginPage::togglePasswordVisibility()
{
    passwordHidden_ = !passwordHidden_;
    passwordField_->setEchoMode(passwordHidden_ ? QLineEdit::Password : QLineEdit::Normal);
    // Icon and tip stand for what a click will do, not for the present state: while the password
    // is hidden they offer to show it.
    visibilityToggle_->setIcon(IconFont::materialIcon(
        passwordHidden_ ? MaterialSymbol::visibility : MaterialSymbol::visibilityOff, theme_.iconColor));
    const QString tip = passwordHidden_ ? QStringLiteral("Şifreyi göster") : QStringLiteral("Şifreyi gizle");
    visibilityToggle_->setToolTip(tip);
    visibilityToggle_->setText(tip);
}

void LoginPage::showFieldError(QLineEdit *field, QLabel *message, const QString &text)
{
    // An empty text means that the field is valid: it takes the mark away and hides the line
    // again.
    AppTheme::setStyleHook(*field, "invalid", !text.isEmpty());
    message->setText(text);
    message->setVisible(!text.isEmpty());
    fitCard();
}

bool LoginPage::validate()
{
    // Trimmed as in startLogin, so the text tested here is the text that is sent.
    const QString email = emailField_->text().trimmed();
    QString emailProblem;
    if (email.isEmpty())
        emailProblem = QStringLiteral("E-posta adresinizi girin.");
    else if (!email.contains(u'@'))
        emailProblem = QStringLiteral("Geçerli bir e-posta adresi girin.");
    // The password is taken as typed, blanks included: a single blank counts as a password here
    // and is sent unchanged.
    const QString passwordProblem =
        passwordField_->text().isEmpty() ? QStringLiteral("Şifrenizi girin.") : QString();
    // Both fields are updated before the result is given, so two problems show at once and a
    // corrected field loses its earlier error.
    showFieldError(emailField_, emailError_, emailProblem);
    showFieldError(passwordField_, passwordError_, passwordProblem);
    return emailProblem.isEmpty() && passwordProblem.isEmpty();
}

void LoginPage::submit()
{
    // Enter in the password field arrives here without the button, so disabling the button alone
    // would not stop a second attempt while one is running.
    if (controller_.status() == AuthStatus::authenticating)
        return;
    if (!validate())
        return;
    // With the box ticked nothing is sent yet: the sign-in goes on only from the dialog's
    // acceptance.
    if (rememberMe_->isChecked()) {
        askRememberMe();
        return;
    }
    startLogin();
}

void LoginPage::askRememberMe()
{
    if (rememberDialog_)
        return; // already asking
    auto *dialog = new RememberMeDialog(theme_, this);
    // The dialog deletes itself once it is closed, so each question is asked by a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    rememberDialog_ = dialog;
    // The dialog is the page's child: when the page goes, so does the dialog, and nothing follows.
    connect(dialog, &QDialog::finished, this, [this](int result) {
        // After a rejection nothing is sent, and the fields and the ticked box stay as they are.
        if (result == QDialog::Accepted)
            startLogin();
    });
    // Returns at once instead of running an event loop of its own; the answer arrives later
    // through finished.
    dialog->open();
}

void LoginPage::startLogin()
{
    // The coroutine takes its arguments by value, so later edits of the fields do not reach a
    // running sign-in. Nobody waits for it here: its outcome arrives through the controller's
    // changed signal.
    fireAndForget(controller_.login(emailField_->text().trimmed(), passwordField_->text(), rememberMe_->isChecked()),
                  "signing in");
}

} // namespace velnora
