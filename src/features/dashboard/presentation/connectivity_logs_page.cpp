/*
 * The page lists connectivity incidents as cards and reads everything it shows from the
 * diagnostics service. The constructor builds a spinner, an error line, an empty notice and a
 * scroll area once, and rebuild() then decides which of them are visible and makes the cards anew.
 * It runs on each change signal of the service and on a new palette. The error line can stand
 * above the list or the empty notice, while the spinner stands alone.
 */
#include "features/dashboard/presentation/connectivity_logs_page.h"

#include "core/async/fire_and_forget.h"
#include "core/diagnostics/connectivity_diagnostics_service.h"
#include "core/theme/icon_font.h"
#include "core/widgets/scroll_position.h"
#include "core/widgets/spinner.h"
#include "core/theme/panel_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb red = 0xFFE3342F;
constexpr QRgb green = 0xFF00B884;
constexpr QRgb orange = 0xFFF79009;
constexpr int listIndent = 32;

} // namespace

ConnectivityLogsPage::ConnectivityLogsPage(ConnectivityDiagnosticsService *service, const PanelPalette &palette,
                                           QWidget *parent)
    : PanelPage(parent), service_(service), palette_(palette)
{
    setObjectName(u"connectivityLogsPage"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(12);

    loading_ = new QWidget;
    loading_->setObjectName(u"connectivityLogsLoading"_s);
    auto *loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addWidget(new Spinner(36, 3.5, QColor(0xFF0010F7u)), 0, Qt::AlignCenter);
    column->addWidget(loading_, 1);

    error_ = new QLabel;
    error_->setObjectName(u"connectivityLogsError"_s);
    error_->setWordWrap(true);
    error_->setContentsMargins(listIndent, 0, listIndent, 0);
    column->addWidget(error_);

    empty_ = new QLabel(u"Henüz bağlantı kesintisi kaydedilmedi."_s);
    empty_->setObjectName(u"connectivityLogsEmpty"_s);
    empty_->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_, 1);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(u"connectivityLogsList"_s);
    scroll_->setAccessibleName(u"Bağlantı logları"_s); // a Tab stop: the arrows scroll it
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // With the bar shown at all times the viewport keeps its width, so cards do not rewrap their
    // error texts when the list grows past the visible height.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setObjectName(u"connectivityLogsListBody"_s);
    list_ = new QVBoxLayout(body);
    list_->setContentsMargins(listIndent, 0, listIndent - 8, 0);
    list_->setSpacing(10);
    scroll_->setWidget(body);
    column->addWidget(scroll_, 1);

    if (service_) {
        // Connected before refresh() starts, so a change signalled during the call already reaches
        // rebuild(); that is also why the widgets it touches are made above. Without a service the
        // page shows the empty notice.
        connect(service_, &ConnectivityDiagnosticsService::changed, this, &ConnectivityLogsPage::rebuild);
        fireAndForget(service_->refresh(), "connectivity log refresh");
    }
    rebuild();
}

ConnectivityLogsPage::~ConnectivityLogsPage()
{
    // Cut here, while the object is still a whole page, so that no signal reaches rebuild() during
    // the rest of the teardown. The service may already be gone, in which case service_ is null.
    if (service_)
        disconnect(service_, nullptr, this, nullptr);
}

void ConnectivityLogsPage::setPanelPalette(const PanelPalette &palette)
{
    palette_ = palette;
    rebuild();
}

QString ConnectivityLogsPage::titleOf(const ConnectivityIncident &incident)
{
    // Only the exact value "device_offline" gets the device title; any other status, an empty one
    // included, reads as an API failure.
    return incident.initialStatus == u"device_offline"_s ? u"Cihaz internete bağlı değildi"_s
                                                          : u"API bağlantısı kesildi"_s;
}

