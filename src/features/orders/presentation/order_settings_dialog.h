#pragma once

#include "core/theme/panel_palette.h"
#include "features/orders/domain/order_automation_settings.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QSlider;

namespace velnora {

class ModalOverlay;
class OrderAutomationController;

// Opens the order settings dialog over the overlay host of `context`, on a working copy of the
// controller's settings. A successful save closes it and shows "Sipariş ayarları kaydedildi." on
// the host; a click beside it, Escape or `onOpenPrinterSettings` (which closes it itself) drops
// the working copy. Completes when the dialog has closed.
QCoro::Task<void> showOrderSettingsDialog(PanelPalette palette, QWidget *context,
                                          OrderAutomationController &controller,
                                          std::function<void()> onOpenPrinterSettings);

// The dialog's card; made by showOrderSettingsDialog. It reads the controller only when it
// rebuilds (on opening, on every control change and around its own save), never on the
// controller's notifications.
class OrderSettingsCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int cardWidth = 520;
    static constexpr int volumeDivisions = 20; // steps of 0.05
    static constexpr int savedMessageDurationMs = 4000;
    static inline const QString idleStatusText =
        QStringLiteral("Sipariş dinleyicisi tüm sayfalarda arka planda aktif.");
    static inline const QString savedText = QStringLiteral("Sipariş ayarları kaydedildi.");

    OrderSettingsCard(const PanelPalette &palette, OrderAutomationController &controller,
                      std::function<void()> onOpenPrinterSettings);

    void attach(ModalOverlay *overlay);
    const OrderAutomationSettings &workingCopy() const { return working_; }

    // "%" and the volume in whole percent.
    static QString volumeText(double volume);

    QCoro::Task<void> save();
    QCoro::Task<void> test();

private:
    void rebuild();
    void change(const OrderAutomationSettingsChanges &changes);
    QWidget *switchBox(const QString &name, const QString &title, const QString &line, QAbstractButton *&toggle);

    PanelPalette palette_;
    QPointer<OrderAutomationController> controller_;
    std::function<void()> onOpenPrinterSettings_;
    QPointer<ModalOverlay> overlay_;
    OrderAutomationSettings working_;

    QLabel *status_ = nullptr;
    QLabel *volumeValue_ = nullptr;
    QSlider *volumeSlider_ = nullptr;
    QAbstractButton *alarmSwitch_ = nullptr;
    QAbstractButton *toastSwitch_ = nullptr;
    QAbstractButton *acceptSwitch_ = nullptr;
    QAbstractButton *printSwitch_ = nullptr;
    QPushButton *testButton_ = nullptr;
    QPushButton *printerButton_ = nullptr;
    QPushButton *saveButton_ = nullptr;
};

} // namespace velnora
