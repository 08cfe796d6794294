#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/printing/domain/printer_settings.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QStackedLayout;

namespace velnora {

class PrinterController;

// "Yazıcı Ayarları": the installed printers, a printer and a copy count per receipt kind with a
// test print, and the receipt template. Edits go into a working copy that only saving stores.
class PrinterSettingsPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr int sideBySideCardsWidth = 950;
    static constexpr int oneRowFieldsWidth = 800;

    PrinterSettingsPage(PanelPalette palette, PrinterController &controller, QWidget *parent = nullptr);
    ~PrinterSettingsPage() override;

    void setPanelPalette(const PanelPalette &palette) override;

    // The working copy (tests read it).
    const PrinterSettings &draft() const { return draft_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Kind { table, online };

    void hydrate();
    void controllerChanged();
    void rebuild();
    QWidget *buildPrinterListCard();
    QWidget *buildKindCard(Kind kind);
    QWidget *buildTemplateCard(int contentWidth);
    QWidget *card();
    void setDraft(const PrinterSettings &settings);
    QCoro::Task<void> runTest(Kind kind);
    QCoro::Task<void> runSave();
    int availableWidth() const;

    PanelPalette palette_;
    PrinterController &controller_;
    PrinterSettings draft_;
    bool hydrated_ = false;
    QLineEdit *businessField_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *spinner_ = nullptr;
    bool wideCards_ = false;
    bool wideFields_ = false;
};

} // namespace velnora