QString ConnectivityLogsPage::detailLine(const ConnectivityIncident &incident, const QDateTime &now)
{
    // A start on 5 March 2024 with a duration of 42 seconds and status 503 gives "05.03.2024
    // 14:07:09 · 42 sn · HTTP 503". Cards leave now at its default, so their duration is worked
    // out when the card is built and does not tick.
    const QDateTime local = incident.startedAt.toLocalTime();
    QString line = local.toString(u"dd.MM."_s) + QString::number(local.date().year()) +
                   local.toString(u" HH:mm:ss"_s) + u" · "_s + QString::number(incident.durationSeconds(now)) +
                   u" sn"_s;
    if (incident.firstHttpStatus)
        line += u" · HTTP "_s + QString::number(*incident.firstHttpStatus);
    return line;
}

QWidget *ConnectivityLogsPage::card(const ConnectivityIncident &incident)
{
    const PanelPalette &p = palette_;
    auto *card = new QWidget;
    card->setObjectName(u"connectivityIncident-"_s + incident.incidentId);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The style sheet is made from the object name, so the name with its incident id has to be set
    // before this.
    card->setStyleSheet(panelCardStyleSheet(card->objectName(), p, 10));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    const bool open = !incident.endedAt.has_value();
    auto *icon = new QLabel;
    icon->setObjectName(u"connectivityIncidentIcon"_s);
    icon->setProperty("open", open);
    icon->setFixedSize(24, 24);
    icon->setPixmap(IconFont::materialPixmap(open ? MaterialSymbol::errorOutline : 0xe92d /* check_circle_outline */,
                                             24, QColor::fromRgba(open ? red : green)));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new QLabel(titleOf(incident));
    title->setObjectName(u"connectivityIncidentTitle"_s);
    setLabelStyle(*title, panelFont(14, QFont::DemiBold), p.text());
    texts->addWidget(title);
    auto *detail = new QLabel(detailLine(incident));
    detail->setObjectName(u"connectivityIncidentDetail"_s);
    setLabelStyle(*detail, panelFont(12, QFont::Normal), p.mutedText());
    texts->addWidget(detail);
    // A missing or empty message adds no label, so the card gets no blank line.
    if (incident.errorMessage && !incident.errorMessage->isEmpty()) {
        auto *error = new QLabel(*incident.errorMessage);
        error->setObjectName(u"connectivityIncidentError"_s);
        error->setWordWrap(true);
        // Plain text shows the message character for character; by default a label would render
        // anything that looks like markup.
        error->setTextFormat(Qt::PlainText);
        setLabelStyle(*error, panelFont(12, QFont::Normal), p.mutedText());
        texts->addWidget(error);
    }
    row->addLayout(texts, 1);
    return card;
}

void ConnectivityLogsPage::rebuild()
{
    const PanelPalette &p = palette_;
    setStyleSheet(u"#connectivityLogsList, #connectivityLogsListBody { background: transparent; }"_s +
                  panelScrollBarStyleSheet(p));
    scroll_->viewport()->setAutoFillBackground(false);
    setLabelStyle(*error_, panelFont(13, QFont::Normal), QColor::fromRgba(orange));
    setLabelStyle(*empty_, panelFont(14, QFont::Normal), p.mutedText());

    const bool loading = service_ && service_->isLoading();
    const QList<ConnectivityIncident> entries = service_ ? service_->entries() : QList<ConnectivityIncident>{};
    const std::optional<QString> error = service_ ? service_->errorMessage() : std::nullopt;

    // The spinner is for a load with nothing to show yet. When entries exist, a reload leaves the
    // cards up.
    if (loading && entries.isEmpty()) {
        loading_->show();
        error_->hide();
        empty_->hide();
        scroll_->hide();
        return;
    }
    loading_->hide();
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
    empty_->setVisible(entries.isEmpty());
    scroll_->setVisible(!entries.isEmpty());

    // The cards are made anew; the scroll position stays.
    const ScrollPositionKeeper keep(scroll_, Qt::Vertical);
    // takeAt() hands over the layout item but not its widget, so both are deleted. The trailing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ConnectivityIncident &incident : entries)
        list_->addWidget(card(incident));
    // The stretch takes the spare height, so a few cards stay at the top instead of spreading out.
    list_->addStretch();
}

} // namespace velnora
