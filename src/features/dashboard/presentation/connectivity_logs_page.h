#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velnora {

class ConnectivityDiagnosticsService;
struct ConnectivityIncident;

// The connectivity incidents of the diagnostics service, newest first: the server's list merged
// with this device's unsent ones after a refresh, this device's own otherwise.
class ConnectivityLogsPage : public PanelPage {
    Q_OBJECT
public:
    ConnectivityLogsPage(ConnectivityDiagnosticsService *service, const PanelPalette &palette,
                         QWidget *parent = nullptr);
    ~ConnectivityLogsPage() override;

    void setPanelPalette(const PanelPalette &palette) override;

    // The card's detail line: local start time with seconds, duration in seconds and the first
    // HTTP status when there is one.
    static QString detailLine(const ConnectivityIncident &incident,
                              const QDateTime &now = QDateTime::currentDateTimeUtc());
    static QString titleOf(const ConnectivityIncident &incident);

private:
    void rebuild();
    QWidget *card(const ConnectivityIncident &incident);

    QPointer<ConnectivityDiagnosticsService> service_;
    PanelPalette palette_;
    QWidget *loading_ = nullptr;
    QLabel *error_ = nullptr;
    QLabel *empty_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *list_ = nullptr;
};

} // namespace velnora
