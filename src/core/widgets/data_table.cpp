/*
 * Shows rows of values in a table whose last columns can be pinned at the right edge, using two
 * views over one model and one selection. New rows, a new sort or a clicked heading go through
 * applySort(), which orders a copy of the given rows, resets the model and then restores
 * selection, scroll position, cell widgets and keyboard focus. Cells are drawn by a delegate or
 * filled with widgets made for the rows in view, and widgets of rows that left it can be bound to
 * others. Column widths are worked out in layoutColumns() from measured texts and widgets, and
 * placePinnedView() then splits the columns between the views. The table filters the events of
 * both views and of the controls in cells, so that focus, hover and wheel act on them as one
 * table.
 */
#include "core/widgets/data_table.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/data_table_accessible.h"
#include "core/widgets/scroll_position.h"
#include "core/widgets/table_helpers.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace velnora {

namespace {

// The delegate, the heading, the margins of cell widgets and the width measurements share this
// padding. A column is measured as its content plus twice this value, so a different padding in
// one place would make texts elide in columns that were sized to hold them.
constexpr int cellPadding = 16;
constexpr int defaultRowHeight = 56;
constexpr int defaultHeaderHeight = 48;
// Cell widgets are made for the rows in view, and kept while their row is in view or this many
// rows beside it (a focused control scrolled a little away keeps the focus).
constexpr int widgetRowMargin = 10;
constexpr char32_t arrowUpwardSymbol = 0xe5d8;
constexpr char32_t arrowDownwardSymbol = 0xe5db;
// The arrow takes this size plus a gap of 4 pixels, 20 in all. paintSection(), measureContent()
// and leastWidth() count the same 20, so they have to change together.
constexpr int sortArrowSize = 16;
// The mark of the current row while the table has the keyboard focus.
constexpr int focusMarkWidth = 2;
// Marks the focusable widgets of the cells, which the table's keys move between.
constexpr char rowControlProperty[] = "dataTableRowControl";
// The shown row a cell widget was last placed at.
constexpr char cellRowProperty[] = "dataTableCellRow";

// Cells are both painted and measured in this font: widestText() asks for it with the column's
// weight, as the delegate does. If the two differed, the measured widths would not hold the
// painted texts.
QFont cellFont(QFont::Weight weight)
{
    return panelFont(14, weight);
}

QFont headingFont()
{
    return panelFont(13, QFont::DemiBold);
}

// The colour is translucent because the delegate lays it over the ground and the hover colour, so
// a selected row under the pointer still shows both.
QColor selectionColor(const PanelPalette &palette)
{
    QColor color = palette.accent();
    color.setAlphaF(palette.isDark() ? 0.10 : 0.07);
    return color;
}

// The widths of texts in one font. Shaping a text is the dearest part of laying a table out and of
// painting its cells, and the same texts come back with every new set of rows (a search and its
// clearing), every paint and every table made again, so each font keeps what its texts measured,
// until the fonts change.
class TextWidths {
public:
    // Instances for one font share one cache through a reference into a static map. The reference
    // would dangle if the fonts changed during the object's life, since that clears the map, so an
    // instance is made for one measuring pass or one paint and is not stored.
    explicit TextWidths(const QFont &font) : metrics_(font), known_(knownWidths(font))
    {
        // The limit is tested only when an instance is made, so a single pass over many rows may
        // go beyond it. The next instance for that font then starts with an empty cache and
        // measures again.
        if (known_.size() > maxKnown)
            known_.clear();
    }

    // As QFontMetricsF::horizontalAdvance().
    qreal exact(const QString &text)
    {
        if (const auto found = known_.constFind(text); found != known_.cend())
            return found.value();
        const qreal width = metrics_.horizontalAdvance(text);
        known_.insert(text, width);
        return width;
    }

    // As QFontMetrics::horizontalAdvance(), which rounds the same width.
    int operator()(const QString &text) { return qRound(exact(text)); }

private:
    static constexpr qsizetype maxKnown = 100000;

    // The statics have no lock, so the calls have to come from the GUI thread, where widgets paint
    // and lay themselves out.
    static QHash<QString, qreal> &knownWidths(const QFont &font)
    {
        // By font and screen resolution, in a map whose entries stay where they are as it grows;
        // the font asked for last (each cell paint asks) is found again without making its key.
        // That font is never freed: a font must not go after the application's font system.
        static std::unordered_map<QString, QHash<QString, qreal>> fonts;
        static QFont *const lastFont = new QFont;
        static qreal lastDpi = 0;
        static QHash<QString, qreal> *last = nullptr;
        // Being static, the connection is made once, at the first call. The lambda has to reset
        // the shortcut pointer together with the map, because it points at an entry that clear()
        // destroys.
        static const QMetaObject::Connection dropped =
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] {
                fonts.clear();
                last = nullptr;
            });
        Q_UNUSED(dropped)
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0.0;
        // The shortcut holds while font and resolution stay the same. The resolution is part of
        // the key because a font given in points has other pixel widths at another one.
        if (!last || dpi != lastDpi || font != *lastFont) {
            last = &fonts[font.key() + u'@' + QString::number(dpi)];
            *lastFont = font;
            lastDpi = dpi;
        }
        return *last;
    }

    QFontMetricsF metrics_;
    QHash<QString, qreal> &known_;
};

// Plain text in `rect`, wrapped up to `maxLines` lines, the last one elided.
void drawCellText(QPainter &painter, const QRect &rect, const QString &text, Qt::Alignment alignment, int maxLines)
{
    const QFontMetrics metrics(painter.font());
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    // A text that fits is drawn as it is, as elidedText() would give it back (which measures it
    // anew; a text with length variants is left to it).
    const qreal width = TextWidths(painter.font()).exact(text);
    const bool fits = width <= rect.width() && !text.contains(QChar(0x9c));
    // Rounding lets a text of 100.4 pixels in a rectangle of 100 stay on one line instead of
    // wrapping for a fraction of a pixel. It does not count as fitting, though, so it still passes
    // through elidedText().
    if (maxLines <= 1 || qRound(width) <= rect.width()) {
        painter.drawText(rect, int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine,
                         fits ? text : metrics.elidedText(text, Qt::ElideRight, rect.width()));
        return;
    }
    QStringList lines;
    QTextLayout layout(text, painter.font());
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        // The last permitted line takes the whole remaining text, not just what the layout would
        // put on it, so that eliding shows that something was cut. simplified() turns line breaks
        // in that remainder into spaces, as it is drawn as a single line.
        if (lines.size() == maxLines - 1)
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, rect.width());
        else
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const int lineHeight = metrics.lineSpacing();
    // The block of lines is centred in the height: two lines of 18 pixels in a rectangle of 55
    // start (55 - 36) / 2 = 9 pixels below its top.
    int top = rect.top() + (rect.height() - lineHeight * int(lines.size())) / 2;
    for (const QString &line : std::as_const(lines)) {
        painter.drawText(QRect(rect.left(), top, rect.width(), lineHeight),
                         int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        top += lineHeight;
    }
}

} // namespace

// Without sort values the row sorts by what its cells hold. Once it has some, a column beyond the
// end of that list gives an invalid value and does not fall back to the cell's own.
QVariant DataTableRow::sortValue(int column) const
{
    if (sortValues.isEmpty())
        return value(column);
    return column < sortValues.size() ? sortValues.at(column) : QVariant();
}

// The shown rows, in their shown order.
class DataTableModel : public QAbstractTableModel {
public:
    // The columns are held by reference, not copied, so the list has to outlive the model.
    // DataTable passes its own member and is the model's parent.
    DataTableModel(const QList<DataTableColumn> &columns, QObject *parent)
        : QAbstractTableModel(parent), columns_(columns)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns_.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // A view may still ask with an index from before the rows were replaced, so the row is
        // checked against the present list.
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        const DataTableRow &row = rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            // A cell of widgets shows no text: its value (a code) only sorts and finds the row.
            if (holdsWidgets && holdsWidgets(index.column()))
                return QString();
            return row.value(index.column()).toString();
        case Qt::AccessibleTextRole:
            return shownText ? shownText(index.row(), index.column()) : row.value(index.column()).toString();
        // The id is the same for whichever column is asked. The click signals and selectedRowId()
        // rely on that: they read it from an index of any column.
        case Qt::UserRole:
            return row.id;
        case Qt::TextAlignmentRole:
            return int(columns_.at(index.column()).alignment);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns_.size())
            return columns_.at(section).title;
        return {};
    }

    // The reset makes the views forget selection and current row and let go of their cell widgets.
    // applySort() therefore saves these beforehand and puts them back afterwards; replacing rows
    // by another path would lose them.
    void replace(QList<DataTableRow> shown)
    {
        beginResetModel();
        rows = std::move(shown);
        endResetModel();
    }

    QList<DataTableRow> rows;
    // What a cell shows, read to assistive technology in place of its value.
    std::function<QString(int row, int column)> shownText;
    // Both callbacks are optional and are tested before use. They are questions to the table,
    // asked anew each time, so a factory or painter set later takes effect without the model being
    // told.
    std::function<bool(int column)> holdsWidgets;

