#include "features/printing/presentation/printer_settings_page.h"

#include "core/widgets/flow_layout.h"

#include "core/async/fire_and_forget.h"
#include "core/widgets/snack_bar.h"
#include "features/printing/presentation/printer_controller.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr int pagePadding = 24;
constexpr int cardPadding = 20;
constexpr int partSpacing = 18;

// Icon font code points.
constexpr char32_t printIcon = 0xf02f;
constexpr char32_t refreshIcon = 0xf021;
constexpr char32_t spinnerIcon = 0xf110;
constexpr char32_t tableIcon = 0xf2e7;   // utensils: a restaurant table
constexpr char32_t riderIcon = 0xf21c;   // motorcycle: a delivery rider
constexpr char32_t saveIcon = 0xf0c7;

const QColor availableGreen = QColor::fromRgba(0xFF12B886);
const QColor unavailableRed = QColor::fromRgba(0xFFE03131);

QString iconFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(u":/assets/fonts/fa-solid-900.ttf"_s);
        return QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

QPixmap glyphPixmap(char32_t code, const QColor &color, int size, bool crossed = false)
{
    const qreal ratio = 2;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(iconFamily());
    font.setWeight(QFont::Black);
    font.setPixelSize(std::max(6, size - 4));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromUcs4(&code, 1));
    if (crossed) {
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(2, 2), QPointF(size - 2, size - 2));
    }
    return pixmap;
}

QLabel *glyphLabel(char32_t code, const QColor &color, int size, bool crossed = false)
{
    auto *label = new QLabel;
    label->setPixmap(glyphPixmap(code, color, size, crossed));
    label->setFixedSize(size, size);
    return label;
}

// Lays its items out left to right and wraps them onto further rows.
QLabel *textLabel(const QString &text, const QColor &color, int pointSize, bool bold = false)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb)));
    return label;
}

} // namespace

PrinterSettingsPage::PrinterSettingsPage(PanelPalette palette, PrinterController &controller, QWidget *parent)
    : PanelPage(parent), palette_(palette), controller_(controller), draft_(controller.settings())
{
    setAutoFillBackground(true);
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette_.background());
    setPalette(colours);

    businessField_ = new QLineEdit;
    businessField_->setObjectName(u"businessNameField"_s);
    businessField_->setText(draft_.businessName());

    stack_ = new QStackedLayout(this);
    auto *spinnerBox = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    auto *spinner = new QProgressBar;
    spinner->setObjectName(u"printerSettingsSpinner"_s);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(48);
    spinnerLayout->addStretch();
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    spinnerLayout->addStretch();
    spinner_ = spinnerBox;
    scroll_ = new QScrollArea;
    scroll_->setObjectName(u"printerSettingsPage"_s);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_->addWidget(spinner_);
    stack_->addWidget(scroll_);

    connect(&controller_, &PrinterController::changed, this, &PrinterSettingsPage::controllerChanged);
    if (!controller_.loading())
        hydrate();
    rebuild();
}

PrinterSettingsPage::~PrinterSettingsPage()
{
    if (businessField_ && !businessField_->parent())
        delete businessField_;
}

void PrinterSettingsPage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette_.background());
    setPalette(colours);
    rebuild(); // the working copy and the business name field stay
}

void PrinterSettingsPage::hydrate()
{
    if (hydrated_)
        return;
    hydrated_ = true;
    draft_ = controller_.settings();
    businessField_->setText(draft_.businessName());
}

void PrinterSettingsPage::controllerChanged()
{
    if (!hydrated_ && !controller_.loading())
        hydrate();
    rebuild();
}

int PrinterSettingsPage::availableWidth() const
{
    // The page's own width: the scroll area follows it only after this resize has been handled.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(0, width() - scrollBar - 2 * pagePadding);
}

void PrinterSettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int available = availableWidth();
    const bool wideCards = available >= sideBySideCardsWidth;
    const bool wideFields = available - 2 * cardPadding >= oneRowFieldsWidth;
    if (wideCards != wideCards_ || wideFields != wideFields_) {
        wideCards_ = wideCards;
        wideFields_ = wideFields;
        rebuild();
    }
}

void PrinterSettingsPage::setDraft(const PrinterSettings &settings)
{
    draft_ = settings;
    rebuild();
}

QWidget *PrinterSettingsPage::card()
{
    auto *frame = new QFrame;
    frame->setObjectName(u"printerCard"_s);
    frame->setStyleSheet(u"QFrame#printerCard { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
        palette_.surface().name(), palette_.border().name()));
    return frame;
}

