#include "features/integrations/presentation/integrations_page.h"

#include "core/async/fire_and_forget.h"
#include "core/network/network_image_loader.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/click_once.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/dialog_style.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/network_image.h"
#include "core/widgets/scroll_position.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "core/widgets/table_helpers.h"
#include "features/integrations/presentation/integrations_controller.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t addSymbol = 0xe145;
constexpr char32_t deleteSymbol = 0xe872;
constexpr QRgb pendingYellow = 0xFFF1B429;
constexpr QRgb dark = 0xFF111314;
constexpr QRgb red = 0xFFE74C3C;
constexpr int logoSize = 104;
constexpr int cardPadding = 20;

QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

// The platform's logo in its tinted box, or its fallback text when the image cannot be loaded.
class PlatformLogo : public QWidget {
public:
    PlatformLogo(const IntegrationPlatformInfo &info, bool darkPalette, NetworkImageLoader *images, const QUrl &url,
                 QWidget *parent)
        : QWidget(parent), tint_(withAlpha(info.color, darkPalette ? 0.18 : 0.08))
    {
        setFixedSize(logoSize, logoSize);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        image_ = new NetworkImage(images, this);
        image_->setObjectName(u"integrationLogoImage"_s);
        image_->setFallbackText(info.fallbackText, info.color, panelFont(14, QFont::Bold));
        layout->addWidget(image_);
        image_->setUrl(url);
    }

    NetworkImage *image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint_);
        painter.drawRoundedRect(rect(), 14, 14);
    }

private:
    QColor tint_;
    NetworkImage *image_;
};

// A dialog card of `width`, narrower on a host that has no room for it.
QFrame *dialogCard(QWidget *context, const QString &name, int width, const PanelPalette &palette)
{
    auto *card = new QFrame;
    card->setObjectName(name);
    const QWidget *host = ModalOverlay::hostFor(context);
    card->setFixedWidth(host && host->width() > 0 ? std::min(width, host->width() - 32) : width);
    DialogStyleOptions style;
    style.transparentScrollAreas = true;
    style.dangerButton = true;
    card->setStyleSheet(dialogStyleSheet(name, palette, style) + panelScrollBarStyleSheet(palette));
    applyDialogCardShadow(card);
    return card;
}

QLineEdit *field(const QString &name, const QString &text, QWidget *parent)
{
    auto *result = new QLineEdit(text, parent);
    result->setObjectName(name);
    return result;
}

QString id(const IntegrationItem &item)
{
    return QString::number(item.id);
}

} // namespace

IntegrationsPage::IntegrationsPage(const PanelPalette &palette, IntegrationsController *controller,
                                   NetworkImageLoader *images, QUrl apiBase, QWidget *parent)
    : PanelPage(parent), palette_(palette), images_(images), apiBase_(std::move(apiBase))
{
    setObjectName(u"integrationsPage"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    add_ = new QPushButton(u"Yeni Entegrasyon Ekle"_s, this);
    add_->setObjectName(u"addIntegrationButton"_s);
    add_->setCursor(Qt::PointingHandCursor);
    add_->setIcon(IconFont::materialIcon(addSymbol, Qt::white));
    applyTablePrimaryActionButtonStyle(add_, palette_);
    connect(add_, &QPushButton::clicked, this, [this] { fireAndForget(showEditor(std::nullopt), "integration editor"); });
    top->addWidget(add_);
    column->addLayout(top);

    spinner_ = new Spinner(36, 3.5, palette_.accent(), this);
    column->addWidget(spinner_, 1, Qt::AlignCenter);
    error_ = new ErrorRetryView(palette_, ErrorRetryView::ButtonStyle::outlined, this);
    error_->setObjectName(u"integrationsErrorLine"_s);
    connect(error_, &ErrorRetryView::retryRequested, this, [this] {
        if (controller_)
            fireAndForget(controller_->load(), "integrations load");
    });
    column->addWidget(error_, 1);
    empty_ = new QLabel(u"Platform bulunamadı."_s, this);
    empty_->setObjectName(u"integrationsEmpty"_s);
    empty_->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_, 1);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(u"integrationsList"_s);
    scroll_->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setObjectName(u"integrationsListBody"_s);
    list_ = new QVBoxLayout(body);
    list_->setContentsMargins(0, 0, 6, 16);
    list_->setSpacing(16);
    scroll_->setWidget(body);
    column->addWidget(scroll_, 1);

    applyStyle();
    setController(controller);
}

