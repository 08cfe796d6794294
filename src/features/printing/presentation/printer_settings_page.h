#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/printing/domain/installed_printer.h"
#include "features/printing/domain/printer_settings.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace velnora {

class FlowLayout;
class PanelComboBox;
class PrinterController;
class Spinner;

// "Yazıcı Ayarları": the installed printers, a printer and a copy count per receipt kind with a
// test print, and the receipt template. Edits go into a working copy that only saving stores.
// The widgets are built once; notifications of the controller and palette changes update them in
// place, so typing, an open list and the working copy survive both.
class PrinterSettingsPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr int sideBySideCardsWidth = 950;
    static constexpr int oneRowFieldsWidth = 800;

    PrinterSettingsPage(PanelPalette palette, PrinterController &controller, QWidget *parent = nullptr);
    ~PrinterSettingsPage() override;

    // Recolours the page; nothing else changes.
    void setPanelPalette(const PanelPalette &palette) override;

    // The working copy (tests read it).
    const PrinterSettings &draft() const { return draft_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class BusyButton;
    enum class Kind { table, online };
    enum class Tone { text, muted };
    struct ToneLabel {
        QLabel *label;
        Tone tone;
    };
    struct Glyph {
        QLabel *label;
        char32_t code;
        int size;
    };
    struct KindCard {
        PanelComboBox *printerField = nullptr;
        PanelComboBox *copiesField = nullptr;
        BusyButton *testButton = nullptr;
    };

    void hydrate();
    void controllerChanged();
    void sync();
    void syncPrinterList();
    void syncKindCard(Kind kind);
    void arrange();
    void applyPalette();
    void rebuildBadges();
    QWidget *buildPrinterListCard();
    QWidget *buildKindCard(Kind kind);
    QWidget *buildTemplateCard();
    QFrame *card();
    QLabel *textLabel(const QString &text, Tone tone, int pointSize, bool bold = false);
    QLabel *glyphLabel(char32_t code, int size);
    void setDraft(const PrinterSettings &settings);
    QCoro::Task<void> runTest(Kind kind);
    QCoro::Task<void> runSave();
    int availableWidth() const;

    PanelPalette palette_;
    PrinterController &controller_;
    PrinterSettings draft_;
    bool hydrated_ = false;

    QStackedLayout *stack_ = nullptr;
    QWidget *loadingBox_ = nullptr;
    Spinner *loadingSpinner_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QList<QFrame *> cards_;
    QList<ToneLabel> labels_;
    QList<Glyph> glyphs_;

    BusyButton *refreshButton_ = nullptr;
    QLabel *listMessage_ = nullptr;
    QWidget *badges_ = nullptr;
    FlowLayout *badgeFlow_ = nullptr;
    std::optional<QList<InstalledPrinter>> badgePrinters_; // what the badges show

    QBoxLayout *kindsLayout_ = nullptr;
    KindCard kindCards_[2];

    QLineEdit *businessField_ = nullptr;
    PanelComboBox *paperField_ = nullptr;
    PanelComboBox *marginField_ = nullptr;
    PanelComboBox *fontSizeField_ = nullptr;
    QBoxLayout *fieldsLayout_ = nullptr;
    QList<QWidget *> fieldBoxes_;

    BusyButton *saveButton_ = nullptr;
};

} // namespace velnora
