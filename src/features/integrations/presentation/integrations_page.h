#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/integrations/presentation/integration_view_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velnora {

class ErrorRetryView;
class IntegrationsController;
class ModalOverlay;
class NetworkImageLoader;
class Spinner;

// The page of "Entegrasyonlar": one card per platform integration, with the editor, the
// connection test, the approval of a pending Yemeksepeti request and the delete.
class IntegrationsPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr int wideCardWidth = 760;
    static inline const QString logoPath = QStringLiteral("/velnora/cdn/uploads/platforms/");

    // `apiBase` gives the scheme, host and port the platform logos are served from.
    IntegrationsPage(const PanelPalette &palette, IntegrationsController *controller, NetworkImageLoader *images,
                     QUrl apiBase, QWidget *parent = nullptr);
    ~IntegrationsPage() override;

    // Recolours in place; the scroll position stays.
    void setPanelPalette(const PanelPalette &palette) override;
    void setController(IntegrationsController *controller);

    static QUrl logoUrl(const QUrl &apiBase, IntegrationPlatform platform);

    // The dialogs; each overlay answers true when confirmed, with its result in the shared value.
    // `item` none: a new integration.
    static ModalOverlay *openEditor(QWidget *context, const std::optional<IntegrationItem> &item,
                                    const PanelPalette &palette, std::shared_ptr<IntegrationDraft> draft);
    static ModalOverlay *openDeleteConfirmation(QWidget *context, const PanelPalette &palette);
    static ModalOverlay *openApproval(QWidget *context, const IntegrationItem &item, const PanelPalette &palette,
                                      std::shared_ptr<QString> chainCode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void applyStyle();
    bool isWideCard() const;
    QWidget *card(const IntegrationItem &item, bool wide);
    QWidget *logo(const IntegrationItem &item);
    void showMessage(const QString &text);

    QCoro::Task<void> showEditor(std::optional<IntegrationItem> item);
    QCoro::Task<void> testConnection(IntegrationItem item);
    QCoro::Task<void> approveYemeksepeti(IntegrationItem item);
    QCoro::Task<void> deleteItem(IntegrationItem item);

    PanelPalette palette_;
    QPointer<IntegrationsController> controller_;
    QPointer<NetworkImageLoader> images_;
    QUrl apiBase_;
    QPushButton *add_ = nullptr;
    Spinner *spinner_ = nullptr;
    ErrorRetryView *error_ = nullptr;
    QLabel *empty_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *list_ = nullptr;
    bool builtWide_ = true;
};

} // namespace velnora