void PrinterSettingsPage::rebuild()
{
    if (controller_.loading()) {
        stack_->setCurrentWidget(spinner_);
        return;
    }
    const int scrollValue = scroll_->verticalScrollBar()->value();
    businessField_->setParent(nullptr);
    if (QWidget *old = scroll_->takeWidget())
        old->deleteLater();

    auto *content = new QWidget;
    content->setObjectName(u"printerSettingsContent"_s);
    content->setStyleSheet(u"QWidget#printerSettingsContent { background: %1; }"_s.arg(palette_.background().name()));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    column->setSpacing(partSpacing);
    column->addWidget(buildPrinterListCard());

    auto *kinds = new QBoxLayout(wideCards_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    kinds->setSpacing(partSpacing);
    kinds->addWidget(buildKindCard(Kind::table), 1);
    kinds->addWidget(buildKindCard(Kind::online), 1);
    column->addLayout(kinds);

    column->addWidget(buildTemplateCard(availableWidth() - 2 * cardPadding));

    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    auto *save = new QPushButton(u"Ayarları Kaydet"_s);
    save->setObjectName(u"savePrinterSettingsButton"_s);
    save->setIcon(glyphPixmap(controller_.saving() ? spinnerIcon : saveIcon, Qt::white, 16));
    save->setEnabled(!controller_.saving());
    save->setMinimumHeight(42);
    save->setStyleSheet(u"QPushButton { background: #111314; color: white; border-radius: 7px; padding: 0 18px; }"
                        u"QPushButton:disabled { background: #636E72; }"_s);
    connect(save, &QPushButton::clicked, this, [this] { fireAndForget(runSave(), "printer settings save"); });
    saveRow->addWidget(save);
    column->addLayout(saveRow);
    column->addStretch();

    scroll_->setWidget(content);
    scroll_->verticalScrollBar()->setValue(scrollValue);
    stack_->setCurrentWidget(scroll_);
}

QWidget *PrinterSettingsPage::buildPrinterListCard()
{
    QWidget *frame = card();
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(glyphLabel(printIcon, palette_.text(), 20));
    header->addWidget(textLabel(u"Bilgisayara Bağlı Yazıcılar"_s, palette_.text(), 13, true), 1);
    auto *refresh = new QPushButton(u"Yenile"_s);
    refresh->setObjectName(u"refreshPrintersButton"_s);
    refresh->setIcon(glyphPixmap(controller_.refreshing() ? spinnerIcon : refreshIcon, palette_.text(), 16));
    refresh->setEnabled(!controller_.refreshing());
    connect(refresh, &QPushButton::clicked, this, [this] {
        fireAndForget(controller_.refreshPrinters(false), "printer refresh");
    });
    header->addWidget(refresh);
    layout->addLayout(header);

    layout->addWidget(textLabel(u"Windows üzerinde kurulu yazıcılar otomatik algılanır. Her fiş türü için farklı "
                                u"yazıcı seçebilirsiniz."_s,
                                palette_.mutedText(), 10));

    const QList<InstalledPrinter> &printers = controller_.printers();
    if (printers.isEmpty()) {
        auto *box = textLabel(controller_.lastError().value_or(
                                  u"Kurulu yazıcı bulunamadı. Windows Ayarlar > Yazıcılar ve tarayıcılar bölümünden "
                                  u"bir yazıcı ekleyin."_s),
                              palette_.text(), 10);
        box->setObjectName(u"printerListMessage"_s);
        box->setStyleSheet(box->styleSheet() + u"QLabel { border: 1px solid %1; border-radius: 8px; padding: 12px; "
                                               u"background: %2; }"_s.arg(palette_.border().name(), palette_.hover().name()));
        layout->addWidget(box);
        return frame;
    }

    auto *badges = new QWidget;
    auto *flow = new FlowLayout(10, 10, badges);
    for (const InstalledPrinter &printer : printers) {
        auto *badge = new QFrame;
        badge->setObjectName(u"printerBadge-"_s + printer.url);
        badge->setMinimumWidth(210);
        badge->setStyleSheet(u"QFrame { border: 1px solid %1; border-radius: 8px; background: %2; }"
                             u"QLabel { border: none; background: transparent; }"_s.arg(palette_.border().name(),
                                                                                     palette_.hover().name()));
        auto *row = new QHBoxLayout(badge);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(printer.isAvailable ? glyphLabel(printIcon, availableGreen, 18)
                                           : glyphLabel(printIcon, unavailableRed, 18, true));
        auto *name = textLabel(QString(), palette_.text(), 10);
        name->setWordWrap(false);
        name->setText(name->fontMetrics().elidedText(printer.name, Qt::ElideRight, 260));
        name->setToolTip(printer.name);
        row->addWidget(name, 1);
        if (printer.isDefault) {
            auto *tag = textLabel(u"Varsayılan"_s, Qt::white, 8, true);
            tag->setWordWrap(false);
            tag->setStyleSheet(u"QLabel { color: white; background: #0010F7; border-radius: 6px; padding: 2px 6px; }"_s);
            row->addWidget(tag);
        }
        badge->setFixedWidth(std::max(210, badge->sizeHint().width()));
        flow->addWidget(badge);
    }
    layout->addWidget(badges);
    return frame;
}

QWidget *PrinterSettingsPage::buildKindCard(Kind kind)
{
    const bool table = kind == Kind::table;
    const QString prefix = table ? u"table"_s : u"online"_s;
    QWidget *frame = card();
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->addWidget(glyphLabel(table ? tableIcon : riderIcon, palette_.text(), 22), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(textLabel(table ? u"Masa Adisyon Fişi"_s : u"Online Sipariş Fişi"_s, palette_.text(), 13, true));
    titles->addWidget(textLabel(
        table ? u"Masa, kişi, ürün seçenekleri ve ödeme toplamlarını termal fiş olarak yazdırır."_s
              : u"Trendyol, Getir, Yemeksepeti ve Migros siparişlerini platform bilgileriyle yazdırır."_s,
        palette_.mutedText(), 10));
    header->addLayout(titles, 1);
    layout->addLayout(header);

    // The printer field: the available printers; the shown one is the working copy's, else the one
    // that would be used.
    const std::optional<QString> stored = table ? draft_.tablePrinterUrl() : draft_.onlinePrinterUrl();
    const std::optional<QString> shown =
        stored ? stored : (table ? controller_.effectiveTablePrinterUrl() : controller_.effectiveOnlinePrinterUrl());
    layout->addWidget(textLabel(u"Kullanılacak Yazıcı"_s, palette_.mutedText(), 9, true));
    auto *printerField = new QComboBox;
    printerField->setObjectName(prefix + u"PrinterField"_s);
    printerField->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    printerField->setMinimumContentsLength(12);
    int current = -1;
    for (const InstalledPrinter &printer : controller_.printers()) {
        if (!printer.isAvailable)
            continue;
        const QString text = printer.isDefault ? printer.name + u" (Varsayılan)"_s : printer.name;
        printerField->addItem(printerField->fontMetrics().elidedText(text, Qt::ElideRight, 320), printer.url);
        if (shown && printer.url == *shown)
            current = printerField->count() - 1;
    }
    printerField->setCurrentIndex(current);
    connect(printerField, &QComboBox::activated, this, [this, printerField, table](int index) {
        PrinterSettingsChanges changes;
        const QString url = printerField->itemData(index).toString();
        if (table)
            changes.tablePrinterUrl = url;
        else
            changes.onlinePrinterUrl = url;
        setDraft(draft_.copyWith(changes));
    });
    layout->addWidget(printerField);

    layout->addWidget(textLabel(u"Kopya Sayısı"_s, palette_.mutedText(), 9, true));
    auto *copiesField = new QComboBox;
    copiesField->setObjectName(prefix + u"CopiesField"_s);
    for (int copies = PrinterSettings::minCopies; copies <= PrinterSettings::maxCopies; ++copies)
        copiesField->addItem(QString::number(copies) + u" kopya"_s, copies);
    copiesField->setCurrentIndex((table ? draft_.tableCopies() : draft_.onlineCopies()) - PrinterSettings::minCopies);
    connect(copiesField, &QComboBox::activated, this, [this, copiesField, table](int index) {
        PrinterSettingsChanges changes;
        const int copies = copiesField->itemData(index).toInt();
        if (table)
            changes.tableCopies = copies;
        else
            changes.onlineCopies = copies;
        setDraft(draft_.copyWith(changes));
    });
    layout->addWidget(copiesField);

    auto *test = new QPushButton(u"Test Fişi Yazdır"_s);
    test->setObjectName(prefix + u"TestPrintButton"_s);
    test->setIcon(glyphPixmap(printIcon, palette_.text(), 16));
    test->setMinimumHeight(38);
    test->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    test->setEnabled(!controller_.printing() && !controller_.printers().isEmpty());
    connect(test, &QPushButton::clicked, this, [this, kind] { fireAndForget(runTest(kind), "printer test"); });
    layout->addWidget(test);
    layout->addStretch();
    return frame;
}

QWidget *PrinterSettingsPage::buildTemplateCard(int contentWidth)
{
    QWidget *frame = card();
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(10);
    layout->addWidget(textLabel(u"Fiş Şablonu Ayarları"_s, palette_.text(), 13, true));
    layout->addWidget(textLabel(u"İki fiş şablonuna da uygulanır. Kağıt genişliğini seçin; fiş uzunluğu sipariş "
                                u"içeriğine göre otomatik ayarlanır."_s,
                                palette_.mutedText(), 10));

    auto field = [this](const QString &label, QWidget *input) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(textLabel(label, palette_.mutedText(), 9, true));
        column->addWidget(input);
        return box;
    };
    auto choice = [this](const QString &name, const QStringList &labels, int current, auto apply) {
        auto *combo = new QComboBox;
        combo->setObjectName(name);
        combo->addItems(labels);
        combo->setCurrentIndex(current);
        connect(combo, &QComboBox::activated, this, [this, apply](int index) { setDraft(apply(index)); });
        return combo;
    };

    QStringList paperLabels;
    for (ReceiptPaperWidth width : selectableReceiptPaperWidths())
        paperLabels.append(label(width));
    QStringList marginLabels;
    for (ReceiptMarginSize margin : allReceiptMarginSizes())
        marginLabels.append(label(margin));
    QStringList fontLabels;
    for (ReceiptFontSize size : allReceiptFontSizes())
        fontLabels.append(label(size));

    QWidget *paper = choice(u"paperWidthField"_s, paperLabels,
                            int(selectableReceiptPaperWidths().indexOf(draft_.paperWidth())), [this](int index) {
                                PrinterSettingsChanges changes;
                                changes.paperWidth = selectableReceiptPaperWidths().at(index);
                                return draft_.copyWith(changes);
                            });
    QWidget *margin = choice(u"marginField"_s, marginLabels, int(allReceiptMarginSizes().indexOf(draft_.margin())),
                             [this](int index) {
                                 PrinterSettingsChanges changes;
                                 changes.margin = allReceiptMarginSizes().at(index);
                                 return draft_.copyWith(changes);
                             });
    QWidget *fontSize = choice(u"fontSizeField"_s, fontLabels, int(allReceiptFontSizes().indexOf(draft_.fontSize())),
                               [this](int index) {
                                   PrinterSettingsChanges changes;
                                   changes.fontSize = allReceiptFontSizes().at(index);
                                   return draft_.copyWith(changes);
                               });

    const bool oneRow = contentWidth >= oneRowFieldsWidth;
    auto *fields = new QBoxLayout(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    fields->setSpacing(oneRow ? 9 : 12);
    const QList<QWidget *> boxes = {field(u"Fiş Başlığı / İşletme Adı"_s, businessField_), field(u"Fiş Boyutu"_s, paper),
                                    field(u"Kenar Boşluğu"_s, margin), field(u"Yazı Boyutu"_s, fontSize)};
    for (QWidget *box : boxes) {
        if (oneRow)
            box->setFixedWidth(std::max(0, (contentWidth - 28) / 4));
        fields->addWidget(box);
    }
    if (oneRow)
        fields->addStretch();
    layout->addLayout(fields);
    return frame;
}

QCoro::Task<void> PrinterSettingsPage::runTest(Kind kind)
{
    QPointer<PrinterSettingsPage> self(this);
    const bool ok = kind == Kind::table ? co_await controller_.printTableTest() : co_await controller_.printOnlineTest();
    if (!self)
        co_return;
    const QString message = ok ? u"Test fişi yazıcıya gönderildi."_s
                               : controller_.lastError().value_or(u"Test fişi yazdırılamadı."_s);
    SnackBar::showMessage(this, message, SnackBarMode::hideShown);
}

QCoro::Task<void> PrinterSettingsPage::runSave()
{
    QPointer<PrinterSettingsPage> self(this);
    PrinterSettingsChanges changes;
    changes.businessName = businessField_->text();
    const bool ok = co_await controller_.save(draft_.copyWith(changes));
    if (!self)
        co_return;
    const QString message = ok ? u"Yazıcı ayarları kaydedildi."_s
                               : controller_.lastError().value_or(u"Ayarlar kaydedilemedi."_s);
    SnackBar::showMessage(this, message, SnackBarMode::hideShown);
}

} // namespace velnora