private:
    const QList<DataTableColumn> &columns_;
};

// A paint device that draws nothing and keeps the texts drawn on it: what a cell painter shows.
class TextRecorder : public QPaintDevice {
public:
    // The size and resolution should be those of the cell being read, because a cell painter lays
    // out and elides its text by the metrics of the device it draws on.
    TextRecorder(QSize size, int dpi) : size_(size), dpi_(dpi) {}

    QPaintEngine *paintEngine() const override { return &engine_; }
    // The texts drawn, in order; the symbols of the icon fonts (private use characters) left out.
    QString shown() const { return engine_.texts.join(u' '); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            // Pixels become millimetres in whole numbers, with 25.4 mm to the inch written as 254
            // / 10: 96 pixels at 96 dpi give 96 * 254 / 960 = 25. The resolution divides here, so
            // it must not be zero.
            return size_.width() * 254 / (10 * dpi_);
        case PdmHeightMM:
            return size_.height() * 254 / (10 * dpi_);
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi_;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming every feature keeps QPainter from emulating those an engine lacks, which could
        // turn a drawing call into other ones. The shapes and images that arrive are dropped by
        // the empty overrides below.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawRects(const QRect *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawLines(const QLine *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawEllipse(const QRect &) override {}
        void drawPoints(const QPointF *, int) override {}
        void drawPoints(const QPoint *, int) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            QString text = item.text();
            // Surrogates go along with the private use characters, so any character outside the
            // basic plane is left out, whatever it shows. An item with only spaces left adds
            // nothing, which avoids doubled spaces when the texts are joined.
            text.removeIf([](QChar c) { return c.category() == QChar::Other_PrivateUse || c.isSurrogate(); });
            if (!text.trimmed().isEmpty())
                texts << text.trimmed();
        }
        Type type() const override { return QPaintEngine::User; }

        QStringList texts;
    };

    QSize size_;
    int dpi_;
    // It is mutable because paintEngine() is const but has to hand out an engine that can be
    // changed, and that engine collects the texts.
    mutable Engine engine_;
};

// Paints the rows: background (hover, selection), the bottom rule, then the cell's text or painter.
class DataTableDelegate : public QStyledItemDelegate {
public:
    // Both views have a delegate of this class. It is a child of the table, not of the view, so it
    // is still there while the view is being destroyed.
    explicit DataTableDelegate(DataTable &table) : QStyledItemDelegate(&table), table_(table) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const PanelPalette &palette = table_.palette_;
        const int row = index.row();
        const int column = index.column();
        // Hover is read from the table and not from the option's state, which covers just the cell
        // under the pointer in one view. This way the whole row lights up, across both views.
        const bool hovered = row == table_.hoveredRow_;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        // The order of the fills matters: the opaque surface first, the hover colour over it, the
        // translucent selection on top. The bottom rule follows so that none of them covers it.
        painter->fillRect(option.rect, palette.surface());
        if (hovered)
            painter->fillRect(option.rect, palette.hover());
        if (selected)
            painter->fillRect(option.rect, selectionColor(palette));
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), palette.border());
        if (row == table_.markedRow()) {
            const QRect r = option.rect;
            const QColor mark = palette.accent();
            painter->fillRect(QRect(r.left(), r.top(), r.width(), focusMarkWidth), mark);
            // QRect::bottom() is the last pixel inside, hence the + 1: in a row from 0 to 55 the
            // lower bar starts at 55 + 1 - 2 = 54 and fills 54 and 55. It covers the rule there.
            painter->fillRect(QRect(r.left(), r.bottom() + 1 - focusMarkWidth, r.width(), focusMarkWidth), mark);
            // The sides are drawn at the first and the last column of the table, not of a view, so
            // the mark frames the row as one box even where it runs across both views.
            if (column == 0)
                painter->fillRect(QRect(r.left(), r.top(), focusMarkWidth, r.height()), mark);
            if (column == table_.columns_.size() - 1)
                painter->fillRect(QRect(r.right() + 1 - focusMarkWidth, r.top(), focusMarkWidth, r.height()), mark);
        }

        const DataTableColumn &spec = table_.columns_.at(column);
        // The last pixel is left out because the bottom rule takes it. Cell widgets leave the same
        // pixel free through their bottom margin of 1, so texts and widgets centre on the same
        // height.
        const QRect content = option.rect.adjusted(cellPadding, 0, -cellPadding, -1);
        const DataTableRow &data = table_.model_->rows.at(row);
        // A painter is looked up before a factory, and a column with a factory alone gets no text
        // here: its widget lies over the cell, and the value beneath would show through its
        // translucent ground.
        if (const auto painterIt = table_.painters_.constFind(column); painterIt != table_.painters_.cend()) {
            painter->setFont(cellFont(spec.weight));
            painter->setPen(palette.text());
            painterIt.value()(*painter, DataTableCell{data, column, content, palette, hovered, selected});
        } else if (!table_.factories_.contains(column)) {
            painter->setFont(cellFont(spec.weight));
            painter->setPen(palette.text());
            QRect room = content;
            bool shown = true;
            // A right-aligned value (an amount) whose cell is cut at an edge of the view stands at
            // that edge, whole in every row, or in none where the column's widest value does not
            // fit: never cut to digits that read as another amount, never blank in some rows only.
            if ((spec.alignment & Qt::AlignRight) && spec.maxLines <= 1 && option.widget == table_.view_) {
                // For example, a cell from 300 to 419 in a view 400 wide is visible up to 399. The
                // room then runs from 316 to 383, which is 68 pixels: if the column's widest value
                // needs 68 or less, the amounts move left into it, otherwise none is drawn. In the
                // pinned view the test does not apply.
                const QRect visible = option.rect & table_.view_->viewport()->rect();
                if (visible.width() < option.rect.width()) {
                    room.setLeft(std::max(visible.left() + cellPadding, content.left()));
                    room.setRight(std::min(visible.right() - cellPadding, content.right()));
                    shown = table_.widestText(column) <= room.width();
                }
            }
            if (shown)
                drawCellText(*painter, room, data.value(column).toString(), spec.alignment, spec.maxLines);
        }
        painter->restore();
    }

    // Sizes are not taken from the cells: row heights and column widths are set by the table, so
    // the views get nothing to size by.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {0, 0}; }

private:
    DataTable &table_;
};

// The heading row: the picked background, the titles, an arrow at the sorted column.
class DataTableHeader : public QHeaderView {
public:
    // Clicks on sections are needed for sorting. The toolkit's own sort indicator stays off, as
    // paintSection() draws the arrow, and the fixed resize mode leaves the widths to
    // layoutColumns().
    explicit DataTableHeader(DataTable &table) : QHeaderView(Qt::Horizontal), table_(table)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setSortIndicatorShown(false);
        setStretchLastSection(false);
        setSectionResizeMode(QHeaderView::Fixed);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), background());
        // This painter has to end before the base class opens its own, since a widget takes one
        // active painter at a time. For the same reason the strip beside the last column gets a
        // new one afterwards.
        painter.end();
        QHeaderView::paintEvent(event);
        // Past the last column (beside the vertical scroll bar) the toolkit draws an empty heading in
        // the application's light colours: the heading row's own ground goes there.
        const int end = length() - offset();
        if (end < viewport()->width()) {
            QPainter rest(viewport());
            const QRect area(end, 0, viewport()->width() - end, viewport()->height());
            rest.fillRect(area, background());
            rest.fillRect(QRect(area.left(), area.bottom(), area.width(), 1), table_.palette_.border());
        }
    }

    // Draws the section completely and does not call the base class, so style sheet rules for
    // header sections have no effect on it.
    void paintSection(QPainter *painter, const QRect &rect, int section) const override
    {
        if (section < 0 || section >= table_.columns_.size())
            return;
        const PanelPalette &palette = table_.palette_;
        const DataTableColumn &column = table_.columns_.at(section);
        painter->save();
        painter->fillRect(rect, background());
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), palette.border());

        const QRect content = rect.adjusted(cellPadding, 0, -cellPadding, -1);
        const bool sorted = section == table_.sortColumn_;
        const bool right = column.alignment & Qt::AlignRight;
        painter->setFont(headingFont());
        const QFontMetrics metrics(painter->font());
        // A sorted column gives up 20 pixels for the arrow and its gap, and the title is elided to
        // what remains. In a very narrow column the room ends at zero instead of going negative.
        const int room = std::max(0, content.width() - (sorted ? sortArrowSize + 4 : 0));
        const QString title = metrics.elidedText(column.title, Qt::ElideRight, room);
        const int titleWidth = std::min(room, metrics.horizontalAdvance(title));
        // The arrow stands on the inner side of the title, so right-aligned titles keep their edge.
        const int titleLeft = right ? content.right() + 1 - titleWidth : content.left();
        painter->setPen(sorted ? palette.text() : palette.mutedText());
        painter->drawText(QRect(titleLeft, content.top(), titleWidth, content.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        if (sorted) {
            // With a title 60 pixels wide and content from 16 on, the arrow of a left-aligned
            // column starts at 16 + 60 + 4 = 80. In a right-aligned one whose title starts at 144
            // it starts at 144 - 4 - 16 = 124.
            const int arrowLeft = right ? titleLeft - 4 - sortArrowSize : titleLeft + titleWidth + 4;
            const QRect arrow(arrowLeft, content.center().y() - sortArrowSize / 2 + 1, sortArrowSize, sortArrowSize);
            painter->setFont(IconFont::materialFont(sortArrowSize));
            painter->setPen(palette.text());
            painter->drawText(arrow, Qt::AlignCenter,
                              IconFont::glyph(table_.sortAscending_ ? arrowUpwardSymbol : arrowDownwardSymbol));
        }
        painter->restore();
    }

    // Returning the present height keeps the base class from deriving one from fonts and texts.
    // The height itself comes from setFixedHeight().
    QSize sectionSizeFromContents(int) const override { return {0, height()}; }

private:
    QColor background() const
    {
        // The picker is called with the current palette at each paint, so a change of palette
        // needs no new picker. Without one the heading has the same ground as the rows.
        return table_.headerBackground_ ? table_.headerBackground_(table_.palette_) : table_.palette_.surface();
    }

    DataTable &table_;
};