IntegrationsPage::~IntegrationsPage()
{
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
}

void IntegrationsPage::setController(IntegrationsController *controller)
{
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_)
        connect(controller_, &ChangeNotifier::changed, this, &IntegrationsPage::rebuild);
    rebuild();
}

void IntegrationsPage::setPanelPalette(const PanelPalette &palette)
{
    palette_ = palette;
    error_->setPanelPalette(palette_);
    spinner_->setColor(palette_.accent());
    applyStyle();
    rebuild();
}

void IntegrationsPage::applyStyle()
{
    setStyleSheet(u"#integrationsList, #integrationsListBody { background: transparent; }"_s +
                  panelScrollBarStyleSheet(palette_));
    scroll_->viewport()->setAutoFillBackground(false);
    setLabelStyle(*empty_, panelFont(14, QFont::Normal), palette_.mutedText());
}

QUrl IntegrationsPage::logoUrl(const QUrl &apiBase, IntegrationPlatform platform)
{
    QUrl url;
    url.setScheme(apiBase.scheme());
    url.setHost(apiBase.host());
    url.setPort(apiBase.port());
    url.setPath(logoPath + integrationPlatformInfo(platform).logoFile);
    return url;
}

bool IntegrationsPage::isWideCard() const
{
    // The cards take the page's width less the list's scroll bar and margin.
    constexpr int scrollBar = 12;
    return width() - scrollBar - list_->contentsMargins().right() - 2 * cardPadding >= wideCardWidth;
}

void IntegrationsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isWideCard() != builtWide_)
        rebuild();
}

void IntegrationsPage::showMessage(const QString &text)
{
    SnackBar::showMessage(this, text, SnackBarMode::hideShown);
}

QWidget *IntegrationsPage::logo(const IntegrationItem &item)
{
    auto *logo = new PlatformLogo(integrationPlatformInfo(item.platform), palette_.isDark(), images_.data(),
                                  logoUrl(apiBase_, item.platform), nullptr);
    logo->setObjectName(u"integrationLogo-"_s + id(item));
    return logo;
}

