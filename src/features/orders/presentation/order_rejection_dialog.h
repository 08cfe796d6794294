#pragma once

#include "core/theme/panel_palette.h"
#include "features/orders/domain/order_preview.h"
#include "features/orders/domain/order_rejection.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velnora {

class ModalOverlay;
class ProgressLine;

using RejectionOptionsLoader = std::function<QCoro::Task<RejectionOptions>()>;
using RejectionAction = std::function<QCoro::Task<void>(OrderRejection)>;

// Opens the rejection dialog of `order` over the overlay host of `context`: it loads the
// order's options, takes a reason (and a product where the reason needs one) and a note, and
// runs `onReject`. True once `onReject` completed; false when the dialog was closed otherwise.
// Failures are shown inside the dialog.
QCoro::Task<bool> showOrderRejectionDialog(QWidget *context, RejectionOptionsLoader loadOptions, OrderPreview order,
                                           RejectionAction onReject, PanelPalette palette = PanelPalette(false));

// The dialog's card; made by showOrderRejectionDialog.
class OrderRejectionCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int cardWidth = 480;
    static constexpr int noteLimit = 1000;

    OrderRejectionCard(RejectionOptionsLoader loadOptions, OrderPreview order, RejectionAction onReject,
                       const PanelPalette &palette);

    void attach(ModalOverlay *overlay);
    QCoro::Task<void> load();
    QCoro::Task<void> send();

    bool isLoading() const { return loading_; }
    bool isSending() const { return sending_; }
    const std::optional<RejectionOptions> &options() const { return options_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void fitContent();
    void chooseReason(int index);
    void buildProductField();
    bool check();
    bool noteIsLongEnough() const;
    void clearCheck(QLabel *label);
    const RejectionReason *chosenReason() const;
    void close(bool answer);

    RejectionOptionsLoader loadOptions_;
    OrderPreview order_;
    RejectionAction onReject_;
    PanelPalette palette_;
    QPointer<ModalOverlay> overlay_;

    std::optional<RejectionOptions> options_;
    bool loading_ = true;
    bool sending_ = false;
    std::optional<QString> error_;
    std::optional<int> reasonIndex_;
    std::optional<QString> productId_;

    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    ProgressLine *progress_ = nullptr;
    QLabel *refusal_ = nullptr;
    QWidget *fields_ = nullptr;
    QComboBox *reasonField_ = nullptr;
    QLabel *reasonCheck_ = nullptr;
    QWidget *productBox_ = nullptr;
    QVBoxLayout *productLayout_ = nullptr;
    QComboBox *productField_ = nullptr;
    QLabel *productCheck_ = nullptr;
    QPlainTextEdit *noteField_ = nullptr;
    QLabel *noteCounter_ = nullptr;
    QLabel *noteCheck_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QPushButton *retryButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QPushButton *sendButton_ = nullptr;
};

} // namespace velnora