// The order in here counts: the model needs the columns, the pinned view takes over the first
// view's selection model, and the connections need both views with their models. Styling and
// measuring come last, and the latter also does the first split of the columns.
DataTable::DataTable(const PanelPalette &palette, QList<DataTableColumn> columns, QWidget *parent)
    : QWidget(parent), palette_(palette), columns_(std::move(columns))
{
    setObjectName(QStringLiteral("dataTable"));
    installDataTableAccessibility();
    model_ = new DataTableModel(columns_, this);
    model_->shownText = [this](int row, int column) { return shownText(row, column); };
    model_->holdsWidgets = [this](int column) { return factories_.contains(column); };
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("dataTableView"));
    view_->setHorizontalHeader(new DataTableHeader(*this));
    view_->setModel(model_);
    view_->setItemDelegate(new DataTableDelegate(*this));
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setMinimumSectionSize(1);
    view_->verticalHeader()->setDefaultSectionSize(defaultRowHeight);
    view_->horizontalHeader()->setFixedHeight(defaultHeaderHeight);
    view_->horizontalHeader()->setMinimumSectionSize(0);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setCornerButtonEnabled(false);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setMouseTracking(true);
    view_->setTabKeyNavigation(false); // one Tab stop: Tab leaves the table

    // The pinned columns: a second view over the same rows and selection, beside the first at the
    // right edge. It shows the rows' vertical scroll bar; under it stands the room of the first
    // view's horizontal one, so the rows of both line up.
    pinnedArea_ = new QWidget(this);
    pinnedArea_->setObjectName(QStringLiteral("dataTablePinnedArea"));
    auto *pinnedLayout = new QVBoxLayout(pinnedArea_);
    pinnedLayout->setContentsMargins(0, 0, 0, 0);
    pinnedLayout->setSpacing(0);
    pinnedView_ = new QTableView(pinnedArea_);
    pinnedView_->setObjectName(QStringLiteral("dataTablePinnedView"));
    pinnedView_->setHorizontalHeader(new DataTableHeader(*this));
    pinnedView_->setModel(model_);
    // This has to follow setModel(), which gives the view a selection model of its own. With the
    // shared one, selecting or moving in either view shows in both, and the table needs to ask
    // just the first.
    pinnedView_->setSelectionModel(view_->selectionModel());
    pinnedView_->setItemDelegate(new DataTableDelegate(*this));
    pinnedView_->verticalHeader()->hide();
    pinnedView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pinnedView_->verticalHeader()->setMinimumSectionSize(1);
    pinnedView_->verticalHeader()->setDefaultSectionSize(defaultRowHeight);
    pinnedView_->horizontalHeader()->setFixedHeight(defaultHeaderHeight);
    pinnedView_->horizontalHeader()->setMinimumSectionSize(0);
    pinnedView_->setShowGrid(false);
    pinnedView_->setWordWrap(false);
    pinnedView_->setCornerButtonEnabled(false);
    pinnedView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pinnedView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    pinnedView_->setSelectionMode(QAbstractItemView::SingleSelection);
    pinnedView_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    pinnedView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    pinnedView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pinnedView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pinnedView_->setFrameShape(QFrame::NoFrame);
    // The keyboard belongs to the first view alone, so the table has one place for key handling
    // and one current row. Automatic scrolling is off because the shared current row would
    // otherwise make this view scroll by itself.
    pinnedView_->setFocusPolicy(Qt::NoFocus);
    pinnedView_->setAutoScroll(false);
    pinnedView_->setMouseTracking(true);
    pinnedView_->viewport()->installEventFilter(this);
    pinnedLayout->addWidget(pinnedView_, 1);
    pinnedFoot_ = new QWidget(pinnedArea_);
    pinnedFoot_->setObjectName(QStringLiteral("dataTablePinnedFoot"));
    pinnedFoot_->setAttribute(Qt::WA_StyledBackground, true);
    pinnedLayout->addWidget(pinnedFoot_);
    pinnedArea_->hide();
    // A line on the pinned columns' left edge while columns of the scrolling part lie beyond it.
    pinnedEdge_ = new QWidget(pinnedArea_);
    pinnedEdge_->setObjectName(QStringLiteral("dataTablePinnedEdge"));
    pinnedEdge_->setAttribute(Qt::WA_StyledBackground, true);
    pinnedEdge_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    pinnedEdge_->hide();
    // Mouse, resize and show events reach the viewport, while key and focus events reach the view
    // itself, so the filter has to sit on both.
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(pinnedArea_);

    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataTable::headingClicked);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &DataTable::refreshCellWidgets);
    // The two scroll bars set each other. This does not go round in circles, because a scroll bar
    // emits valueChanged() only when its value really changes.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, pinnedView_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(pinnedView_->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(pinnedView_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // A scroll bar clamps a value to its present range. When the range grows later than the
        // first view's, an earlier value may have been cut, so it is copied again here.
        pinnedView_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
        layoutColumns(); // the scroll bar shown or gone takes or gives back its width
    });
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataTable::placePinnedView);
    // The amounts at an edge are drawn from where it stands, not moved with their cells.
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, view_->viewport(),
            qOverload<>(&QWidget::update));
    connect(view_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &DataTable::placePinnedView);
    connect(pinnedView_->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataTable::headingClicked);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataTable::updateRows);
    for (QTableView *shown : {view_, pinnedView_}) {
        connect(shown, &QTableView::clicked, this, [this](const QModelIndex &index) {
            emit rowClicked(index.data(Qt::UserRole));
        });
        connect(shown, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
            emit rowActivated(index.data(Qt::UserRole));
        });
    }
    applyStyle();
    measureContent();
}

DataTable::~DataTable()
{
    // The view's own events while it is destroyed must not reach the filter, which calls into it.
    view_->viewport()->removeEventFilter(this);
    view_->removeEventFilter(this);
    pinnedView_->viewport()->removeEventFilter(this);
    // The controls carry the filter too, and they go with the views deleted below. Their focus
    // events on the way out would otherwise call into a table that is being torn down.
    for (const QPointer<QWidget> &cell : std::as_const(cellWidgets_)) {
        if (cell) {
            for (QWidget *control : cell->findChildren<QWidget *>())
                control->removeEventFilter(this);
        }
    }
    // The delegates and the headers read this object while the views go.
    delete view_;
    delete pinnedArea_;
}

int DataTable::columnIndex(const QString &key) const
{
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_.at(i).key == key)
            return i;
    }
    return -1;
}

// The rows are kept in the order given, next to the sorted ones in the model, so sorting again
// starts from that order. Measuring comes first because it empties the caches of text widths,
// which the layouts set off by applySort() read.
void DataTable::setRows(QList<DataTableRow> rows)
{
    given_ = std::move(rows);
    measureContent();
    applySort(given_);
}

int DataTable::rowCount() const
{
    return int(model_->rows.size());
}

const QList<DataTableRow> &DataTable::rows() const
{
    return model_->rows;
}

QList<QVariant> DataTable::rowIds() const
{
    QList<QVariant> ids;
    ids.reserve(model_->rows.size());
    for (const DataTableRow &row : model_->rows)
        ids << row.id;
    return ids;
}

