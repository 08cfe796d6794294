#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/store/domain/store_platform.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velnora {

class DataTable;
class ErrorRetryView;
class ModalOverlay;
class SearchField;
class Spinner;
class StoreController;

// The page of "Mağaza Yönetimi": one row per ordering channel, with a switch that opens or
// closes the store there and a button that sets it busy for a number of minutes.
class StoreManagementPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr int narrowWidth = 700;

    StoreManagementPage(const PanelPalette &palette, StoreController *controller, QWidget *parent = nullptr);
    ~StoreManagementPage() override;

    // Recolours in place; search, sort and scroll stay.
    void setPanelPalette(const PanelPalette &palette) override;
    void setController(StoreController *controller);

    // The stores shown: the controller's, filtered by `search` (plain lower-casing) and sorted.
    static QList<StorePlatform> shownRows(const QList<StorePlatform> &stores, const QString &search, int column,
                                          bool ascending);
    // The sort value of a store in a column; the actions column sorts closed stores first, then
    // by busy minutes as numbers.
    static QVariant sortValue(const StorePlatform &store, int column);
    static QString footerText(int shown);
    static QColor platformColor(const QString &code);

    // Opens the busy dialog for a store; the overlay answers true when confirmed, with the
    // minutes in `minutes`.
    static ModalOverlay *openBusyDialog(QWidget *context, const StorePlatform &store, const PanelPalette &palette,
                                        std::shared_ptr<int> minutes);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void applyStyle();
    bool isNarrow() const;
    QWidget *actionsFor(const StorePlatform &store, bool narrow, QWidget *parent);
    QWidget *mobileCard(const StorePlatform &store);
    QCoro::Task<void> toggle(StorePlatform store, bool open);
    QCoro::Task<void> setBusy(StorePlatform store);

    PanelPalette palette_;
    QPointer<StoreController> controller_;
    QWidget *card_ = nullptr;
    SearchField *search_ = nullptr;
    Spinner *spinner_ = nullptr;
    ErrorRetryView *error_ = nullptr;
    DataTable *table_ = nullptr;
    QScrollArea *mobileList_ = nullptr;
    QVBoxLayout *mobileColumn_ = nullptr;
    QWidget *footer_ = nullptr;
    QLabel *footerLabel_ = nullptr;
    QPushButton *previous_ = nullptr;
    QPushButton *next_ = nullptr;
    bool builtNarrow_ = false;

    // What the rows and their controls were last built from: a rebuild from the same (a reload
    // that brings the same stores) leaves them as they are.
    struct BuiltRows {
        bool narrow = false;
        QList<StorePlatform> stores;
        QList<bool> updating;
        bool operator==(const BuiltRows &) const = default;
    };
    std::optional<BuiltRows> built_;
};

} // namespace velnora