QWidget *IntegrationsPage::card(const IntegrationItem &item, bool wide)
{
    const PanelPalette &p = palette_;
    const IntegrationPlatformInfo &info = integrationPlatformInfo(item.platform);
    auto *card = new QFrame;
    card->setObjectName(u"integrationCard-"_s + id(item));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(panelCardStyleSheet(card->objectName(), p, 12));
    QBoxLayout *outer = wide ? static_cast<QBoxLayout *>(new QHBoxLayout(card)) : new QVBoxLayout(card);
    outer->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    outer->setSpacing(20);
    if (wide)
        outer->addWidget(logo(item), 0, Qt::AlignTop);
    else
        outer->addWidget(logo(item), 0, Qt::AlignHCenter);

    auto *content = new QVBoxLayout;
    content->setSpacing(12);
    outer->addLayout(content, 1);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *title = wrappedLabel(item.restaurantName, panelFont(17, QFont::DemiBold), p.text(), card);
    title->setObjectName(u"integrationTitle-"_s + id(item));
    texts->addWidget(title);
    QLabel *status = wrappedLabel(item.statusLine(), panelFont(13, QFont::Normal), p.mutedText(), card);
    status->setObjectName(u"integrationStatus-"_s + id(item));
    texts->addWidget(status);
    head->addLayout(texts, 1);
    const QColor badgeColor = item.badgeColor();
    auto *badge = new QLabel(item.badgeText(), card);
    badge->setObjectName(u"integrationBadge-"_s + id(item));
    badge->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 5px 12px; font-size: 12px;"
                         u" font-weight: 600; }"_s.arg(cssColor(withAlpha(badgeColor, 0.13)), cssColor(badgeColor)));
    head->addWidget(badge, 0, Qt::AlignTop);
    content->addLayout(head);

    auto *meta = new QGridLayout;
    meta->setHorizontalSpacing(12);
    meta->setVerticalSpacing(12);
    const QList<std::pair<QString, QString>> items = item.metaItems();
    const int perRow = wide ? 3 : 1;
    for (int i = 0; i < items.size(); ++i) {
        auto *box = new QFrame(card);
        box->setObjectName(u"integrationMeta-"_s + id(item) + u'-' + QString::number(i));
        box->setAttribute(Qt::WA_StyledBackground, true);
        box->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 9px; }"_s.arg(
            box->objectName(), cssColor(p.hover()), cssColor(p.border())));
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 10, 12, 10);
        boxColumn->setSpacing(3);
        QLabel *caption = wrappedLabel(items.at(i).first, panelFont(11.5, QFont::Normal), p.mutedText(), box);
        caption->setObjectName(u"integrationMetaCaption"_s);
        boxColumn->addWidget(caption);
        QLabel *value = wrappedLabel(items.at(i).second, panelFont(13.5, QFont::DemiBold), p.text(), box);
        value->setObjectName(u"integrationMetaValue"_s);
        value->setMaximumHeight(value->fontMetrics().lineSpacing() * 2 + 2);
        boxColumn->addWidget(value);
        meta->addWidget(box, i / perRow, i % perRow);
    }
    for (int c = 0; c < perRow; ++c)
        meta->setColumnStretch(c, 1);
    content->addLayout(meta);

    // The buttons of each card name its integration, as a screen reader reads them one by one.
    const QString subject = u"%1 (%2) entegrasyonu"_s.arg(integrationPlatformInfo(item.platform).displayName,
                                                         item.restaurantName);
    auto *actionsBox = new QWidget(card);
    auto *actions = new FlowLayout(12, 10, actionsBox);
    QPushButton *settings = new QPushButton(
        item.isPending ? u"Talebi Düzenle"_s : (item.isActive ? u"Ayarlar"_s : u"Aktifleştir"_s), actionsBox);
    settings->setObjectName(u"integrationSettings-"_s + id(item));
    settings->setAccessibleName(subject + u": "_s + settings->text());
    settings->setCursor(Qt::PointingHandCursor);
    settings->setMinimumSize(138, 42);
    // On the dark palette the dark button keeps a border, so that it stands out of the card.
    settings->setStyleSheet(u"QPushButton { background: %1; color: %2; border: %3; border-radius: 9px; padding: 0 18px;"
                            u" font-size: 14px; font-weight: 600; }"_s.arg(
                                cssColor(QColor::fromRgba(item.isPending ? pendingYellow : dark)),
                                item.isPending ? u"#111314"_s : u"#ffffff"_s,
                                item.isPending ? u"none"_s : darkFillBorder(p)));
    // The actions start after the click has been handled: the rebuild they cause replaces the cards.
    connect(settings, &QPushButton::clicked, this, [this, item] {
        QTimer::singleShot(0, this, [this, item] { fireAndForget(showEditor(item), "integration editor"); });
    });
    actions->addWidget(settings);
    if (item.platform != IntegrationPlatform::masaQr) {
        auto *test = new QPushButton(item.isPending ? u"Talebi Onayla"_s : u"Bağlantıyı Test Et"_s, actionsBox);
        test->setObjectName(u"integrationTest-"_s + id(item));
        test->setAccessibleName(subject + u": "_s + test->text());
        test->setCursor(Qt::PointingHandCursor);
        test->setMinimumSize(155, 42);
        test->setStyleSheet(u"QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 9px;"
                            u" padding: 0 18px; font-size: 14px; font-weight: 600; }"
                            u"QPushButton:hover { background: %3; }"_s.arg(cssColor(p.text()), cssColor(controlEdge(p)),
                                                                          cssColor(p.hover())));
        ClickOnce::connect(
            test, this, [this, item] { return testConnection(item); }, "integration test",
            ClickOnce::Start::afterClick);
        BusyControl::watch(test); // the one built in its place takes the focus after the test
        actions->addWidget(test);
    }
    QLabel *lastCheck = wrappedLabel(u"Son kontrol: "_s + item.lastCheckText, panelFont(12.5, QFont::Normal),
                                     p.mutedText(), actionsBox);
    lastCheck->setObjectName(u"integrationLastCheck-"_s + id(item));
    lastCheck->setWordWrap(false);
    lastCheck->setMinimumHeight(42);
    actions->addWidget(lastCheck);
    auto *remove = new QPushButton(actionsBox);
    remove->setObjectName(u"deleteIntegration-"_s + id(item));
    remove->setToolTip(u"Entegrasyonu sil"_s);
    remove->setAccessibleName(subject + u"nu sil"_s);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFixedSize(42, 42);
    remove->setIcon(IconFont::materialIcon(deleteSymbol, QColor::fromRgba(red)));
    remove->setIconSize(QSize(20, 20));
    // On the dark palette the faint red ground takes a red edge, so the button keeps its shape.
    remove->setStyleSheet(u"QPushButton { background: %1; border: %2; border-radius: 9px; }"_s.arg(
        cssColor(withAlpha(QColor::fromRgba(red), p.isDark() ? 0.22 : 0.1)),
        p.isDark() ? u"1px solid "_s + cssColor(QColor::fromRgba(red)) : u"none"_s));
    connect(remove, &QPushButton::clicked, this, [this, item] {
        QTimer::singleShot(0, this, [this, item] { fireAndForget(deleteItem(item), "integration delete"); });
    });
    actions->addWidget(remove);
    content->addWidget(actionsBox);
    (void)info;
    return card;
}