// A column beyond the last turns sorting off, as -1 does, and the rows show in the order given.
// Unlike a click on a heading, this neither scrolls to the top nor emits sortChanged(), and it
// does not ask whether the column is sortable.
void DataTable::setSort(int column, bool ascending)
{
    sortColumn_ = column < columns_.size() ? column : -1;
    sortAscending_ = ascending;
    applySort(given_);
}

void DataTable::setColumnComparison(int column, DataTableComparison compare)
{
    // An empty comparison takes the column's own away, after which compareTableValues() applies
    // again. The rows are sorted again only if the table is sorted by that column now.
    if (compare)
        comparisons_.insert(column, std::move(compare));
    else
        comparisons_.remove(column);
    if (column == sortColumn_)
        applySort(given_);
}

void DataTable::headingClicked(int column)
{
    if (column < 0 || column >= columns_.size() || !columns_.at(column).sortable)
        return;
    // A click on the sorted column turns its direction round, and one on another column starts
    // ascending. The direction has to be worked out before the sorted column is overwritten, since
    // it depends on the old one.
    sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
    sortColumn_ = column;
    applySort(given_);
    // A new order is read from its top.
    view_->verticalScrollBar()->setValue(0);
    emit sortChanged(sortColumn_, sortAscending_);
}

// The list comes by value: it is reordered here while given_ keeps its order. Everything that
// hangs on the old rows is saved before the reset and put back after it, each step using what the
// one before restored.
void DataTable::applySort(QList<DataTableRow> rows)
{
    if (sortColumn_ >= 0) {
        const DataTableComparison compare = comparisons_.value(sortColumn_, compareTableValues);
        const bool ascending = sortAscending_;
        // The sort values taken out once, and their order found before the rows move.
        QList<QVariant> keys;
        keys.reserve(rows.size());
        for (const DataTableRow &row : std::as_const(rows))
            keys << row.sortValue(sortColumn_);
        // Indices are sorted instead of rows, so a swap moves a number and not a row with its
        // values. For keys 30, 10, 20 the ascending order becomes 1, 2, 0, and the rows are then
        // collected in that order.
        std::vector<qsizetype> order(size_t(rows.size()));
        std::iota(order.begin(), order.end(), 0);
        // Amounts, the common case, compare as compareTableValues() compares two doubles.
        std::vector<double> amounts;
        if (!comparisons_.contains(sortColumn_)) {
            amounts.reserve(size_t(keys.size()));
            for (const QVariant &key : std::as_const(keys)) {
                if (key.typeId() != QMetaType::Double)
                    break;
                amounts.push_back(key.toDouble());
            }
        }
        // The shortcut needs every key to be a double: the loop above stops at the first that is
        // not, which leaves the list shorter than the keys. It also stays shorter for a column
        // with its own comparison, except with no rows, where either sort does nothing.
        if (amounts.size() == size_t(keys.size())) {
            std::stable_sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
                const double difference = amounts[size_t(left)] - amounts[size_t(right)];
                // Descending tests for greater instead of reversing the result, so equal rows keep
                // the order given both ways: 5, 3, 5 sorted descending gives rows 0, 2, 1, not 2,
                // 0, 1.
                return ascending ? difference < 0 : difference > 0;
            });
        } else {
            std::stable_sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
                const int sign = compare(keys.at(left), keys.at(right));
                return ascending ? sign < 0 : sign > 0;
            });
        }
        QList<DataTableRow> sorted;
        sorted.reserve(rows.size());
        // The non-const access detaches this list from given_, with which it shares its data, so
        // moving the rows out does not empty the table's own.
        for (const qsizetype at : order)
            sorted << std::move(rows[at]);
        rows = std::move(sorted);
    }
    const QVariant selected = selectedRowId();
    // Both are read while the old rows and widgets still exist: the place of a focused control is
    // found by looking through the cell widgets, which are taken out of the views just below.
    const KeptFocus focus = keepFocus();
    {
        const ScrollPositionKeeper keep(view_);
        // Kept for the rows then in view, where their column has a binder.
        for (auto it = cellWidgets_.cbegin(); it != cellWidgets_.cend(); ++it)
            spareCellWidget(it.key().first, it.key().second, it.value());
        cellWidgets_.clear();
        hoveredRow_ = -1;
        model_->replace(std::move(rows));
        // A reset leaves the layout for later. It is done now because selecting a row scrolls to
        // it, which needs the new positions of the rows.
        view_->doItemsLayout();
        if (selected.isValid())
            selectRow(selected); // before the scroll position: selecting scrolls to the row
        if (focus.inTable) {
            // The current row again: the same id, else the row now at its place.
            int row = -1;
            for (int i = 0; i < model_->rows.size() && row < 0; ++i) {
                if (focus.rowId.isValid() && model_->rows.at(i).id == focus.rowId)
                    row = i;
            }
            if (row < 0 && !model_->rows.isEmpty() && focus.row >= 0)
                row = std::min(focus.row, int(model_->rows.size()) - 1);
            if (row >= 0)
                view_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
        }
    }
    view_->horizontalHeader()->viewport()->update();
    // Runs after the block has ended, and with it the keeper of the scroll position, because the
    // rows in view decide which widgets are made. Spares that found no new row are deleted next,
    // and the focus comes last, when its control may exist again.
    refreshCellWidgets();
    dropSpareCellWidgets();
    restoreFocus(focus);
}

// Notes where the focus is in terms that survive a reset: the row's id and place, and the
// control's name and place in its row. A pointer would not do, as the control itself may be
// deleted.
DataTable::KeptFocus DataTable::keepFocus()
{
    KeptFocus kept;
    // The window's focus widget is asked for, not the application's, which is null while another
    // window is active. So the focus is also kept when rows arrive in the background.
    QWidget *focus = window()->focusWidget();
    if (!focus || !isAncestorOf(focus))
        return kept;
    kept.inTable = true;
    const QModelIndex current = view_->currentIndex();
    kept.row = current.isValid() ? current.row() : -1;
    if (const int row = rowOfControl(focus); row >= 0) {
        kept.row = row;
        kept.control = int(rowControls(row).indexOf(focus));
        kept.controlName = focus->objectName();
    }
    if (kept.row >= 0 && kept.row < model_->rows.size())
        kept.rowId = model_->rows.at(kept.row).id;
    return kept;
}

// Does nothing if the focus was outside the table, so new rows do not pull it away from elsewhere.
// A control gets it back only if the current row is still the one with the same id; otherwise the
// rows take it.
void DataTable::restoreFocus(const KeptFocus &kept)
{
    if (!kept.inTable)
        return;
    const QModelIndex current = view_->currentIndex();
    if (kept.control >= 0 && current.isValid() && model_->rows.at(current.row()).id == kept.rowId) {
        // The control built in its place: the one of the same name, else the one at its place.
        QWidget *target = nullptr;
        // Disabled controls are included in the search by name, so that one whose work still runs
        // is recognised. The search by place below uses the enabled ones, as the place was counted
        // among those.
        for (QWidget *control : controlsOf(current.row(), true)) {
            if (!kept.controlName.isEmpty() && control->objectName() == kept.controlName)
                target = control;
        }
        const QList<QWidget *> controls = rowControls(current.row());
        if (!target && kept.control < controls.size())
            target = controls.at(kept.control);
        if (target && target->isEnabled()) {
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (target) {
            // Disabled while its work runs: whoever disabled it (BusyControl) gives the focus
            // back once it is enabled; without that, the rows take it.
            QTimer::singleShot(0, this, [this] {
                if (!window()->focusWidget())
                    view_->setFocus(Qt::OtherFocusReason);
            });
            return;
        }
    }
    if (!view_->hasFocus())
        view_->setFocus(Qt::OtherFocusReason);
    updateRows();
}

void DataTable::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    applyStyle();
    // Cell widgets take their colours when made.
    const KeptFocus focus = keepFocus();
    // The widgets are deleted and not kept as spares, because a binder is handed just the content
    // and the row, not the palette. The focus is noted before, as its control goes with them.
    clearCellWidgets();
    refreshCellWidgets();
    restoreFocus(focus);
    view_->viewport()->update();
    view_->horizontalHeader()->viewport()->update();
    pinnedView_->viewport()->update();
    pinnedView_->horizontalHeader()->viewport()->update();
}

void DataTable::setHeaderBackground(std::function<QColor(const PanelPalette &)> pick)
{
    headerBackground_ = std::move(pick);
    view_->horizontalHeader()->viewport()->update();
    pinnedView_->horizontalHeader()->viewport()->update();
}

void DataTable::setMinimumTableWidth(int width)
{
    minimumTableWidth_ = std::max(0, width);
    layoutColumns();
}

// Both views need the same height, or the pinned cells would not line up with their rows. Another
// height also changes how many rows are in view, so the widgets are brought up to date.
void DataTable::setRowHeight(int height)
{
    view_->verticalHeader()->setDefaultSectionSize(height);
    pinnedView_->verticalHeader()->setDefaultSectionSize(height);
    refreshCellWidgets();
}

