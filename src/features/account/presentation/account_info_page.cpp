/*
 * Shows the profile through a stack of a spinner, an error view with a retry button and a card,
 * one of which rebuild() picks whenever the controller signals a change. Until a profile arrives,
 * the card is filled from the signed-in user, with dashes for what that user does not supply.
 * setController() moves the connection, redraws at once and queues the load for a later turn of
 * the event loop. Colours are set by applyPalette(), while direction and avatar size are worked
 * out again on each resize.
 */
#include "features/account/presentation/account_info_page.h"

#include "core/widgets/flow_layout.h"

#include "core/async/fire_and_forget.h"
#include "core/widgets/spinner.h"
#include "features/account/presentation/account_controller.h"
#include "core/theme/panel_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr int itemWidth = 280;
constexpr int itemSpacing = 42;
constexpr int itemRunSpacing = 24;

// Text made only of whitespace counts as missing; other text is returned as it is, untrimmed.
QString orDash(const QString &text)
{
    return text.trimmed().isEmpty() ? u"—"_s : text;
}

// Cuts at the first "@": "a@b" gives "a", "@b" gives an empty name, and text without "@" comes
// back whole.
QString userNameOf(const QString &email)
{
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? email : email.left(at);
}

} // namespace

AccountInfoPage::AccountInfoPage(const PanelPalette &palette, AuthUser user, AccountController *controller,
                                 QWidget *parent)
    : PanelPage(parent), palette_(palette), user_(std::move(user))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 0, 32, 24);
    // Widgets below are created without a parent. They get one, and with it an owner, when their
    // layout is attached to this page or to a widget inside it.
    stack_ = new QStackedLayout;
    outer->addLayout(stack_);

    loading_ = new QWidget;
    loading_->setObjectName(u"accountInfoLoading"_s);
    auto *loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addWidget(new Spinner(36, 3.5, QColor(0xFF0010F7u)), 0, Qt::AlignCenter);
    stack_->addWidget(loading_);

    error_ = new QWidget;
    error_->setObjectName(u"accountInfoError"_s);
    auto *errorLayout = new QVBoxLayout(error_);
    errorLayout->addStretch();
    errorText_ = new QLabel;
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorLayout->addWidget(errorText_);
    errorLayout->addSpacing(12);
    retryButton_ = new QPushButton(u"Tekrar Dene"_s);
    retryButton_->setObjectName(u"accountInfoRetryButton"_s);
    retryButton_->setCursor(Qt::PointingHandCursor);
    retryButton_->setMinimumHeight(40);
    // The lambda reads controller_ at the time of the click instead of capturing the constructor's
    // argument. A controller set later is therefore the one retried, and after a controller has
    // been deleted the click does nothing.
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        if (controller_)
            fireAndForget(controller_->loadProfile(true), "account profile retry");
    });
    errorLayout->addWidget(retryButton_, 0, Qt::AlignHCenter);
    errorLayout->addStretch();
    stack_->addWidget(error_);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(u"accountInfoScroll"_s);
    scroll_->setAccessibleName(u"Hesap bilgileri"_s); // a Tab stop: the arrows scroll it
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *scrollBody = new QWidget;
    scrollBody->setObjectName(u"accountInfoScrollBody"_s);
    auto *scrollLayout = new QVBoxLayout(scrollBody);
    scrollLayout->setContentsMargins(0, 0, 0, 0);

    panel_ = new QWidget;
    panel_->setObjectName(u"accountInfoPage"_s);
    // Lets a plain QWidget paint the background and border that the style sheet gives it by object
    // name.
    panel_->setAttribute(Qt::WA_StyledBackground, true);
    panelLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, panel_);
    panelLayout_->setContentsMargins(28, 28, 28, 28);
    panelLayout_->setSpacing(32);

    avatarFrame_ = new QWidget;
    avatarFrame_->setObjectName(u"accountAvatar"_s);
    avatarFrame_->setAttribute(Qt::WA_StyledBackground, true);
    auto *avatarLayout = new QVBoxLayout(avatarFrame_);
    avatarLayout->setContentsMargins(12, 12, 12, 12);
    avatar_ = new QLabel;
    avatar_->setAlignment(Qt::AlignCenter);
    avatarLayout->addWidget(avatar_);
    panelLayout_->addWidget(avatarFrame_, 0, Qt::AlignTop);

    auto *info = new QWidget;
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(0, 4, 0, 0);
    infoLayout->setSpacing(20);
    displayName_ = new QLabel;
    displayName_->setObjectName(u"accountDisplayName"_s);
    displayName_->setWordWrap(true);
    infoLayout->addWidget(displayName_);
    auto *items = new QWidget;
    auto *flow = new FlowLayout(itemSpacing, itemRunSpacing, items);
    // The labels, the keys below and the values in rebuild() are matched by position: index 1 is
    // the last sign-in in all three. Adding or moving an entry means changing all of them, since
    // the loop runs over the labels and indexes the keys with the same number.
    const QStringList labels{u"E-Posta"_s, u"Son Giriş Tarihi"_s, u"Telefon"_s, u"Son Giriş Sayısal Adresi"_s,
                             u"Kullanıcı Adı"_s, u"Ülke"_s};
    static const char *const keys[] = {"accountEmail", "accountLastLoginAt", "accountPhone",
                                       "accountLastLoginIp", "accountUserName", "accountCountry"};
    for (int i = 0; i < labels.size(); ++i) {
        auto *item = new QWidget;
        item->setFixedWidth(itemWidth);
        auto *itemLayout = new QVBoxLayout(item);
        itemLayout->setContentsMargins(0, 0, 0, 0);
        itemLayout->setSpacing(6);
        auto *label = new QLabel(labels[i]);
        auto *value = new QLabel;
        value->setObjectName(QString::fromLatin1(keys[i]));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        itemLayout->addWidget(label);
        itemLayout->addWidget(value);
        flow->addWidget(item);
        // Kept in the order of creation, so that rebuild() can fill the values by index and
        // applyPalette() can restyle both kinds of label.
        itemLabels_.append(label);
        itemValues_.append(value);
    }
    infoLayout->addWidget(items);
    infoLayout->addStretch();
    panelLayout_->addWidget(info, 1);

    scrollLayout->addWidget(panel_);
    scrollLayout->addStretch();
    scroll_->setWidget(scrollBody);
    stack_->addWidget(scroll_);

    // Needs every widget above to exist, because it styles them and sizes the avatar. The
    // controller comes last because setting it fills those widgets at once.
    applyPalette();
    setController(controller);
}