void IntegrationsPage::rebuild()
{
    BusyControl::setEnabled(add_, !(controller_ && controller_->isSaving()));
    const QList<IntegrationRecord> records = controller_ ? controller_->items() : QList<IntegrationRecord>{};
    const bool loading = controller_ && controller_->isLoading() && records.isEmpty();
    const bool failed = !loading && controller_ && controller_->errorMessage() && records.isEmpty();
    const bool empty = !loading && !failed && records.isEmpty();
    spinner_->setVisible(loading);
    error_->setVisible(failed);
    if (failed)
        error_->setText(*controller_->errorMessage());
    empty_->setVisible(empty);
    scroll_->setVisible(!records.isEmpty());

    const bool wide = isWideCard();
    builtWide_ = wide;
    const ScrollPositionKeeper keep(scroll_, Qt::Vertical);
    while (QLayoutItem *item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const IntegrationRecord &record : records)
        list_->addWidget(card(IntegrationItem::fromRecord(record), wide));
    list_->addStretch();
}

ModalOverlay *IntegrationsPage::openEditor(QWidget *context, const std::optional<IntegrationItem> &item,
                                           const PanelPalette &palette, std::shared_ptr<IntegrationDraft> draft)
{
    const bool creating = !item.has_value();
    auto platform = std::make_shared<IntegrationPlatform>(item ? item->platform : IntegrationPlatform::trendyol);

    QFrame *card = dialogCard(context, u"integrationEditorDialog"_s, 680, palette);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(card);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QWidget *host = ModalOverlay::hostFor(context);
    const int maxHeight = host && host->height() > 200 ? std::min(760, host->height() - 64) : 620;
    scroll->setMaximumHeight(maxHeight);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(28, 26, 28, 24);
    column->setSpacing(0);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    QLabel *title = wrappedLabel(creating ? u"Yeni Entegrasyon Oluştur"_s : u"Entegrasyon Düzenle"_s,
                                 panelFont(19, QFont::DemiBold), palette.text(), body);
    title->setObjectName(u"integrationEditorTitle"_s);
    column->addWidget(title);
    column->addSpacing(18);

    QList<QPushButton *> chips;
    if (creating) {
        column->addWidget(
            wrappedLabel(u"Platform Seçimi"_s, panelFont(13.5, QFont::DemiBold), palette.text(), body));
        column->addSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        for (IntegrationPlatform each : integrationPlatforms()) {
            if (each == IntegrationPlatform::masaQr)
                continue;
            const IntegrationPlatformInfo &info = integrationPlatformInfo(each);
            QPushButton *chip =
                dialogButton(u"integrationPlatform-"_s + info.valueName, "chip", info.displayName, body);
            chip->setCheckable(true);
            chip->setProperty("platform", int(each));
            chips.append(chip);
            row->addWidget(chip);
        }
        row->addStretch();
        column->addLayout(row);
        column->addSpacing(18);
    }

    QLabel *nameCaption = wrappedLabel({}, panelFont(13, QFont::DemiBold), palette.text(), body);
    nameCaption->setObjectName(u"integrationRestaurantCaption"_s);
    column->addWidget(nameCaption);
    column->addSpacing(6);
    QLineEdit *name = field(u"integrationRestaurantField"_s, item ? item->restaurantName : QString(), body);
    nameCaption->setBuddy(name);
    column->addWidget(name);
    column->addSpacing(14);
    QLabel *idCaption = wrappedLabel({}, panelFont(13, QFont::DemiBold), palette.text(), body);
    idCaption->setObjectName(u"integrationExternalIdCaption"_s);
    column->addWidget(idCaption);
    column->addSpacing(6);
    QLineEdit *identifier = field(u"integrationExternalIdField"_s, item ? item->externalId : QString(), body);
    idCaption->setBuddy(identifier);
    column->addWidget(identifier);

    // The secret fields: hidden text, always empty at the start.
    struct Secret {
        QWidget *box;
        QLineEdit *edit;
    };
    auto secret = [&](const QString &key, const QString &caption) {
        auto *box = new QWidget(body);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 14, 0, 0);
        boxColumn->setSpacing(6);
        QLabel *label = wrappedLabel(caption, panelFont(13, QFont::DemiBold), palette.text(), box);
        boxColumn->addWidget(label);
        QLineEdit *edit = field(key, {}, box);
        label->setBuddy(edit);
        edit->setEchoMode(QLineEdit::Password);
        if (!creating)
            edit->setPlaceholderText(u"Değiştirmemek için boş bırakın"_s);
        boxColumn->addWidget(edit);
        column->addWidget(box);
        return Secret{box, edit};
    };
    const Secret apiKey = secret(u"integrationApiKeyField"_s, u"API Key"_s);
    const Secret apiSecret = secret(u"integrationApiSecretField"_s, u"API Secret"_s);
    const Secret restaurantSecret = secret(u"integrationRestaurantSecretField"_s, u"Restaurant Secret"_s);
    column->addSpacing(22);

    QPushButton *cancel = dialogButton(u"cancelIntegrationButton"_s, "decline", u"Vazgeç"_s, body);
    column->addWidget(cancel);
    column->addSpacing(10);
    QPushButton *save = dialogButton(u"saveIntegrationButton"_s, "confirm", u"Kaydet"_s, body);
    column->addWidget(save);

    auto showPlatform = [=] {
        const IntegrationPlatformInfo &info = integrationPlatformInfo(*platform);
        nameCaption->setText(info.nameCaption);
        idCaption->setText(info.identifierCaption);
        apiKey.box->setVisible(*platform == IntegrationPlatform::trendyol);
        apiSecret.box->setVisible(*platform == IntegrationPlatform::trendyol);
        restaurantSecret.box->setVisible(*platform == IntegrationPlatform::getir);
        for (QPushButton *chip : chips)
            chip->setChecked(chip->property("platform").toInt() == int(*platform));
    };
    for (QPushButton *chip : chips) {
        QObject::connect(chip, &QPushButton::clicked, body, [=] {
            *platform = IntegrationPlatform(chip->property("platform").toInt());
            // A secret typed for one platform is never sent with another's body.
            identifier->clear();
            apiKey.edit->clear();
            apiSecret.edit->clear();
            restaurantSecret.edit->clear();
            showPlatform();
        });
    }
    showPlatform();
    // As tall as the form, up to the room the window has; it scrolls beyond that.
    scroll->setMinimumHeight(std::min(body->sizeHint().height(), maxHeight));

    auto *overlay = new ModalOverlay(context, card, true);
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(std::nullopt); });
    QObject::connect(save, &QPushButton::clicked, overlay, [=] {
        IntegrationDraft entered;
        entered.platform = *platform;
        entered.restaurantName = name->text().trimmed();
        entered.externalId = identifier->text().trimmed();
        entered.apiKey = apiKey.box->isVisibleTo(body) ? apiKey.edit->text().trimmed() : QString();
        entered.apiSecret = apiSecret.box->isVisibleTo(body) ? apiSecret.edit->text().trimmed() : QString();
        entered.restaurantSecret =
            restaurantSecret.box->isVisibleTo(body) ? restaurantSecret.edit->text().trimmed() : QString();
        if (!entered.isComplete(creating))
            return;
        *draft = entered;
        // The fields forget the secrets before the dialog goes.
        apiKey.edit->clear();
        apiSecret.edit->clear();
        restaurantSecret.edit->clear();
        overlay->finish(true);
    });
    name->setFocus();
    return overlay;
}