void DataTable::setHeaderHeight(int height)
{
    view_->horizontalHeader()->setFixedHeight(height);
    pinnedView_->horizontalHeader()->setFixedHeight(height);
    placePinnedView();
}

void DataTable::setCellPainter(int column, DataTableCellPainter painter)
{
    painters_.insert(column, std::move(painter));
    view_->viewport()->update();
    pinnedView_->viewport()->update();
}

void DataTable::setCellWidgetFactory(int column, DataTableCellWidgetFactory factory)
{
    // This has to come before the insertion. A factory on the last column can make it pinned, and
    // clearing finds the view of a widget through viewOf(), which would then name the view that
    // does not hold it.
    clearCellWidgets();
    factories_.insert(column, std::move(factory));
    layoutColumns();
    refreshCellWidgets();
}

// Takes effect at the next reuse; the widgets already in place stay as they are. A column without
// a binder gets newly made widgets whenever its rows are replaced or come back into view.
void DataTable::setCellWidgetBinder(int column, DataTableCellWidgetBinder bind)
{
    if (bind)
        binders_.insert(column, std::move(bind));
    else
        binders_.remove(column);
}

void DataTable::setPinnedColumns(int count)
{
    // Cleared under the old count, since viewOf() has to find the view that holds each widget. A
    // negative count is kept and means the automatic choice made in pinnedColumnCount().
    clearCellWidgets();
    pinnedColumns_ = std::min(count, int(columns_.size()));
    layoutColumns();
    refreshCellWidgets();
}

int DataTable::pinnedColumnCount() const
{
    if (pinnedColumns_ >= 0)
        return pinnedColumns_;
    // Without an explicit count, the last column is pinned if it holds widgets. The answer can
    // therefore change when a factory is set, which is why setting one lays the columns out again.
    return !columns_.isEmpty() && factories_.contains(int(columns_.size()) - 1) ? 1 : 0;
}

// With six columns and two pinned, these are columns 4 and 5. With none pinned, no valid column
// reaches the limit.
bool DataTable::isPinned(int column) const
{
    return column >= columns_.size() - pinnedColumnCount();
}

QTableView *DataTable::viewOf(int column) const
{
    return isPinned(column) ? pinnedView_ : view_;
}

// The point is in the coordinates of the first view's viewport. The pinned view is asked first:
// its top left corner is mapped into those coordinates, and the point is taken relative to it.
QModelIndex DataTable::indexAt(const QPoint &point) const
{
    if (pinnedView_->isVisible()) {
        const QPoint offset = view_->viewport()->mapFrom(this, pinnedView_->viewport()->mapTo(this, QPoint()));
        const QRect pinned(offset, pinnedView_->viewport()->size());
        if (pinned.contains(point))
            return pinnedView_->indexAt(point - offset);
    }
    return view_->indexAt(point);
}

QRect DataTable::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || !isPinned(index.column()) || !pinnedView_->isVisible())
        return view_->visualRect(index);
    const QRect rect = pinnedView_->visualRect(index);
    // An invalid rectangle, as for a hidden row or column, is returned untouched; it stands for no
    // cell and has no position to move.
    if (!rect.isValid())
        return rect;
    return rect.translated(view_->viewport()->mapFrom(this, pinnedView_->viewport()->mapTo(this, QPoint())));
}

// Worked out from the policy and the range, not from whether the bar is visible, because the
// layout needs the width before the bar has been shown or hidden.
int DataTable::rowsBarWidth() const
{
    const QScrollBar *rows = pinnedView_->verticalScrollBar();
    const Qt::ScrollBarPolicy policy = pinnedView_->verticalScrollBarPolicy();
    const bool shown = policy == Qt::ScrollBarAlwaysOn
                       || (policy == Qt::ScrollBarAsNeeded && rows->maximum() > rows->minimum());
    return shown ? rows->sizeHint().width() : 0;
}

// Brings the pinned view in line with the current widths, scroll positions and number of pinned
// columns. It runs often, also from within layout passes, so it compares before it hides, resizes
// or shows where that would set off another pass.
void DataTable::placePinnedView()
{
    const int count = pinnedColumnCount();
    const int first = int(columns_.size()) - std::max(0, count);
    for (int column = 0; column < columns_.size(); ++column) {
        // Each column in one view only: the scrolling part ends where the pinned columns begin.
        if (view_->isColumnHidden(column) != (column >= first))
            view_->setColumnHidden(column, column >= first);
        if (pinnedView_->isColumnHidden(column) != (column < first))
            pinnedView_->setColumnHidden(column, column < first);
    }
    if (count <= 0) {
        if (!pinnedArea_->isHidden()) {
            pinnedArea_->hide();
            // The rows' scroll bar goes back to the first view.
            view_->setVerticalScrollBarPolicy(pinnedView_->verticalScrollBarPolicy());
        }
        return;
    }
    if (pinnedArea_->isHidden()) {
        pinnedView_->setVerticalScrollBarPolicy(view_->verticalScrollBarPolicy());
        view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pinnedArea_->show();
    }
    int width = 0;
    for (int column = first; column < columns_.size(); ++column)
        width += columnWidths_.value(column);
    // The area is made wider by the scroll bar it holds, so the bar does not cover the last
    // column, but no wider than the table.
    width = std::min(width + rowsBarWidth(), std::max(0, this->width()));
    // The comparison also ends a recursion: activating the layout can resize the first view's
    // viewport, whose resize event leads through layoutColumns() back to here, this time with the
    // width already set.
    if (pinnedArea_->minimumWidth() != width || pinnedArea_->maximumWidth() != width) {
        pinnedArea_->setFixedWidth(width);
        // At once: nothing moves under the pointer after the table has been shown. And again once
        // the events are next handled: a change made while the layout is placing the views (the
        // rows' view it resized made cell widgets that widened a pinned column) would otherwise be
        // overwritten by the rest of that pass, leaving the rows' view under the pinned columns.
        layout()->activate();
        layout()->invalidate();
    }
    const QScrollBar *sideways = view_->horizontalScrollBar();
    const int foot = sideways->isHidden() && view_->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOn
                         ? 0
                         : sideways->sizeHint().height();
    if (pinnedFoot_->height() != foot || pinnedFoot_->minimumHeight() != foot)
        pinnedFoot_->setFixedHeight(foot);
    pinnedView_->horizontalScrollBar()->setValue(0);
    pinnedView_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
    pinnedEdge_->setGeometry(0, 0, 1, pinnedView_->height());
    // At the far right end of the scrolling part nothing lies behind the pinned columns any more,
    // and the line goes.
    pinnedEdge_->setVisible(sideways->value() < sideways->maximum());
    pinnedEdge_->raise();
}

void DataTable::updateRows()
{
    view_->viewport()->update();
    pinnedView_->viewport()->update();
}