void AccountInfoPage::setPanelPalette(const PanelPalette &palette)
{
    palette_ = palette;
    applyPalette();
}

void AccountInfoPage::setUser(const AuthUser &user)
{
    user_ = user;
    rebuild();
}

void AccountInfoPage::setController(AccountController *controller)
{
    // Setting the same controller again would only repeat the connection and the load. Null is let
    // through even when there was none before, so that the constructor still fills the card from
    // the user when it is given no controller.
    if (controller_ == controller && controller)
        return;
    // Drops all connections from the old controller to this page; otherwise its later changes
    // would still trigger a redraw.
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_)
        connect(controller_, &AccountController::changed, this, &AccountInfoPage::rebuild);
    rebuild();
    loadWhenShown();
}

// After the first frame: the next turn of the event loop, once the page has been laid out.
void AccountInfoPage::loadWhenShown()
{
    // The captured target is a guarded pointer of its own. If the controller was replaced or
    // deleted before the timer fires, the comparison or the null check skips the load, so two
    // quick swaps load only the second controller. Passing this as the context cancels the call
    // when the page is destroyed first.
    QTimer::singleShot(0, this, [this, target = controller_] {
        if (target && target == controller_)
            fireAndForget(target->loadProfile(), "account profile load");
    });
}

void AccountInfoPage::rebuild()
{
    const AccountController *controller = controller_;
    const std::optional<AccountProfile> profile = controller ? controller->profile() : std::nullopt;
    const AccountLoadStatus status = controller ? controller->status() : AccountLoadStatus::initial;
    // A profile already in hand takes precedence over the status: during a reload, or after one
    // that failed, the card stays up with the earlier data. The spinner and the error view appear
    // only while there is nothing to show.
    if (!profile && status == AccountLoadStatus::loading) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    if (!profile && status == AccountLoadStatus::error) {
        errorText_->setText(controller->errorMessage().value_or(u"Hesap bilgileri alınamadı."_s));
        stack_->setCurrentWidget(error_);
        return;
    }

    // Without a profile the e-mail and the name come from user_, and the user name is derived from
    // whichever e-mail was chosen here.
    const QString email = profile ? profile->email : user_.email;
    displayName_->setText(profile ? profile->displayName() : user_.displayName());
    // The order must match the labels in the constructor, as each entry goes to the value label
    // with the same index.
    const QStringList values{
        email,
        formatLoginTime(profile ? profile->lastLoginAt : std::nullopt),
        orDash(profile ? profile->phone : QString()),
        orDash(profile ? profile->lastLoginIp : QString()),
        userNameOf(email),
        orDash(profile ? profile->country : QString()),
    };
    for (int i = 0; i < values.size(); ++i)
        itemValues_[i]->setText(values[i]);
    stack_->setCurrentWidget(scroll_);
}

