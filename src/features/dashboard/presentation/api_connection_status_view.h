#pragma once

#include "core/theme/panel_palette.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace velnora {

class ApiConnectionController;

// The small badge that tells whether the device has internet and whether the server answers;
// it follows every recorded probe of the connection monitor and lets the pointer through. While
// the offline changes are being sent, a third label says so.
class ApiConnectionStatusView : public QWidget {
    Q_OBJECT
public:
    struct Label {
        QString text;
        QColor color;
    };

    ApiConnectionStatusView(ApiConnectionController *monitor, const PanelPalette &palette, QWidget *parent = nullptr);

    void setPanelPalette(const PanelPalette &palette);
    void setMonitor(ApiConnectionController *monitor);
    void setOfflineSyncing(bool syncing);
    bool isOfflineSyncing() const { return offlineSyncing_; }

    Label internetLabel() const;
    Label serverLabel() const;
    Label offlineSyncLabel() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    QPointer<ApiConnectionController> monitor_;
    PanelPalette palette_;
    QLabel *internetDot_ = nullptr;
    QLabel *internetText_ = nullptr;
    QLabel *serverDot_ = nullptr;
    QLabel *serverText_ = nullptr;
    QWidget *syncItem_ = nullptr;
    QLabel *syncDot_ = nullptr;
    QLabel *syncText_ = nullptr;
    bool offlineSyncing_ = false;
};

} // namespace velnora