ModalOverlay *IntegrationsPage::openDeleteConfirmation(QWidget *context, const PanelPalette &palette)
{
    QFrame *card = dialogCard(context, u"deleteIntegrationDialog"_s, 440, palette);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 26, 28, 24);
    column->setSpacing(0);
    column->addWidget(
        wrappedLabel(u"Entegrasyonu silelim mi?"_s, panelFont(19, QFont::DemiBold), palette.text(), card));
    column->addSpacing(10);
    column->addWidget(wrappedLabel(u"Bu entegrasyon kartı panelden kaldırılacak. Tekrar kullanmak isterseniz yeniden "
                                   u"ekleyebilirsiniz."_s,
                                   panelFont(13.5, QFont::Normal), palette.mutedText(), card));
    column->addSpacing(22);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    QPushButton *cancel = dialogButton(u"cancelDeleteIntegrationButton"_s, "decline", u"Vazgeç"_s, card);
    QPushButton *confirm = dialogButton(u"confirmDeleteIntegrationButton"_s, "danger", u"Entegrasyonu Sil"_s, card);
    confirm->setIcon(IconFont::materialIcon(deleteSymbol, Qt::white));
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    column->addLayout(row);
    auto *overlay = new ModalOverlay(context, card, true);
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    QObject::connect(confirm, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });
    return overlay;
}

