/*
 * A small rounded badge shows up to three entries, each a coloured dot with a text: internet,
 * server and, while offline work is being sent, a sync notice. The label functions turn the
 * monitor's status into a text and a colour, and rebuild() writes them into the child labels. The
 * monitor's change signal, the setters and the constructor's last step all end in rebuild(), so
 * the labels' contents change in that one place. paintEvent() draws only the backdrop behind them.
 */
#include "features/dashboard/presentation/api_connection_status_view.h"

#include "core/network/api_connection_controller.h"
#include "core/theme/panel_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb green = 0xFF00B884;
constexpr QRgb red = 0xFFE3342F;

QPixmap dot(const QColor &color, qreal ratio)
{
    // The pixmap is sized in device pixels and then told its ratio, so the painting below stays in
    // 7 by 7 logical units. A ratio of 2 gives 14 by 14 pixels; at 1.5 the 10.5 is rounded to 11.
    QPixmap pixmap(QSize(7, 7) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 7, 7));
    return pixmap;
}

} // namespace

ApiConnectionStatusView::ApiConnectionStatusView(ApiConnectionController *monitor, const PanelPalette &palette,
                                                 QWidget *parent)
    : QWidget(parent), palette_(palette)
{
    setObjectName(u"apiConnectionStatusView"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(0);
    auto addLabel = [](QHBoxLayout *into, const QString &key, QLabel *&dotLabel, QLabel *&text) {
        dotLabel = new QLabel;
        dotLabel->setObjectName(key + u"Dot"_s);
        dotLabel->setFixedSize(7, 7);
        text = new QLabel;
        text->setObjectName(key);
        into->addWidget(dotLabel, 0, Qt::AlignVCenter);
        into->addSpacing(6);
        into->addWidget(text, 0, Qt::AlignVCenter);
    };
    addLabel(row, u"internetConnectionStatus"_s, internetDot_, internetText_);
    row->addSpacing(14);
    addLabel(row, u"apiConnectionStatus"_s, serverDot_, serverText_);
    // The sync label and its gap show and hide together.
    syncItem_ = new QWidget;
    auto *syncRow = new QHBoxLayout(syncItem_);
    syncRow->setContentsMargins(14, 0, 0, 0);
    syncRow->setSpacing(0);
    addLabel(syncRow, u"offlineSyncStatus"_s, syncDot_, syncText_);
    syncItem_->hide();
    row->addWidget(syncItem_, 0, Qt::AlignVCenter);
    // Comes last because it ends in rebuild(), which writes to the labels made above.
    setMonitor(monitor);
}

void ApiConnectionStatusView::setMonitor(ApiConnectionController *monitor)
{
    // The old monitor is let go first, so passing the same one again does not leave two
    // connections and a double rebuild. A null monitor is accepted and reads as still checking.
    if (monitor_)
        disconnect(monitor_, nullptr, this, nullptr);
    monitor_ = monitor;
    if (monitor_)
        connect(monitor_, &ApiConnectionController::changed, this, &ApiConnectionStatusView::rebuild);
    rebuild();
}

void ApiConnectionStatusView::setOfflineSyncing(bool syncing)
{
    if (offlineSyncing_ == syncing)
        return;
    offlineSyncing_ = syncing;
    rebuild();
}

void ApiConnectionStatusView::setPanelPalette(const PanelPalette &palette)
{
    palette_ = palette;
    rebuild();
}

ApiConnectionStatusView::Label ApiConnectionStatusView::internetLabel() const
{
    const Label yes{u"İnternet bağlantınız var"_s, QColor::fromRgba(green)};
    const Label no{u"İnternet bağlantınız yok"_s, QColor::fromRgba(red)};
    const ApiConnectionStatus status = monitor_ ? monitor_->status() : ApiConnectionStatus::checking;
    switch (status) {
    case ApiConnectionStatus::checking:
        // While a new check runs, the answer of the last probe stays on show; the muted text
        // appears only when there is no monitor or no probe yet.
        if (monitor_ && monitor_->lastProbe())
            return monitor_->lastProbe()->internetAvailable ? yes : no;
        return {u"İnternet kontrol ediliyor"_s, palette_.mutedText()};
    case ApiConnectionStatus::connected:
    // A server that does not answer still leaves the device online, so in this state only the
    // server label turns red.
    case ApiConnectionStatus::apiUnavailable:
        return yes;
    case ApiConnectionStatus::deviceOffline:
        return no;
    }
    return no;
}

ApiConnectionStatusView::Label ApiConnectionStatusView::serverLabel() const
{
    const ApiConnectionStatus status = monitor_ ? monitor_->status() : ApiConnectionStatus::checking;
    switch (status) {
    case ApiConnectionStatus::checking:
        return {u"Sunucu kontrol ediliyor"_s, palette_.mutedText()};
    case ApiConnectionStatus::connected:
        return {u"Sunucu bağlantısı başarılı"_s, QColor::fromRgba(green)};
    case ApiConnectionStatus::apiUnavailable:
    case ApiConnectionStatus::deviceOffline:
        break;
    }
    return {u"Sunucu bağlantısı başarısız"_s, QColor::fromRgba(red)};
}

ApiConnectionStatusView::Label ApiConnectionStatusView::offlineSyncLabel() const
{
    return {u"Çevrimdışı işlemler eşitleniyor"_s, palette_.mutedText()};
}

void ApiConnectionStatusView::rebuild()
{
    const Label internet = internetLabel();
    const Label server = serverLabel();
    const qreal ratio = devicePixelRatioF();
    const QFont font = panelFont(10.5, QFont::Medium);
    internetText_->setText(internet.text);
    setLabelStyle(*internetText_, font, internet.color);
    internetDot_->setPixmap(dot(internet.color, ratio));
    serverText_->setText(server.text);
    setLabelStyle(*serverText_, font, server.color);
    serverDot_->setPixmap(dot(server.color, ratio));
    const Label sync = offlineSyncLabel();
    syncText_->setText(sync.text);
    setLabelStyle(*syncText_, font, sync.color);
    syncDot_->setPixmap(dot(sync.color, ratio));
    // Visibility is settled before adjustSize() below, because a layout leaves hidden items out of
    // its size.
    syncItem_->setVisible(offlineSyncing_);
    // Screen readers get the texts as one string, for example "İnternet bağlantınız var, Sunucu
    // bağlantısı başarılı", with the sync text added only while it shows.
    QString name = internet.text + u", "_s + server.text;
    if (offlineSyncing_)
        name += u", "_s + sync.text;
    setAccessibleName(name);
    adjustSize();
    update();
}

void ApiConnectionStatusView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only this copy becomes 92 percent opaque, so a little of the page shows through; palette_
    // keeps its own colour.
    QColor fill = palette_.background();
    fill.setAlphaF(0.92);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(shape, fill);
}

} // namespace velnora