int DataTable::markedRow() const
{
    // The application's focus widget is null while its windows are inactive, so the mark
    // disappears then. The focus may be on a control in a cell; the mark still goes to the current
    // row, which follows the control.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return -1;
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void DataTable::scrollIntoView(QWidget *control)
{
    if (!view_->viewport()->isAncestorOf(control))
        return; // a pinned one is always in view
    const QRect shown(control->mapTo(view_->viewport(), QPoint()), control->size());
    const int right = view_->viewport()->width();
    QScrollBar *sideways = view_->horizontalScrollBar();
    int by = 0;
    // Positive scrolls right. In a view 400 wide a control from 350 to 429 ends 430 - 384 = 46
    // pixels beyond the padding, so the view scrolls by 46. The minimum limits this for a control
    // wider than the view, whose left edge then stays in view. A left edge at 4 gives 4 - 16 =
    // -12.
    if (shown.left() < cellPadding)
        by = shown.left() - cellPadding;
    else if (shown.right() + 1 > right - cellPadding)
        by = std::min(shown.right() + 1 - (right - cellPadding), shown.left() - cellPadding);
    if (by != 0)
        sideways->setValue(sideways->value() + by);
}

int DataTable::rowOfControl(const QWidget *widget) const
{
    for (auto it = cellWidgets_.cbegin(); it != cellWidgets_.cend(); ++it) {
        // A cell widget may have been deleted elsewhere, which leaves a null pointer in the map
        // until the next refresh, so it is tested before use. The search accepts the cell itself
        // as well as anything inside it.
        if (it.value() && (it.value() == widget || it.value()->isAncestorOf(widget)))
            return it.key().first;
    }
    return -1;
}

QList<QWidget *> DataTable::rowControls(int row) const
{
    return controlsOf(row, false);
}

QList<QWidget *> DataTable::controlsOf(int row, bool withDisabled) const
{
    QList<QWidget *> controls;
    if (row < 0 || row >= model_->rows.size())
        return controls;
    for (int column = 0; column < columns_.size(); ++column) {
        if (!factories_.contains(column))
            continue;
        // Makes the widgets of the row if there are none yet, although the method is const. This
        // lets the keys reach the controls of a current row that has been scrolled out of view.
        QWidget *cell = const_cast<DataTable *>(this)->ensureCellWidget(row, column);
        if (!cell)
            continue;
        QList<QWidget *> inCell;
        for (QWidget *widget : cell->findChildren<QWidget *>()) {
            if (widget->property(rowControlProperty).toBool() && (withDisabled || widget->isEnabled())
                && !widget->isHidden())
                inCell << widget;
        }
        // Left to right as laid out; in the order made before the first layout.
        std::stable_sort(inCell.begin(), inCell.end(), [cell](QWidget *a, QWidget *b) {
            return a->mapTo(cell, QPoint()).x() < b->mapTo(cell, QPoint()).x();
        });
        controls << inCell;
    }
    return controls;
}

// Returns true for a key that is dealt with here, which the filter then keeps from the control;
// with false the control gets it as usual. Left and Right also count as dealt with at the ends of
// a row, so they do not reach the control there.
bool DataTable::rowControlKey(QWidget *control, QKeyEvent *event)
{
    const int row = rowOfControl(control);
    if (row < 0)
        return false;
    const QList<QWidget *> controls = rowControls(row);
    const int at = int(controls.indexOf(control));
    const bool back = event->key() == Qt::Key_Backtab
                      || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
    switch (event->key()) {
    case Qt::Key_Right:
        if (at >= 0 && at + 1 < controls.size())
            controls.at(at + 1)->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Left:
        if (at > 0)
            controls.at(at - 1)->setFocus(Qt::BacktabFocusReason);
        else
            view_->setFocus(Qt::BacktabFocusReason);
        return true;
    case Qt::Key_Escape:
        view_->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Clamped to the rows there are, so Up on the first row stays on it but still moves the
        // focus from the control to the rows. The row is selected as well as made current, as the
        // arrow keys do on the rows.
        const int next = std::clamp(row + (event->key() == Qt::Key_Up ? -1 : 1), 0, int(model_->rows.size()) - 1);
        view_->setFocus(Qt::OtherFocusReason);
        view_->selectionModel()->setCurrentIndex(model_->index(next, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            button->click();
            return true;
        }
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Out of the table, as from its rows.
        view_->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        focusNextPrevChild(!back);
        return true;
    default:
        return false;
    }
}

bool DataTable::forwardToView(QEvent *event)
{
    // The wheel scrolls the rows and the scrolling part over the pinned columns too.
    if (event->type() != QEvent::Wheel)
        return false;
    QWidget *target = view_->viewport();
    auto *wheel = static_cast<QWheelEvent *>(event);
    // The mapping works in whole pixels, so the fraction is added back: at 10.6 the rounded 11 is
    // mapped and -0.4 added. Without it, small movements on a touch pad would be placed up to half
    // a pixel off.
    const QPointF at = QPointF(target->mapFrom(this, pinnedView_->viewport()->mapTo(this, wheel->position().toPoint())))
                       + (wheel->position() - QPointF(wheel->position().toPoint()));
    QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                          wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                          wheel->pointingDevice());
    QCoreApplication::sendEvent(target, &forwarded);
    return true;
}

// The measure is used in place of the widest text, for a column whose cells show something other
// than their value. It matters only where the column fits its content and has no fixed width.
void DataTable::setContentWidth(int column, DataTableContentWidth measure)
{
    contentMeasures_.insert(column, std::move(measure));
    measureContent();
}

void DataTable::measureContent()
{
    // The three caches depend on the given rows and go together. The widths of cell widgets are
    // kept elsewhere and not cleared, so such a column does not become narrower and wider again
    // with new rows.
    contentWidths_.clear();
    textWidths_.clear();
    widestTexts_.clear();
    const QFontMetrics heading(headingFont());
    for (int column = 0; column < columns_.size(); ++column) {
        const DataTableColumn &spec = columns_.at(column);
        if (!spec.fitContent || spec.width > 0)
            continue;
        // Room for the sort arrow, so sorting never elides the heading.
        int widest = heading.horizontalAdvance(spec.title) + (spec.sortable ? sortArrowSize + 4 : 0);
        if (const auto measure = contentMeasures_.constFind(column); measure != contentMeasures_.cend()) {
            for (const DataTableRow &row : std::as_const(given_))
                widest = std::max(widest, measure.value()(row));
        } else {
            widest = std::max(widest, widestText(column));
        }
        // A sortable title of 80 pixels needs 80 + 20 = 100; with a widest text of 120 the content
        // is 120, and the column gets 120 + 32 = 152 as its own width before flexible space is
        // shared out.
        contentWidths_.insert(column, widest + 2 * cellPadding);
    }
    layoutColumns();
}

// Makes the widget even if its row is out of view or the table is hidden. The next refresh may
// take it away again if the row is too far off, so the pointer should not be kept. It is null for
// an unknown id or a column without a factory.
QWidget *DataTable::cellWidget(const QVariant &rowId, int column)
{
    for (int row = 0; row < model_->rows.size(); ++row) {
        if (model_->rows.at(row).id == rowId)
            return ensureCellWidget(row, column);
    }
    return nullptr;
}

// Looks for a widget in three steps: the one in place, then a spare that can be bound to this row,
// then a new one from the factory. The row has to exist in the model.
QWidget *DataTable::ensureCellWidget(int row, int column)
{
    const auto factory = factories_.constFind(column);
    if (factory == factories_.cend())
        return nullptr;
    if (const QPointer<QWidget> existing = cellWidgets_.value({row, column}))
        return existing;
    if (QWidget *reused = reuseCellWidget(row, column))
        return reused;
    auto *cell = new QWidget;
    cell->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(cellPadding, 0, cellPadding, 1);
    const Qt::Alignment alignment = columns_.at(column).alignment & Qt::AlignHorizontal_Mask;
    // Stretches set the alignment: one before the content pushes it right, one after it left, and
    // a centred column gets both.
    if (alignment & (Qt::AlignRight | Qt::AlignHCenter))
        layout->addStretch(1);
    // If the factory gives nothing, the empty cell is still placed and remembered, so it is not
    // asked again at each refresh while the row stays near the view.
    if (QWidget *content = factory.value()(model_->rows.at(row), palette_, cell))
        layout->addWidget(content, 0, Qt::AlignVCenter);
    if (!(alignment & Qt::AlignRight))
        layout->addStretch(1);
    // Its controls are reached by the table's keys, not by Tab.
    for (QWidget *widget : cell->findChildren<QWidget *>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton *>(widget)) {
            widget->setFocusPolicy(Qt::ClickFocus);
            widget->setProperty(rowControlProperty, true);
            widget->installEventFilter(this);
        }
    }
    cell->setProperty(cellRowProperty, row);
    viewOf(column)->setIndexWidget(model_->index(row, column), cell);
    // This flag and the next only note that a layout is due. Many cells are made in one go, and
    // refreshCellWidgets() does the work once for them all.
    cellsPlaced_ = true;
    cellWidgets_.insert({row, column}, cell);
    if (const int width = cell->sizeHint().width(); width > widgetWidths_.value(column)) {
        widgetsWidened_ = true;
        widgetWidths_.insert(column, width);
    }
    return cell;
}

// Prefers the spare that showed the same row before, so a button keeps its state and place when
// the rows are replaced by fresh ones. Failing that, the first spare of the column is taken.
QWidget *DataTable::reuseCellWidget(int row, int column)
{
    const auto bind = binders_.constFind(column);
    if (bind == binders_.cend())
        return nullptr;
    const DataTableRow &shown = model_->rows.at(row);
    qsizetype at = -1;
    for (qsizetype i = 0; i < spareCells_.size(); ++i) {
        const SpareCell &spare = spareCells_.at(i);
        if (spare.column != column || !spare.cell)
            continue;
        if (spare.rowId == shown.id) {
            at = i;
            break;
        }
        if (at < 0)
            at = i;
    }
    if (at < 0)
        return nullptr;
    const SpareCell spare = spareCells_.takeAt(at);
    QWidget *cell = spare.cell;
    QWidget *content = nullptr;
    for (int i = 0; i < cell->layout()->count() && !content; ++i)
        content = cell->layout()->itemAt(i)->widget();
    // A binder can refuse by returning false. The widget is then deleted, since it has already
    // left the list of spares, and the caller makes a new one.
    if (!content || !bind.value()(content, shown)) {
        delete cell;
        return nullptr;
    }
    // A widget of another row is a new one to the user: it appears anew (a guard against a press
    // meant for what was there before sees it appear), as one that moved to another row does.
    if (spare.rowId != shown.id || cell->property(cellRowProperty).toInt() != row)
        cell->hide();
    cell->setProperty(cellRowProperty, row);
    // Placing the widget in the view also shows it again if it was hidden just above, which gives
    // it the show event of a new one.
    viewOf(column)->setIndexWidget(model_->index(row, column), cell);
    cellsPlaced_ = true;
    cellWidgets_.insert({row, column}, cell);
    return cell;
}