ModalOverlay *IntegrationsPage::openApproval(QWidget *context, const IntegrationItem &item,
                                             const PanelPalette &palette, std::shared_ptr<QString> chainCode)
{
    QFrame *card = dialogCard(context, u"approveYemeksepetiDialog"_s, 520, palette);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 26, 28, 24);
    column->setSpacing(0);
    column->addWidget(
        wrappedLabel(u"Yemeksepeti Talebini Onayla"_s, panelFont(19, QFont::DemiBold), palette.text(), card));
    column->addSpacing(10);
    column->addWidget(wrappedLabel(u"Yemeksepeti yazılım ekibinden gelen Chain Code bilgisini girin. Kaydın ardından "
                                   u"bağlantı gerçek servis üzerinden test edilecek."_s,
                                   panelFont(13.5, QFont::Normal), palette.mutedText(), card));
    column->addSpacing(18);
    column->addWidget(wrappedLabel(u"Chain Code"_s, panelFont(13, QFont::DemiBold), palette.text(), card));
    column->addSpacing(6);
    QLineEdit *code = field(u"yemeksepetiChainCodeField"_s, item.chainCode, card);
    column->addWidget(code);
    column->addSpacing(22);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    QPushButton *cancel = dialogButton(u"cancelApproveYemeksepetiButton"_s, "decline", u"Vazgeç"_s, card);
    QPushButton *confirm = dialogButton(u"approveYemeksepetiButton"_s, "confirm", u"Kaydet ve Test Et"_s, card);
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    column->addLayout(row);
    auto *overlay = new ModalOverlay(context, card, true);
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(std::nullopt); });
    QObject::connect(confirm, &QPushButton::clicked, overlay, [overlay, code, chainCode] {
        const QString entered = code->text().trimmed();
        if (entered.isEmpty())
            return;
        *chainCode = entered;
        overlay->finish(true);
    });
    code->setFocus();
    return overlay;
}

