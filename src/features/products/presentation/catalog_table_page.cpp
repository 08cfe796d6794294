/*
 * Builds and colours the frame of a catalogue table page: two header buttons above a card holding
 * the search field, error line, table and footer. A derived page calls buildFrame once, fills and
 * connects the widgets, then calls applyPalette; later palette changes come through
 * setPanelPalette. Nothing exists before buildFrame, so both palette methods need it to have run.
 */
#include "features/products/presentation/catalog_table_page.h"

#include "core/theme/panel_style.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/search_field.h"
#include "features/products/presentation/catalog_list_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t addSymbol = 0xe145;
constexpr char32_t swapVerticalSymbol = 0xe8d5;

} // namespace

CatalogTablePage::CatalogTablePage(const PanelPalette &palette, QWidget *parent)
    : PanelPage(parent), palette_(palette)
{
}

void CatalogTablePage::buildFrame(const CatalogTableFrameOptions &options)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 0, 32, 24);
    outer->setSpacing(16);

    // Created without a parent; adding them to a layout that belongs to the page gives them one.
    orderButton_ = catalogHeaderButton(options.orderButtonName, u"Sıralama Değiştir"_s, swapVerticalSymbol, false);
    createButton_ = catalogHeaderButton(options.createButtonName, options.createText, addSymbol, true);
    // The flow layout can move a button to a second row when the page is narrow. The plain row
    // keeps both on one line, pushed right by the stretch.
    if (options.wrapHeader) {
        auto *header = new FlowLayout(12, 10);
        header->setRowAlignment(Qt::AlignRight);
        header->addWidget(orderButton_);
        header->addWidget(createButton_);
        outer->addLayout(header);
    } else {
        auto *header = new QHBoxLayout;
        header->setSpacing(12);
        header->addStretch(1);
        header->addWidget(orderButton_);
        header->addWidget(createButton_);
        outer->addLayout(header);
    }

    card_ = new QWidget;
    card_->setObjectName(options.cardName);
    // Lets the card paint the background its style sheet sets.
    card_->setAttribute(Qt::WA_StyledBackground, true);
    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(20, 20, 20, 14);
    column->setSpacing(14);
    search_ = new SearchField(u"Ara..."_s, palette_, card_);
    search_->setMaximumWidth(catalogSearchFieldWidth);
    search_->setObjectName(options.searchName);
    column->addWidget(search_);
    error_ = new CatalogErrorLine(palette_, false, card_);
    column->addWidget(error_);
    table_ = new DataTable(palette_, options.columns, card_);
    table_->setObjectName(options.tableName);
    table_->setMinimumTableWidth(options.minimumTableWidth);
    table_->setHeaderBackground([](const PanelPalette &p) { return p.hover(); });
    // Sorts by the first column until the user picks another.
    table_->setSort(0, true);
    column->addWidget(table_, 1);
    footer_ = new QLabel(card_);
    footer_->setObjectName(options.footerName);
    column->addWidget(footer_);
    outer->addWidget(card_, 1);
}

void CatalogTablePage::setPanelPalette(const PanelPalette &palette)
{
    // An equal palette returns early, which avoids restyling every widget for nothing.
    if (palette == palette_)
        return;
    palette_ = palette;
    applyPalette();
}

void CatalogTablePage::applyPalette()
{
    setCatalogHeaderButtonPalette(orderButton_, palette_);
    setCatalogHeaderButtonPalette(createButton_, palette_);
    // The style sheet is built from the card's object name, so the name must be set before this
    // runs.
    card_->setStyleSheet(panelCardStyleSheet(card_->objectName(), palette_, 12));
    search_->setPanelPalette(palette_);
    error_->setPanelPalette(palette_);
    table_->setPanelPalette(palette_);
    setLabelStyle(*footer_, panelFont(13, QFont::Normal), palette_.mutedText());
}

void CatalogTablePage::showMessage(const QString &text, std::chrono::milliseconds duration)
{
    SnackBar::showMessage(this, text, SnackBarMode::afterShown, duration);
}

} // namespace velnora