// Has to be called before the rows change: the index and the row's id are read from the model as
// it stands. The spare stays where it was on screen until it is reused or dropped, so
// dropSpareCellWidgets() has to follow within the same pass.
void DataTable::spareCellWidget(int row, int column, QWidget *cell)
{
    if (!cell)
        return;
    // The view lets go of it and asks for it to be deleted later; kept, it is not.
    viewOf(column)->setIndexWidget(model_->index(row, column), nullptr);
    if (binders_.contains(column) && row < model_->rows.size()) {
        QCoreApplication::removePostedEvents(cell, QEvent::DeferredDelete);
        spareCells_.append({cell, model_->rows.at(row).id, column});
    } else {
        delete cell;
    }
}

void DataTable::dropSpareCellWidgets()
{
    for (const SpareCell &spare : std::as_const(spareCells_))
        delete spare.cell.data();
    spareCells_.clear();
}

// This is the selected row, not the current one; the two can differ, for instance when the focus
// enters a control of another row. Without a selection the value is invalid.
QVariant DataTable::selectedRowId() const
{
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    return selected.isEmpty() ? QVariant() : selected.first().data(Qt::UserRole);
}

// Selects the first row with this id; an id that is not shown clears the selection. The row is
// also made current, so the arrow keys go on from it.
void DataTable::selectRow(const QVariant &rowId)
{
    for (int row = 0; row < model_->rows.size(); ++row) {
        if (model_->rows.at(row).id == rowId) {
            view_->selectionModel()->select(model_->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
            return;
        }
    }
    view_->selectionModel()->clearSelection();
}

void DataTable::setTableName(const QString &name)
{
    view_->setAccessibleName(name);
}

QString DataTable::shownText(int row, int column) const
{
    const DataTableRow &data = model_->rows.at(row);
    // A cell of widgets shows no text of its own: the widgets are read themselves.
    if (factories_.contains(column))
        return QString();
    const auto painter = painters_.constFind(column);
    if (painter == painters_.cend())
        return data.value(column).toString();
    const QTableView *view = viewOf(column);
    const QRect cell(0, 0, view->columnWidth(column), view->rowHeight(row));
    // The painter runs once against a device that only records, with the real size of the cell and
    // neither hovered nor selected. A text it elides for the column's width is therefore recorded
    // as elided.
    TextRecorder recorder(cell.size(), view->logicalDpiY());
    QPainter on(&recorder);
    on.setFont(cellFont(columns_.at(column).weight));
    painter.value()(on, DataTableCell{data, column, cell.adjusted(cellPadding, 0, -cellPadding, -1), palette_, false,
                                      false});
    on.end();
    return recorder.shown();
}

QHeaderView *DataTable::header() const
{
    return view_->horizontalHeader();
}

QHeaderView *DataTable::headerOf(int column) const
{
    return pinnedView_->isVisible() && isPinned(column) ? pinnedView_->horizontalHeader() : view_->horizontalHeader();
}

// Handles four kinds of source: the first view for keys and focus, the controls in cells, and the
// two viewports. Most branches let the event go on to its target; returning true is kept for keys
// dealt with here and for the forwarded wheel.
bool DataTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = view_->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            emit rowActivated(current.data(Qt::UserRole));
            return true;
        }
        // Home and End go to the first and the last row (the view's own go to a row's ends).
        if ((key == Qt::Key_Home || key == Qt::Key_End) && !model_->rows.isEmpty()) {
            const int row = key == Qt::Key_Home ? 0 : int(model_->rows.size()) - 1;
            view_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return true;
        }
        if (key == Qt::Key_Right && current.isValid()) {
            // Right enters the controls of the current row. If it has none, the key goes on to the
            // view and does what it does there.
            const QList<QWidget *> controls = rowControls(current.row());
            if (!controls.isEmpty()) {
                controls.first()->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    if (watched == view_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateRows();
    const bool controlEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::FocusIn
                              || event->type() == QEvent::FocusOut;
    // The type is tested before the property, so the many other events of the views and controls
    // do not each cost a lookup by name.
    if (controlEvent && watched->property(rowControlProperty).toBool()) {
        switch (event->type()) {
        case QEvent::KeyPress:
            return rowControlKey(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
        case QEvent::FocusIn: {
            // The control's row becomes the current one, without scrolling to its first cell.
            if (const int row = rowOfControl(static_cast<QWidget *>(watched));
                row >= 0 && view_->currentIndex().row() != row) {
                const bool autoScroll = view_->hasAutoScroll();
                view_->setAutoScroll(false);
                view_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
                view_->setAutoScroll(autoScroll);
            }
            // Brought into view when the keys focus it; a press never moves it from under the pointer.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
                scrollIntoView(static_cast<QWidget *>(watched));
            updateRows();
            break;
        }
        case QEvent::FocusOut:
            updateRows();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == pinnedView_->viewport()) {
        if (forwardToView(event))
            return true;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A click on the pinned columns puts the focus on the rows, as one on the others does.
            if (view_->focusPolicy() & Qt::ClickFocus)
                view_->setFocus(Qt::MouseFocusReason);
            break;
        case QEvent::MouseMove:
            hoverRow(pinnedView_->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y()));
            break;
        case QEvent::Leave:
            // The pointer may have moved into a cell widget or over to the other view, so its real
            // position is compared with both viewports before the row stops being hovered.
            if (!pinnedView_->viewport()->rect().contains(pinnedView_->viewport()->mapFromGlobal(QCursor::pos()))
                && !view_->viewport()->rect().contains(view_->viewport()->mapFromGlobal(QCursor::pos())))
                hoverRow(-1);
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == view_->viewport()) {
        switch (event->type()) {
        case QEvent::Resize:
            // Widths come first: they decide how the views share the space, and the rows in view
            // are counted after that.
            layoutColumns();
            refreshCellWidgets();
            break;
        case QEvent::Show:
            refreshCellWidgets(); // none are made while the table is hidden
            break;
        case QEvent::MouseMove:
            hoverRow(view_->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y()));
            break;
        case QEvent::Leave:
            // Entering a cell widget leaves the viewport but not the row.
            if (!view_->viewport()->rect().contains(view_->viewport()->mapFromGlobal(QCursor::pos()))
                && !(pinnedView_->isVisible()
                     && pinnedView_->viewport()->rect().contains(pinnedView_->viewport()->mapFromGlobal(QCursor::pos()))))
                hoverRow(-1);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A row of -1 means none, which is also what rowAt() gives below the last row. Only the strips of
// the old and the new row are repainted, in both views, as this runs with each movement of the
// mouse.
void DataTable::hoverRow(int row)
{
    if (row == hoveredRow_)
        return;
    const int previous = hoveredRow_;
    hoveredRow_ = row;
    const int width = view_->viewport()->width();
    for (int changed : {previous, row}) {
        if (changed >= 0) {
            view_->viewport()->update(QRect(0, view_->rowViewportPosition(changed), width, view_->rowHeight(changed)));
            pinnedView_->viewport()->update(QRect(0, pinnedView_->rowViewportPosition(changed),
                                                  pinnedView_->viewport()->width(), pinnedView_->rowHeight(changed)));
        }
    }
}

// Works in three steps: each column gets its fixed or content width plus a share of the free
// space; if the sum exceeds the view, columns give up what they do not need; then the widths go to
// both views.
void DataTable::layoutColumns()
{
    if (columns_.isEmpty())
        return;
    // The pinned columns stand beside the scrolling part: both share the table's width.
    const bool pinned = pinnedColumnCount() > 0;
    const int available = pinned ? std::max(0, width() - rowsBarWidth()) : view_->viewport()->width();
    const int total = std::max(minimumTableWidth_, available);
    int fixed = 0;
    int shares = 0;
    for (int i = 0; i < columns_.size(); ++i) {
        const DataTableColumn &column = columns_.at(i);
        if (column.width > 0)
            fixed += column.width;
        else
            shares += std::max(1, column.flex);
        // Adds nothing for a column of fixed width, as measureContent() skips those and the lookup
        // gives 0. A column that fits its content takes that width first and its flexible share on
        // top.
        fixed += contentWidths_.value(i);
    }
    const int rest = std::max(0, total - fixed);
    QList<int> widths;
    if (shares > 0) {
        int given = 0;
        int lastFlex = -1;
        for (int i = 0; i < columns_.size(); ++i) {
            const DataTableColumn &column = columns_.at(i);
            if (column.width > 0) {
                widths << column.width;
            } else {
                // With 100 pixels left and three columns of flex 1, each gets 33, which leaves 1
                // for the last flexible one. The sum then meets the total exactly, without a gap
                // at the edge.
                const int width = rest * std::max(1, column.flex) / shares;
                widths << contentWidths_.value(i) + width;
                given += width;
                lastFlex = i;
            }
        }
        widths[lastFlex] += rest - given; // the rounding's remainder
    } else {
        // Only fixed columns: a wider view widens them all in proportion.
        int given = 0;
        for (const DataTableColumn &column : std::as_const(columns_)) {
            // Columns of 100 and 200 in a view of 450 become 150 and 300. The product is taken in
            // 64 bits, as width times total could overflow an int. In a view narrower than their
            // sum they keep their widths here.
            const int width = fixed > 0 ? int(qint64(column.width) * std::max(total, fixed) / fixed) : 0;
            widths << width;
            given += width;
        }
        widths.last() += std::max(total, fixed) - given;
    }
    // Wider than the view: the columns give up their spare width, in proportion to it, before the
    // table scrolls.
    int wanted = 0;
    for (int width : std::as_const(widths))
        wanted += width;
    if (wanted > available) {
        QList<int> spare;
        qint64 spareTotal = 0;
        for (int i = 0; i < widths.size(); ++i) {
            spare << std::max(0, widths.at(i) - leastWidth(i, widths.at(i)));
            spareTotal += spare.last();
        }
        const int over = wanted - available;
        // Even with all the spare width gone the columns do not fit, or just do. Each drops to its
        // least width, and the view scrolls over what is left.
        if (spareTotal <= over) {
            for (int i = 0; i < widths.size(); ++i)
                widths[i] -= spare.at(i);
        } else {
            int taken = 0;
            int last = -1;
            for (int i = 0; i < widths.size(); ++i) {
                // With 100 pixels too many and spare widths of 100, 200 and 0, the cuts are 33, 66
                // and 0. The missing pixel comes from the second column, the last with spare width
                // left, so no column falls below its least width.
                const int cut = int(qint64(spare.at(i)) * over / spareTotal);
                widths[i] -= cut;
                taken += cut;
                if (spare.at(i) - cut > 0)
                    last = i;
            }
            if (last >= 0)
                widths[last] -= over - taken; // the rounding's remainder, within that column's spare
        }
    }
    for (QTableView *shown : {view_, pinnedView_}) {
        QHeaderView *header = shown->horizontalHeader();
        for (int i = 0; i < widths.size(); ++i) {
            // A hidden section reports a size of 0, so its stored width cannot be compared. It is
            // set anyway, to be right when the column moves to this view.
            if (header->sectionSize(i) != widths.at(i) || header->isSectionHidden(i))
                header->resizeSection(i, widths.at(i));
        }
    }
    // Kept because placePinnedView() adds up the pinned widths from here, and it can run by itself
    // when the view is scrolled.
    columnWidths_ = widths;
    placePinnedView();
}

// Measured over the given rows and kept until measureContent() clears it. The delegate asks for it
// while painting, so it must not go through the rows each time.
int DataTable::widestText(int column)
{
    if (const auto known = widestTexts_.constFind(column); known != widestTexts_.cend())
        return known.value();
    TextWidths measure(cellFont(columns_.at(column).weight));
    int widest = 0;
    for (const DataTableRow &row : std::as_const(given_))
        widest = std::max(widest, measure(row.value(column).toString()));
    widestTexts_.insert(column, widest);
    return widest;
}

// The width a column can shrink to when the table is too wide, never above the width it was given:
// a column already narrower than its content has no spare. Which measure counts depends on how the
// cells are filled.
int DataTable::leastWidth(int column, int given)
{
    const DataTableColumn &spec = columns_.at(column);
    const QFontMetrics heading(headingFont());
    const int title = heading.horizontalAdvance(spec.title) + (spec.sortable ? sortArrowSize + 4 : 0) + 2 * cellPadding;
    if (const auto content = contentWidths_.constFind(column); content != contentWidths_.cend())
        return std::min(given, content.value());
    if (factories_.contains(column)) {
        // The widest of the cell widgets made so far (their cells hold the padding).
        const auto made = widgetWidths_.constFind(column);
        return made == widgetWidths_.cend() ? given : std::min(given, std::max(title, made.value()));
    }
    if (painters_.contains(column))
        return given;
    if (textWidths_.isEmpty()) {
        // Measured once for the rows given.
        for (int i = 0; i < columns_.size(); ++i) {
            if (factories_.contains(i) || painters_.contains(i) || contentWidths_.contains(i))
                continue;
            const DataTableColumn &text = columns_.at(i);
            int widest = widestText(i);
            // Text that wraps needs its lines' share of that, at least.
            if (text.maxLines > 1)
                widest = (widest + text.maxLines - 1) / text.maxLines;
            textWidths_.insert(i, widest + 2 * cellPadding);
        }
    }
    return std::min(given, std::max(title, textWidths_.value(column)));
}

// The horizontal scroll bar is styled for the first view alone, since the pinned view never shows
// one. The pinned foot and edge are plain widgets and need their own rule.
void DataTable::applyStyle()
{
    QColor thumb = palette_.mutedText();
    thumb.setAlphaF(palette_.isDark() ? 0.45 : 0.55);
    view_->setStyleSheet(
        QStringLiteral("QTableView { background: %1; border: none; outline: 0; }"
                       "QScrollBar:horizontal { background: %2; height: 10px; margin: 0; border: none;"
                       " border-radius: 5px; }"
                       "QScrollBar::handle:horizontal { background: %3; border-radius: 5px; min-width: 40px; }"
                       "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                       "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
            .arg(cssColor(palette_.surface()), cssColor(palette_.border()), cssColor(thumb))
        + panelScrollBarStyleSheet(palette_));
    pinnedView_->setStyleSheet(
        QStringLiteral("QTableView { background: %1; border: none; outline: 0; }").arg(cssColor(palette_.surface()))
        + panelScrollBarStyleSheet(palette_));
    pinnedFoot_->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(palette_.surface())));
    pinnedEdge_->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(palette_.border())));
}

void DataTable::clearCellWidgets()
{
    for (auto it = cellWidgets_.begin(); it != cellWidgets_.end(); ++it) {
        if (!it.value())
            continue;
        // The view lets go of the widget before it is deleted, so that it does not keep an entry
        // for it. This needs the model and the pinned columns the widgets were placed with, so
        // callers clear before changing either.
        viewOf(it.key().second)->setIndexWidget(model_->index(it.key().first, it.key().second), nullptr);
        delete it.value().data();
    }
    cellWidgets_.clear();
    dropSpareCellWidgets();
}

bool DataTable::widgetRowsInView(int &first, int &last) const
{
    // A hidden table makes none (cellWidget() still makes one): its rows in view are not known
    // before it is laid out, and it is restyled and refilled before it is shown.
    if (model_->rows.isEmpty() || !view_->isVisible() || view_->viewport()->height() <= 0)
        return false;
    // rowAt() gives -1 where there is no row. At the top that counts as the first row; at the
    // bottom it means the rows end above the edge of the view, so the last row is taken.
    first = std::max(0, view_->rowAt(0));
    last = view_->rowAt(view_->viewport()->height() - 1);
    if (last < 0)
        last = int(model_->rows.size()) - 1;
    return true;
}

// Runs after scrolling, resizing, showing and new rows. Widgets far from the view are taken out
// first and can then serve the rows that came in, so steady scrolling with a binder makes few new
// ones.
void DataTable::refreshCellWidgets()
{
    if (factories_.isEmpty() || model_->rows.isEmpty()) {
        clearCellWidgets();
        return;
    }
    int first = 0;
    int last = 0;
    if (!widgetRowsInView(first, last))
        return;
    const int count = int(model_->rows.size());
    // With rows 20 to 29 in view, widgets of rows 10 to 39 are kept, but missing ones are made
    // just for 20 to 29. Scrolling back and forth by a few rows thus changes nothing.
    const int from = std::max(0, first - widgetRowMargin);
    const int to = std::min(count - 1, last + widgetRowMargin);

    for (auto it = cellWidgets_.begin(); it != cellWidgets_.end();) {
        const int row = it.key().first;
        if (row >= from && row <= to && it.value()) {
            ++it;
            continue;
        }
        if (it.value()) {
            // A focused control scrolled far away leaves the focus on the rows.
            if (it.value()->isAncestorOf(QApplication::focusWidget()))
                view_->setFocus(Qt::OtherFocusReason);
            spareCellWidget(row, it.key().second, it.value());
        }
        it = cellWidgets_.erase(it);
    }
    for (int row = first; row <= last; ++row) {
        for (auto factory = factories_.cbegin(); factory != factories_.cend(); ++factory)
            ensureCellWidget(row, factory.key());
    }
    dropSpareCellWidgets();
    if (widgetsWidened_) {
        // Their widths are what a column of widgets gives up its spare width down to.
        widgetsWidened_ = false;
        layoutColumns();
    }
    if (cellsPlaced_) {
        // A view lays the widgets given to it out at a layout it leaves for later, which repaints
        // it whole once more: done now, a change is painted once.
        cellsPlaced_ = false;
        view_->doItemsLayout();
        pinnedView_->doItemsLayout();
    }
}

} // namespace velnora