QString AccountInfoPage::formatLoginTime(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return u"—"_s;
    // The year is inserted as a plain number because "yyyy" would pad it with zeros: 5 March 987
    // at 09:07 gives "05.03.987 09:07".
    return time->toString(u"dd.MM."_s) + QString::number(time->date().year()) + time->toString(u" HH:mm"_s);
}

void AccountInfoPage::applyPalette()
{
    const PanelPalette &p = palette_;
    // The arg() call binds to the joined literal only, not to the sheets added in front of it, so
    // any percent sign in those is left alone. %1 serves both the avatar background and the
    // button's hover state, and %2 serves both borders.
    setStyleSheet(panelCardStyleSheet(u"accountInfoPage"_s, p, 10) + panelScrollBarStyleSheet(p) +
                  u"#accountAvatar { background: %1; border: 1px solid %2; border-radius: 16px; }"
                  u"#accountInfoScroll, #accountInfoScrollBody { background: transparent; }"
                  u"#accountInfoRetryButton { background: transparent; color: %3; border: 1px solid %2;"
                  u" border-radius: 7px; padding: 0 20px; }"
                  u"#accountInfoRetryButton:hover { background: %1; }"_s.arg(cssColor(p.hover()), cssColor(p.border()),
                                                                          cssColor(p.text())));
    // A viewport that filled itself would cover the page behind the transparent scroll body.
    scroll_->viewport()->setAutoFillBackground(false);
    setLabelStyle(*displayName_, panelFont(23, QFont::DemiBold), p.text());
    setLabelStyle(*errorText_, panelFont(14), p.text());
    for (QLabel *label : std::as_const(itemLabels_))
        setLabelStyle(*label, panelFont(12.5, QFont::Normal), p.mutedText());
    for (QLabel *value : std::as_const(itemValues_))
        setLabelStyle(*value, panelFont(15, QFont::Medium), p.text());
    // Gives the avatar its size and picture during construction too, before any resize event has
    // arrived.
    updateLayoutForWidth();
}

void AccountInfoPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayoutForWidth();
}

void AccountInfoPage::updateLayoutForWidth()
{
    // 32 on the left plus 32 on the right. A page 824 wide leaves 760 and is laid out in a row; at
    // 823 it leaves 759 and the avatar moves above the details.
    const int available = width() - 64; // the page's own margins
    wide_ = available >= wideLayoutWidth;
    const int side = wide_ ? 210 : 150;
    panelLayout_->setDirection(wide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    panelLayout_->setAlignment(avatarFrame_, wide_ ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignHCenter);
    avatarFrame_->setFixedSize(side, side);
    // Each pass scales from the full picture and not from the pixmap on display, so repeated
    // resizing does not add up blur.
    const QPixmap source(u":/assets/branding/default_avatar.png"_s);
    // Takes off the avatar layout's margin of 12 on both sides: 210 leaves 186 for the picture,
    // 150 leaves 126.
    const int inner = side - 24;
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels to stay sharp: at a ratio of 2, a side of 186 becomes 372 pixels.
    // Setting the same ratio on the result makes it take up 186 logical pixels again.
    QPixmap scaled = source.scaled(QSize(inner, inner) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    avatar_->setPixmap(scaled);
}

} // namespace velnora