QCoro::Task<void> IntegrationsPage::showEditor(std::optional<IntegrationItem> item)
{
    QPointer<IntegrationsPage> self(this);
    auto draft = std::make_shared<IntegrationDraft>();
    const ModalOverlay::Answer answer =
        co_await ModalOverlay::answer(QPointer<ModalOverlay>(openEditor(this, item, palette_, draft)));
    if (!self || !isVisible() || answer != std::optional<bool>(true) || !controller_)
        co_return;
    QPointer<IntegrationsController> controller(controller_);
    IntegrationInput input = draft->toInput(item ? item->platformCode : QString());
    *draft = {};
    const bool ok = co_await controller->save(std::move(input), item ? std::optional<int>(item->id) : std::nullopt);
    if (!self || !isVisible() || !controller)
        co_return;
    showMessage(ok ? controller->successMessage().value_or(u"Entegrasyon kaydedildi."_s)
                   : controller->errorMessage().value_or(u"Entegrasyon kaydedilemedi."_s));
}

QCoro::Task<void> IntegrationsPage::testConnection(IntegrationItem item)
{
    if (item.isPending && item.platform == IntegrationPlatform::yemeksepeti) {
        co_await approveYemeksepeti(item);
        co_return;
    }
    if (!controller_)
        co_return;
    QPointer<IntegrationsPage> self(this);
    QPointer<IntegrationsController> controller(controller_);
    const bool ok = co_await controller->testConnection(item.id);
    if (!self || !isVisible() || !controller)
        co_return;
    showMessage(ok ? controller->successMessage().value_or(u"Bağlantı başarılı."_s)
                   : controller->errorMessage().value_or(u"Bağlantı kurulamadı."_s));
}

QCoro::Task<void> IntegrationsPage::approveYemeksepeti(IntegrationItem item)
{
    QPointer<IntegrationsPage> self(this);
    auto chainCode = std::make_shared<QString>();
    const ModalOverlay::Answer answer =
        co_await ModalOverlay::answer(QPointer<ModalOverlay>(openApproval(this, item, palette_, chainCode)));
    if (!self || !isVisible() || answer != std::optional<bool>(true) || !controller_)
        co_return;
    QPointer<IntegrationsController> controller(controller_);
    const bool ok = co_await controller->approve(item.id, *chainCode);
    if (!self || !isVisible() || !controller)
        co_return;
    showMessage(ok ? controller->successMessage().value_or(u"Yemeksepeti bağlantısı onaylandı."_s)
                   : controller->errorMessage().value_or(u"Yemeksepeti bağlantısı kurulamadı."_s));
}

QCoro::Task<void> IntegrationsPage::deleteItem(IntegrationItem item)
{
    QPointer<IntegrationsPage> self(this);
    const ModalOverlay::Answer answer =
        co_await ModalOverlay::answer(QPointer<ModalOverlay>(openDeleteConfirmation(this, palette_)));
    if (!self || !isVisible() || answer != std::optional<bool>(true) || !controller_)
        co_return;
    QPointer<IntegrationsController> controller(controller_);
    const bool ok = co_await controller->deleteIntegration(item.id);
    if (!self || !isVisible() || !controller)
        co_return;
    showMessage(ok ? controller->successMessage().value_or(u"Entegrasyon silindi."_s)
                   : controller->errorMessage().value_or(u"Entegrasyon silinemedi."_s));
}

} // namespace velnora
