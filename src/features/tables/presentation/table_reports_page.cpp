/*
 * Lets the user pick a period by chip or by two dates and shows its sales report as cards, a chart
 * and a searchable product table. A choice goes to the controller's load(); each of its
 * notifications reaches changed(), which copies the report's dates into the fields and calls
 * rebuild(). That picks the visible view and remakes the cards when the report differs from the
 * one last shown. Searching and sorting products reuse the loaded report. Newly made cards have to
 * pass through applyPalette(), which gives the self-painted widgets their colours.
 */
#include "features/tables/presentation/table_reports_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/data_table.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/popup_placement.h"
#include "core/widgets/scroll_position.h"
#include "core/widgets/search_field.h"
#include "core/widgets/spinner.h"
#include "core/widgets/table_helpers.h"
#include "features/orders/domain/order_money.h"
#include "features/tables/presentation/table_reports_controller.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QCoroSignal>
#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableView>
#include <QTextLayout>
#include <QTextCharFormat>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <functional>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// These are column indexes of productTable_, so their order has to match the column list in
// buildProductsCard() and the value lists in refreshProducts().
enum ProductColumn { nameColumn, soldColumn, revenueColumn, priceColumn, lastSaleColumn };

constexpr char32_t calendarSymbol = 0xf133; // calendar (regular)
constexpr int cardSpacing = 16;
constexpr int summarySpacing = 12;
constexpr int chartHeight = 190;
// Bars reach from 4 to 140 px in a chart 190 high. The other 50 px have to hold the line of labels
// and the gap of 5 above it.
constexpr int chartMaxBar = 140;
constexpr int chartMinBar = 4;
constexpr int chartLabelGap = 5;
// Used to set up the table and again to compute its fixed height in refreshProducts(), so that the
// two agree.
constexpr int productRowHeight = 48;
constexpr int productHeaderHeight = 48;

// Puts the sign in front and keeps one decimal: 12.34 becomes %12.3. QString::number() writes a
// point whatever the locale.
QString percentText(double percent)
{
    return u"%"_s + QString::number(percent, 'f', 1);
}

// Children in rows of as many columns as the width allows, each row as tall as its tallest child.
class ReportGridLayout : public QLayout {
public:
    // columnsFor is asked again at each arrangement with the width then given, so the number of
    // columns follows a resize without further calls.
    ReportGridLayout(std::function<int(int)> columnsFor, int spacing, QWidget *parent)
        : QLayout(parent), columnsFor_(std::move(columnsFor)), gap_(spacing)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    // A layout owns its items but not the widgets inside them. The items are freed here; the
    // widgets belong to their parent widget.
    ~ReportGridLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    // Gives null for an index out of range, which is how Qt finds the end when it walks through a
    // layout's items.
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // Runs the same arithmetic as setGeometry() without moving anything, so the height announced
    // is the height later used.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    // Before the first placement there is no width to go by, so 600 is assumed to give the hint a
    // usable height.
    QSize sizeHint() const override
    {
        const int width = geometry().width() > 0 ? geometry().width() : 600;
        return {width, heightForWidth(width)};
    }
    // A zero minimum lets the grid shrink with the viewport instead of passing on the widest
    // child's minimum.
    QSize minimumSize() const override { return {0, 0}; }

private:
    // Returns the total height and moves the items when apply is set. Each row is as tall as its
    // tallest item at the cell width. At 1000 wide with 4 columns and a gap of 12 a cell is (1000
    // - 36) / 4 = 241, and the columns start at 0, 253, 506 and 759.
    int arrange(const QRect &rect, bool apply) const
    {
        const int width = rect.width();
        const int columns = std::max(1, columnsFor_(width));
        const int cell = std::max(0, (width - gap_ * (columns - 1)) / columns);
        int y = rect.y();
        for (int first = 0; first < items_.size(); first += columns) {
            // The last row may be short. Its items keep the normal cell width and leave the rest
            // of the row empty.
            const int last = std::min<int>(first + columns, items_.size());
            int height = 0;
            for (int i = first; i < last; ++i) {
                QLayoutItem *item = items_.at(i);
                height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(cell)
                                                                    : item->sizeHint().height());
            }
            if (apply) {
                for (int i = first; i < last; ++i)
                    items_.at(i)->setGeometry(QRect(rect.x() + (i - first) * (cell + gap_), y, cell, height));
            }
            y += height + gap_;
        }
        // y stands one gap below the last row, so that gap is taken off again. Without items this
        // would turn negative, hence the separate 0.
        return items_.isEmpty() ? 0 : y - gap_ - rect.y();
    }

    std::function<int(int)> columnsFor_;
    int gap_;
    QList<QLayoutItem *> items_;
};

// A label of at most two lines; what does not fit is cut with an ellipsis.
class TwoLineLabel : public QWidget {
public:
    // The tool tip carries the whole text, since the painted one may be cut.
    TwoLineLabel(const QString &text, QWidget *parent) : QWidget(parent), text_(text)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        policy.setHorizontalStretch(1);
        setSizePolicy(policy);
        setToolTip(text);
    }

    QString text() const { return text_; }
    void setColor(const QColor &color)
    {
        color_ = color;
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    // Wraps with the same lines() that paintEvent() uses, so the height reserved fits the number
    // of lines painted.
    int heightForWidth(int width) const override
    {
        return int(lines(width).size()) * QFontMetrics(font()).lineSpacing();
    }
    // Describes one unwrapped line. When the layout gives less width, heightForWidth() asks for
    // the second line.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text_) + 1, metrics.lineSpacing()};
    }
    // Four ellipses are enough, so a long label gives way to the value beside it instead of
    // pushing it out.
    QSize minimumSizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(u"…"_s) * 4, metrics.lineSpacing()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(color_);
        const QFontMetrics metrics(font());
        const QStringList shown = lines(width());
        // Centres the block of lines: two lines of 16 in a height of 40 start at 4.
        const int top = (height() - int(shown.size()) * metrics.lineSpacing()) / 2;
        for (int i = 0; i < shown.size(); ++i)
            painter.drawText(QRect(0, top + i * metrics.lineSpacing(), width(), metrics.lineSpacing()),
                             Qt::AlignLeft | Qt::AlignVCenter, shown.at(i));
    }

private:
    // Qt's text layout finds the first break; the second line then takes the whole remainder,
    // elided to the width. At least one line comes back, even for an empty text or before the
    // label has a width, so heightForWidth() doesn't return 0.
    QStringList lines(int width) const
    {
        if (width <= 0 || text_.isEmpty())
            return {text_};
        const QFontMetrics metrics(font());
        QTextLayout layout(text_, font());
        layout.beginLayout();
        QStringList result;
        while (result.size() < 2) {
            QTextLine line = layout.createLine();
            // The layout has run out of text, so a short text ends here with a single line.
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (result.size() == 1) {
                // The second line takes the rest, cut to the width.
                result.append(metrics.elidedText(text_.mid(line.textStart()).simplified(), Qt::ElideRight, width));
                break;
            }
            result.append(text_.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        // A single word wider than the label offers no place to break and stays one line, so it is
        // shortened here.
        if (result.size() == 1 && metrics.horizontalAdvance(result.first()) > width)
            result[0] = metrics.elidedText(result.first(), Qt::ElideRight, width);
        return result.isEmpty() ? QStringList{text_} : result;
    }

    QString text_;
    QColor color_;
};

// A thin bar filled to a share held between 0 and 1.
class ShareBar : public QWidget {
public:
    // A share above 1 fills the bar and a negative one leaves it empty. The "fraction" property
    // carries the clamped number too.
    ShareBar(double fraction, QWidget *parent) : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0))
    {
        setObjectName(u"reportPaymentBar"_s);
        setProperty("fraction", fraction_);
        setFixedHeight(5);
    }
    // The colours are unset until applyPalette() finds the bar by its object name and calls this.
    void setColors(const QColor &track, const QColor &fill)
    {
        track_ = track;
        fill_ = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track_);
        painter.drawRoundedRect(rect(), 2.5, 2.5);
        if (fraction_ > 0) {
            painter.setBrush(fill_);
            painter.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 2.5, 2.5);
        }
    }

private:
    double fraction_;
    QColor track_;
    QColor fill_;
};

} // namespace

// The revenue chart: one bar per label on a common baseline, its label under it.
class RevenueChart : public QWidget {
public:
    // The largest value is the scale for all bars. It starts at 0, so data without a positive
    // value leaves it there and barHeight() gives each bar the minimum.
    RevenueChart(ReportChart chart, QWidget *parent) : QWidget(parent), chart_(std::move(chart))
    {
        setObjectName(u"reportRevenueChart"_s);
        setFixedHeight(chartHeight);
        largest_ = 0;
        for (double value : chart_.data)
            largest_ = std::max(largest_, value);
        QVariantList heights;
        for (int i = 0; i < chart_.labels.size(); ++i)
            heights.append(TableReportsPage::barHeight(value(i), largest_));
        setProperty("barHeights", heights);
    }

    void setColors(const QColor &bar, const QColor &text)
    {
        bar_ = bar;
        text_ = text;
        update();
    }
    // The labels decide how many bars there are. A label without a matching number counts as 0 and
    // still gets its bar.
    double value(int index) const { return index < chart_.data.size() ? chart_.data.at(index) : 0.0; }
    // Centres the bar in its share of the width. Seven labels on 700 px have slots of 100; 60
    // percent of that is capped at 44, so the first bar starts at 28. With very many labels a bar
    // keeps at least 2 px. The baseline leaves room for the gap and the label line below.
    QRectF barRect(int index) const
    {
        const int count = int(chart_.labels.size());
        if (index < 0 || index >= count)
            return {};
        const double slot = double(width()) / count;
        const double barWidth = std::clamp(slot * 0.6, 2.0, 44.0);
        const double height = TableReportsPage::barHeight(value(index), largest_);
        const double baseline = this->height() - labelHeight() - chartLabelGap;
        return {slot * index + (slot - barWidth) / 2, baseline - height, barWidth, height};
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            const auto *help = static_cast<QHelpEvent *>(event);
            const int count = int(chart_.labels.size());
            // Turns the pointer's position back into a slot: x 250 of 700 with seven labels gives
            // 2. The whole height of the slot answers, so the amount behind a 4 px bar is easy to
            // reach.
            const int index = count > 0 ? int(help->pos().x() * count / std::max(1, width())) : -1;
            if (index >= 0 && index < count)
                QToolTip::showText(help->globalPos(), formatOrderMoney(value(index)), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int count = int(chart_.labels.size());
        const QFont small = panelFont(11);
        const QFontMetrics metrics(small);
        painter.setFont(small);
        const double slot = count > 0 ? double(width()) / count : 0;
        for (int i = 0; i < count; ++i) {
            const QRectF bar = barRect(i);
            painter.setPen(Qt::NoPen);
            painter.setBrush(bar_);
            painter.drawRoundedRect(bar, 3, 3);
            painter.setPen(text_);
            const QRectF label(slot * i, bar.bottom() + chartLabelGap, slot, labelHeight());
            // Two pixels less than the slot keep neighbouring labels from running together.
            painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                             metrics.elidedText(chart_.labels.at(i), Qt::ElideRight, int(slot) - 2));
        }
    }

private:
    int labelHeight() const { return QFontMetrics(panelFont(11)).height(); }

    ReportChart chart_;
    double largest_ = 0;
    QColor bar_;
    QColor text_;
};

// The report view: a vertical scroll area that reloads when dragged down past its top.
class ReportScrollArea : public QScrollArea {
public:
    explicit ReportScrollArea(QWidget *parent) : QScrollArea(parent)
    {
        setObjectName(u"reportScrollArea"_s);
        setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A child of the scroll area itself and not of the scrolled column, so it stays at the top
        // while the report moves beneath it.
        indicator_ = new Spinner(26, 2.5, {}, this);
        indicator_->setObjectName(u"reportRefreshIndicator"_s);
        indicator_->hide();
    }

    // Called once a pull has gone far enough. The area doesn't mark itself as refreshing; its
    // owner does that through setRefreshing() and has to end it too.
    std::function<void()> onRefresh;
    Spinner *indicator() const { return indicator_; }
    void setIndicatorColor(const QColor &color) { indicator_->setColor(color); }
    // Holds the indicator at the full pull distance during a read and hides it afterwards. While
    // the flag is set, a press starts no new pull.
    void setRefreshing(bool refreshing)
    {
        refreshing_ = refreshing;
        placeIndicator(refreshing ? TableReportsPage::pullDistance : 0);
    }

protected:
    // Follows one pull from press to release. dragStart_ holds the y of a left press made at the
    // very top of the report and is empty at other times. Events belonging to a pull are consumed;
    // the others go to the base class, so normal scrolling is untouched.
    bool viewportEvent(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Clears a start left behind by a press whose release didn't arrive here.
            dragStart_.reset();
            if (mouse->button() == Qt::LeftButton && verticalScrollBar()->value() == 0 && !refreshing_) {
                dragStart_ = mouse->position().y();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (dragStart_) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                // The button may have been let go without a release reaching this widget. A move
                // without it ends the pull and hides the indicator.
                if (!(mouse->buttons() & Qt::LeftButton)) {
                    dragStart_.reset();
                    if (!refreshing_)
                        placeIndicator(0);
                    break;
                }
                // Moving above the starting point counts as no pull, so the distance can't turn
                // negative.
                placeIndicator(int(std::max(0.0, mouse->position().y() - *dragStart_)));
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragStart_) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                // Measured before dragStart_ is cleared, and compared uncapped with the required
                // distance. After a long enough pull the indicator is left to setRefreshing(); a
                // shorter one hides it here.
                const double pulled = mouse->position().y() - *dragStart_;
                dragStart_.reset();
                if (pulled >= TableReportsPage::pullDistance && onRefresh)
                    onRefresh();
                else if (!refreshing_)
                    placeIndicator(0);
                return true;
            }
            break;
        default:
            break;
        }
        return QScrollArea::viewportEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // The indicator is in no layout, so it has to be centred by hand when the width changes.
        if (indicator_->isVisible())
            placeIndicator(refreshing_ ? TableReportsPage::pullDistance : pulled_);
    }

private:
    // Slides the indicator in from the top by the distance pulled; hidden at 0.
    void placeIndicator(int pulled)
    {
        // Capped at the full distance, so dragging further doesn't carry the indicator down the
        // page. Its centre sits at half the pull: after 40 px it is 20 px below the top edge,
        // provided the cap isn't lower.
        pulled_ = std::min(pulled, TableReportsPage::pullDistance);
        indicator_->setVisible(pulled_ > 0);
        const QSize size = indicator_->sizeHint();
        indicator_->setGeometry((width() - size.width()) / 2, pulled_ / 2 - size.height() / 2, size.width(),
                                size.height());
        // The viewport is a sibling widget and could cover the indicator without this.
        indicator_->raise();
    }

    Spinner *indicator_ = nullptr;
    std::optional<double> dragStart_;
    // The last distance shown, after capping. resizeEvent() needs it to put the indicator back in
    // the same place.
    int pulled_ = 0;
    bool refreshing_ = false;
};

namespace {

// Declared ahead because DatePickerPopup uses both, while their definitions stand with the other
// style functions below.
QString datePickerStyle(const PanelPalette &p);
QColor datePickerDisabledText(const PanelPalette &p);
// A month page shows at most six weeks, so no day later than this after the last one.
constexpr int daysShownAfterLast = 42;

// The date picker: a calendar from 1 January 2020 to today in a popup; `picked` comes once, with
// the chosen date or, when the popup closes otherwise, an invalid one.
class DatePickerPopup : public QFrame {
    Q_OBJECT
public:
    // As a Qt::Popup the window closes on a click outside it, and WA_DeleteOnClose then frees it.
    // The page therefore holds it in a guarded pointer, which turns null and lets selectDate()
    // open the next one.
    DatePickerPopup(QDate initial, QDate last, QWidget *parent) : QFrame(parent, Qt::Popup)
    {
        setObjectName(u"reportDatePicker"_s);
        setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        calendar_ = new QCalendarWidget(this);
        calendar_->setObjectName(u"reportDatePickerCalendar"_s);
        // Month and weekday names in Turkish; the rest of the panel keeps its number locale. Set
        // before any date: a new locale may move the week's first day, and the grid's marked cell
        // would then stay where it was, on another day.
        calendar_->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        // The range is set before the selection, because the calendar keeps its selected date
        // within the range it has at the time.
        calendar_->setDateRange(TableReportsPage::firstPickableDate(), last);
        calendar_->setSelectedDate(initial);
        calendar_->setCurrentPage(initial.year(), initial.month());
        calendar_->setGridVisible(false);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(calendar_);
        // A double click or the Enter key can raise activated on top of clicked. finished_ lets
        // the first one count.
        connect(calendar_, &QCalendarWidget::clicked, this, &DatePickerPopup::choose);
        connect(calendar_, &QCalendarWidget::activated, this, &DatePickerPopup::choose);
    }
    // A picker deleted without being closed still reports, so a coroutine waiting for picked isn't
    // left suspended.
    ~DatePickerPopup() override { finish({}); }

    void setPanelPalette(const PanelPalette &p)
    {
        setStyleSheet(datePickerStyle(p));
        // The weekday row on the card's colour; days after the last pickable one greyed like the
        // other months' days, since they cannot be picked.
        QTextCharFormat header;
        header.setBackground(p.surface());
        header.setForeground(p.mutedText());
        calendar_->setHeaderTextFormat(header);
        QTextCharFormat unpickable;
        unpickable.setForeground(datePickerDisabledText(p));
        const QDate last = calendar_->maximumDate();
        // Formats are stored per date, so a repeated call with another palette overwrites the same
        // days. With 15 May as the last day, the loop runs from 16 May to 26 June.
        for (QDate day = last.addDays(1); day <= last.addDays(daysShownAfterLast); day = day.addDays(1))
            calendar_->setDateTextFormat(day, unpickable);
    }

    // finish() has to come first: close() hides the popup, and hideEvent() would otherwise report
    // an invalid date before the chosen one.
    void choose(QDate date)
    {
        finish(date);
        close();
    }

signals:
    void picked(QDate date);

protected:
    // Reached on Escape, on a click outside and after choose(). In the last case the date has
    // already been sent and finish() does nothing more.
    void hideEvent(QHideEvent *event) override
    {
        QFrame::hideEvent(event);
        finish({});
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    // Called from choose(), hideEvent() and the destructor; the first call wins. The flag is set
    // before the signal goes out, because a receiver may close or delete the popup while handling
    // it and so come back here.
    void finish(QDate date)
    {
        if (finished_)
            return;
        finished_ = true;
        emit picked(date);
    }

    QCalendarWidget *calendar_ = nullptr;
    bool finished_ = false;
};

struct LineSpec {
    QString label;
    QString value;
    bool strong = false;
};

// A value line: the label on the left, the value on the right (bold in the accent colour when strong).
QWidget *valueLine(const LineSpec &spec, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(u"reportLine"_s);
    // These properties hold the full texts, even where the label is shown cut to two lines.
    line->setProperty("lineLabel", spec.label);
    line->setProperty("lineValue", spec.value);
    line->setProperty("strong", spec.strong);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(12);
    auto *label = new TwoLineLabel(spec.label, line);
    label->setObjectName(u"reportLineLabel"_s);
    label->setFont(panelFont(13));
    row->addWidget(label, 1);
    auto *value = new QLabel(spec.value, line);
    value->setObjectName(u"reportLineValue"_s);
    // The style sheet in applyPalette() selects the accent colour by this property, while the bold
    // weight is set on the font below.
    value->setProperty("strong", spec.strong);
    // Some values, such as the name of the top product, come from the report. QLabel's automatic
    // format could take parts of them for markup.
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setFont(panelFont(13, spec.strong ? QFont::Bold : QFont::Medium));
    row->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    return line;
}

QLabel *emptyLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(u"reportEmpty"_s);
    label->setWordWrap(true);
    label->setFont(panelFont(13));
    return label;
}

// Hands back the card and, through body, the layout below the title for the caller to fill. The
// style sheet matches the "reportCard" property and not the object name, so cards with different
// keys look alike.
QFrame *reportCard(const QString &key, const QString &title, QWidget *parent, QVBoxLayout *&body)
{
    auto *card = new QFrame(parent);
    card->setObjectName(key);
    card->setProperty("reportCard", true);
    body = new QVBoxLayout(card);
    body->setContentsMargins(18, 16, 18, 16);
    body->setSpacing(6);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(u"reportCardTitle"_s);
    heading->setFont(panelFont(15, QFont::Bold));
    heading->setWordWrap(true);
    body->addWidget(heading);
    body->addSpacing(6);
    return card;
}

QFrame *linesCard(const QString &title, const QList<LineSpec> &lines, QWidget *parent)
{
    QVBoxLayout *body = nullptr;
    QFrame *card = reportCard(u"reportCard-"_s + title, title, parent, body);
    if (lines.isEmpty())
        body->addWidget(emptyLabel(TableReportsPage::emptyText, card));
    for (const LineSpec &spec : lines)
        body->addWidget(valueLine(spec, card));
    // Cards side by side are made equally tall by ReportGridLayout. The stretch keeps the lines of
    // the shorter one at its top.
    body->addStretch(1);
    return card;
}

// Takes the first five in the order received; mid() simply returns fewer when the list is shorter.
// A product sold 12 times reads "12 adet · " followed by its revenue.
QList<LineSpec> productLines(const QList<ReportProduct> &products)
{
    QList<LineSpec> lines;
    for (const ReportProduct &product : products.mid(0, 5))
        lines.append({product.productName,
                      u"%1 adet · %2"_s.arg(product.soldQty).arg(formatOrderMoney(product.revenue))});
    return lines;
}

// The children arrive with a different parent and are moved to the host, which then owns them, so
// deleting the host frees the whole group. The layout just places them.
QWidget *grid(std::function<int(int)> columnsFor, int spacing, const QList<QWidget *> &children, QWidget *parent,
              const QString &key)
{
    auto *host = new QWidget(parent);
    host->setObjectName(key);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    host->setSizePolicy(policy);
    auto *layout = new ReportGridLayout(std::move(columnsFor), spacing, host);
    for (QWidget *child : children) {
        child->setParent(host);
        layout->addWidget(child);
    }
    return host;
}

// From pairBreakpoint on, the cards share a row; below it the left one stands on top.
QWidget *pair(QWidget *left, QWidget *right, QWidget *parent)
{
    return grid([](int width) { return width >= TableReportsPage::pairBreakpoint ? 2 : 1; }, cardSpacing,
                {left, right}, parent, u"reportPair"_s);
}

// Minimum and maximum height are equal, which fixes the chip at 34 px, and the radius of 17 is
// half of that for round ends. A checked chip is filled with the accent colour and takes dark text
// in the dark theme, white in the light one.
QString chipStyle(const PanelPalette &p)
{
    return u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 17px; padding: 0 16px;"
           u" font-size: 13px; font-weight: 600; min-height: 34px; max-height: 34px; }"
           u" QPushButton:checked { background: %4; color: %5; border-color: %4; }"_s.arg(
               cssColor(p.surface()), cssColor(p.text()), cssColor(controlEdge(p)), cssColor(p.accent()),
               p.isDark() ? u"#111314"_s : u"#ffffff"_s);
}

QString horizontalScrollBarStyle(const PanelPalette &p)
{
    QColor handle = p.mutedText();
    handle.setAlphaF(p.isDark() ? 0.35 : 0.45);
    return u"QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; border: none; }"
           u" QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 32px; margin: 2px 0; }"
           u" QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
           u" QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }"_s.arg(
               cssColor(handle));
}

// Shared by the calendar's style sheet and by the formats for days after the last pickable one, so
// both kinds of unavailable day have the same grey.
QColor datePickerDisabledText(const PanelPalette &p)
{
    return p.isDark() ? QColor::fromRgba(0xFF6B7275) : p.hint();
}

// The rules reach the calendar's inner widgets by class and, for the navigation bar, by the object
// name Qt gives it, as QCalendarWidget offers no access to them. The arguments fill %1 to %7 in
// order, so a further colour belongs at the end.
QString datePickerStyle(const PanelPalette &p)
{
    const QString ink = p.isDark() ? u"#111314"_s : u"#ffffff"_s;
    return u"QFrame#reportDatePicker { background: %1; border: 1px solid %2; border-radius: 8px; }"
           u" QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; border-bottom: 1px solid %2; }"
           u" QCalendarWidget QToolButton { color: %3; background: transparent; border: none; font-size: 14px;"
           u" font-weight: 600; padding: 4px 8px; }"
           u" QCalendarWidget QToolButton:hover { background: %4; border-radius: 6px; }"
           u" QCalendarWidget QMenu { background: %1; color: %3; }"
           u" QCalendarWidget QSpinBox { background: %1; color: %3; border: 1px solid %2; }"
           u" QCalendarWidget QAbstractItemView { background: %1; color: %3; font-size: 13px;"
           u" selection-background-color: %5; selection-color: %6; outline: none; }"
           u" QCalendarWidget QAbstractItemView:disabled { color: %7; }"_s.arg(
               cssColor(p.surface()), cssColor(p.border()), cssColor(p.text()), cssColor(p.hover()),
               cssColor(p.accent()), ink, cssColor(datePickerDisabledText(p)));
}

} // namespace

// Chips are created in this order and rebuild() pairs chip and period by index, so the order has
// to stay the same while the page lives. The value goes to the controller, the label on the chip.
const QList<TableReportsPage::Period> &TableReportsPage::periods()
{
    static const QList<Period> list{{u"today"_s, u"Bugün"_s},          {u"yesterday"_s, u"Dün"_s},
                                    {u"last_7"_s, u"Son 7 Gün"_s},     {u"last_30"_s, u"Son 30 Gün"_s},
                                    {u"this_month"_s, u"Bu Ay"_s},     {u"last_month"_s, u"Geçen Ay"_s},
                                    {u"this_year"_s, u"Bu Yıl"_s}};
    return list;
}

// Pads with zeros: 5 March 2024 gives 2024-03-05. These are the ten characters readIsoDate()
// accepts as a plain date.
QString TableReportsPage::isoDate(QDate date)
{
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

// Tries a plain date first, then a date with a time, of which just the day is kept:
// 2024-03-05T14:30:00 gives 5 March 2024. The length test sends longer texts to the second parse,
// where what follows the date has to be a valid time. Empty or unreadable text gives no date.
std::optional<QDate> TableReportsPage::readIsoDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (date.isValid() && trimmed.size() == 10)
        return date;
    const QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (moment.isValid())
        return moment.date();
    return std::nullopt;
}

// Opens the calendar on the field's date, or on today when the field can't be read. A date outside
// the pickable range moves to the nearer end, so one from 2019 becomes the first pickable day.
QDate TableReportsPage::pickerStartDate(const QString &text, QDate today)
{
    const QDate date = readIsoDate(text).value_or(today);
    return std::clamp(date, firstPickableDate(), today);
}

// Scales so that the largest value gets the full 140 px. With a largest value of 2000, 500 gives
// 35, and 10 would give 0.7 and is raised to 4 so that it can still be seen. Without a positive
// largest value the minimum is returned before any division.
double TableReportsPage::barHeight(double value, double largest)
{
    if (largest <= 0)
        return chartMinBar;
    return std::clamp(chartMaxBar * value / largest, double(chartMinBar), double(chartMaxBar));
}

// Builds the views of the stack once; later code just switches between them. The last steps depend
// on their order: applyPalette() and rebuild() use widgets made above, and the first load()
// follows the connection so that its opening notification is heard.
TableReportsPage::TableReportsPage(const PanelPalette &palette, OfflineFirstTicketsRepository &repository,
                                   QWidget *parent)
    : PanelPage(parent), palette_(palette), filter_(TableReportsController::defaultFilter)
{
    setObjectName(u"tableReportsPage"_s);
    // A subclass of QWidget doesn't paint the background of its style sheet without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    controller_ = new TableReportsController(repository, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    stack_ = new QStackedLayout;
    outer->addLayout(stack_);

    spinnerHost_ = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerHost_);
    spinner_ = new Spinner(36, 3, palette_.accent(), spinnerHost_);
    spinner_->setObjectName(u"tableReportsSpinner"_s);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(spinnerHost_);

    error_ = new ErrorRetryView(palette_, ErrorRetryView::ButtonStyle::filled, this);
    error_->setObjectName(u"tableReportsError"_s);
    connect(error_, &ErrorRetryView::retryRequested, this,
            [this] { fireAndForget(controller_->load(), "table report load"); });
    stack_->addWidget(error_);

    blank_ = new QWidget(this);
    stack_->addWidget(blank_);

    scroll_ = new ReportScrollArea(this);
    scroll_->onRefresh = [this] { fireAndForget(refresh(), "table report refresh"); };
    // Comes before buildFilterCard() and buildProductsCard(), which create their cards as its
    // children.
    column_ = new QWidget(scroll_);
    column_->setObjectName(u"reportColumn"_s);
    auto *columnLayout = new QVBoxLayout(column_);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(cardSpacing);
    filterCard_ = buildFilterCard();
    columnLayout->addWidget(filterCard_);
    // rebuildCards() empties and refills this part. The filter card above and the product card
    // below live as long as the page, so search text and focus survive a new report.
    cards_ = new QWidget(column_);
    cards_->setObjectName(u"reportCards"_s);
    cardsLayout_ = new QVBoxLayout(cards_);
    cardsLayout_->setContentsMargins(0, 0, 0, 0);
    cardsLayout_->setSpacing(cardSpacing);
    columnLayout->addWidget(cards_);
    productsCard_ = buildProductsCard();
    columnLayout->addWidget(productsCard_);
    columnLayout->addStretch(1);
    scroll_->setWidget(column_);
    stack_->addWidget(scroll_);

    connect(controller_, &ChangeNotifier::changed, this, &TableReportsPage::changed);
    applyPalette();
    rebuild();
    fireAndForget(controller_->load(), "table report load");
}

// The signal is cut first, so nothing reaches changed() during destruction, and dispose() lets
// reads under way end silently. Deleting an open picker makes it emit an invalid date, which ends
// a waiting selectDate() while the page's members still exist.
TableReportsPage::~TableReportsPage()
{
    disconnect(controller_, nullptr, this, nullptr);
    controller_->dispose();
    if (picker_)
        delete picker_.data();
}

QWidget *TableReportsPage::buildFilterCard()
{
    QVBoxLayout *body = nullptr;
    QFrame *card = reportCard(u"reportCard-Tarih Filtresi"_s, u"Tarih Filtresi"_s, column_, body);
    filterRow_ = new QScrollArea(card);
    filterRow_->setObjectName(u"reportFilterRow"_s);
    filterRow_->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    filterRow_->setFrameShape(QFrame::NoFrame);
    filterRow_->setWidgetResizable(true);
    filterRow_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filterRow_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *row = new QWidget(filterRow_);
    row->setObjectName(u"reportFilterRowContent"_s);
    auto *layout = new QHBoxLayout(row);
    // The 10 px below the chips leave room for the 8 px horizontal scroll bar that appears when
    // the row is wider than the card.
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(8);
    for (const Period &period : periods()) {
        auto *chip = new QPushButton(period.label, row);
        chip->setObjectName(u"reportPeriod-"_s + period.label);
        // A checkable button toggles itself on a click. selectFilter() calls rebuild() right
        // after, which sets the chips from filter_, so clicking the current period leaves its chip
        // checked.
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        const QString value = period.value;
        connect(chip, &QPushButton::clicked, this, [this, value] { fireAndForget(selectFilter(value), "report period"); });
        chips_.append(chip);
        layout->addWidget(chip);
    }
    layout->addSpacing(8);
    layout->addWidget(dateField(true));
    layout->addWidget(dateField(false));
    loadingSpinner_ = new Spinner(20, 2, {}, row);
    loadingSpinner_->setObjectName(u"reportLoadingSpinner"_s);
    layout->addWidget(loadingSpinner_);
    layout->addStretch(1);
    filterRow_->setWidget(row);
    // The height is taken from the finished row, chips, date boxes and bottom margin included, so
    // this line has to follow everything added above.
    filterRow_->setFixedHeight(row->sizeHint().height() + 2);
    body->addWidget(filterRow_);
    // A failed read while a report is shown: the report stays, its failure is said here.
    readError_ = new QLabel(card);
    readError_->setObjectName(u"reportReadError"_s);
    readError_->setWordWrap(true);
    readError_->setTextFormat(Qt::PlainText);
    readError_->setFont(panelFont(13, QFont::Medium));
    readError_->hide();
    body->addWidget(readError_);
    return card;
}

// Builds either date box and stores its line edit in startField_ or endField_. Each part carries
// the "startField" property, so eventFilter() knows which date is meant whichever part was hit.
QWidget *TableReportsPage::dateField(bool start)
{
    auto *frame = new QFrame;
    frame->setObjectName(start ? u"reportStartDateBox"_s : u"reportEndDateBox"_s);
    frame->setFixedSize(190, 46);
    frame->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 4, 10, 4);
    row->setSpacing(6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *caption = new QLabel(start ? u"Başlangıç"_s : u"Bitiş"_s, frame);
    caption->setObjectName(u"reportDateCaption"_s);
    caption->setFont(panelFont(11, QFont::Medium));
    texts->addWidget(caption);
    auto *field = new QLineEdit(frame);
    field->setObjectName(start ? u"reportStartDate"_s : u"reportEndDate"_s);
    field->setAccessibleName(start ? u"Başlangıç tarihi"_s : u"Bitiş tarihi"_s);
    // The text isn't typed: it comes from the picker or, through changed(), from the report.
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFont(panelFont(13, QFont::Medium));
    field->setCursor(Qt::PointingHandCursor);
    field->setFocusPolicy(Qt::TabFocus); // a click opens the picker; Tab reaches it, Enter or Space opens it
    texts->addWidget(field);
    row->addLayout(texts, 1);
    auto *icon = new QLabel(frame);
    icon->setObjectName(u"reportDateIcon"_s);
    row->addWidget(icon);
    (start ? startField_ : endField_) = field;
    frame->setFocusProxy(field); // the keyboard opens the picker from the field
    // A mouse release goes to the widget under the pointer, so the frame and each part inside it
    // need the filter for the whole box to respond.
    frame->installEventFilter(this);
    field->installEventFilter(this);
    caption->installEventFilter(this);
    icon->installEventFilter(this);
    frame->setProperty("startField", start);
    for (QObject *part : {static_cast<QObject *>(field), static_cast<QObject *>(caption), static_cast<QObject *>(icon)})
        part->setProperty("startField", start);
    dateFrames_.append(frame);
    return frame;
}

QWidget *TableReportsPage::buildProductsCard()
{
    auto *card = new QFrame(column_);
    card->setObjectName(u"reportProductsTable"_s);
    card->setProperty("reportCard", true);
    auto *body = new QVBoxLayout(card);
    body->setContentsMargins(18, 16, 18, 16);
    body->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *heading = new QLabel(u"Detaylı Ürün Raporu"_s, card);
    heading->setObjectName(u"reportCardTitle"_s);
    heading->setFont(panelFont(15, QFont::Bold));
    top->addWidget(heading, 1);
    productSearch_ = new SearchField(u"Ürün ara..."_s, palette_, card);
    productSearch_->setObjectName(u"reportProductSearchField"_s);
    productSearch_->setFixedWidth(300);
    top->addWidget(productSearch_);
    body->addLayout(top);

    // The columns stand in the order of ProductColumn. The table is made once, and
    // refreshProducts() later exchanges its rows.
    productTable_ = new DataTable(palette_,
                                  {{u"Ürün"_s, u"product"_s, 280, 0, Qt::AlignLeft, true, 1, QFont::Medium},
                                   {u"Satış"_s, u"sold"_s, 0, 1, Qt::AlignRight},
                                   {u"Ciro"_s, u"revenue"_s, 0, 1, Qt::AlignRight},
                                   {u"Ort. Fiyat"_s, u"price"_s, 0, 1, Qt::AlignRight},
                                   {u"Son Satış"_s, u"lastSale"_s, 0, 1}},
                                  card);
    productTable_->setObjectName(u"reportProductsDataTable"_s);
    productTable_->setTableName(u"Ürün satışları"_s);
    productTable_->setMinimumTableWidth(880);
    productTable_->setRowHeight(productRowHeight);
    productTable_->setHeaderHeight(productHeaderHeight);
    productTable_->setHeaderBackground([](const PanelPalette &p) { return p.hover(); });
    productTable_->setSort(sortColumn_, sortAscending_);
    productTable_->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Column and direction are kept in members, so the next report and the next search come up in
    // the order chosen here.
    connect(productTable_, &DataTable::sortChanged, this, [this](int column, bool ascending) {
        sortColumn_ = column;
        sortAscending_ = ascending;
        refreshProducts();
    });
    body->addWidget(productTable_);
    connect(productSearch_, &QLineEdit::textChanged, this, &TableReportsPage::refreshProducts);
    return card;
}

// Opens the picker on a left release, or on Return, Enter, Space or F4. The property both marks
// the watched parts and tells start from end; isValid() is needed because false is a proper value
// for the end field. Returning true keeps an event from travelling on to the frame, which has this
// filter as well.
bool TableReportsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->property("startField").isValid()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            fireAndForget(selectDate(watched->property("startField").toBool()), "report date");
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched->property("startField").isValid()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_F4) {
            fireAndForget(selectDate(watched->property("startField").toBool()), "report date");
            return true;
        }
    }
    return PanelPage::eventFilter(watched, event);
}

// Filters by name first, then sorts on the raw values, so a revenue of 900 comes before 1250,
// which formatted text wouldn't ensure. An empty search keeps all products, and one without a last
// sale sorts as empty text.
QList<ReportProduct> TableReportsPage::shownProducts() const
{
    const std::optional<TableReport> &report = controller_->report();
    if (!report)
        return {};
    const QString query = productSearch_->query();
    QList<ReportProduct> rows;
    for (const ReportProduct &product : report->productReport) {
        if (query.isEmpty() || matchesSearch(product.productName, query))
            rows.append(product);
    }
    return sortedTableRows<ReportProduct>(rows, sortAscending_, sortColumn_, [](const ReportProduct &row, int column) {
        switch (column) {
        case soldColumn:
            return QVariant(row.soldQty);
        case revenueColumn:
            return QVariant(row.revenue);
        case priceColumn:
            return QVariant(row.avgPrice);
        case lastSaleColumn:
            return QVariant(row.lastSaleAt.value_or(QString()));
        default:
            return QVariant(row.productName);
        }
    });
}

void TableReportsPage::sortBy(int column, bool ascending)
{
    sortColumn_ = column;
    sortAscending_ = ascending;
    refreshProducts();
}

void TableReportsPage::refreshProducts()
{
    const QList<ReportProduct> shown = shownProducts();
    QList<DataTableRow> rows;
    for (int i = 0; i < shown.size(); ++i) {
        const ReportProduct &product = shown.at(i);
        DataTableRow row;
        // The id is the row's place in the list now shown. It isn't a key of the product and
        // changes with sorting and searching.
        row.id = i;
        // values holds what is displayed and sortValues the raw counterparts; both follow the
        // column order. A missing last sale is displayed as a dash but sorted as empty text.
        row.values = {product.productName, product.soldQty, formatOrderMoney(product.revenue),
                      formatOrderMoney(product.avgPrice), product.lastSaleAt.value_or(u"-"_s)};
        row.sortValues = {product.productName, product.soldQty, product.revenue, product.avgPrice,
                          product.lastSaleAt.value_or(QString())};
        rows.append(row);
    }
    productTable_->setSort(sortColumn_, sortAscending_);
    productTable_->setRows(std::move(rows));
    // The table is as tall as its rows; the report view scrolls, the table only sideways.
    const int scrollBar = productTable_->view()->horizontalScrollBar()->sizeHint().height();
    // Three products take 48 + 3 * 48 = 192 px, plus the scroll bar's height and 4. The bar is
    // counted even when it isn't needed, so the height doesn't change when it appears.
    productTable_->setFixedHeight(productHeaderHeight + int(shown.size()) * productRowHeight + scrollBar + 4);
}

// rebuild() marks the chip at once, before an answer is there. The filter is taken by value
// because the coroutine can outlive the caller's string, and nothing touches the page after the
// wait, so it may be gone by then.
QCoro::Task<void> TableReportsPage::selectFilter(QString filter)
{
    filter_ = filter;
    rebuild();
    co_await controller_->load(std::move(filter));
}

// One picker at a time, whichever field asks: while one is open, another request returns at once.
// A picker closed without a choice leaves both fields and the report as they are.
QCoro::Task<void> TableReportsPage::selectDate(bool start)
{
    if (picker_)
        co_return;
    QLineEdit *field = start ? startField_ : endField_;
    const QDate today = QDate::currentDate();
    auto *picker = new DatePickerPopup(pickerStartDate(field->text(), today), today, this);
    picker->setPanelPalette(palette_);
    picker_ = picker;
    picker->adjustSize();
    placePopupUnder(*picker, *field->parentWidget(), 4);
    picker->show();

    // The page may be deleted while the popup is open, so its members are used after the wait just
    // when self still stands and a real date came back.
    QPointer<TableReportsPage> self(this);
    const QDate picked = co_await qCoro(picker, &DatePickerPopup::picked);
    if (!self || !picked.isValid())
        co_return;
    field->setText(isoDate(picked));
    // A single date isn't sent. Until a first report has filled both fields, the other one may
    // still be empty.
    if (readIsoDate(startField_->text()) && readIsoDate(endField_->text()))
        co_await applyCustom();
}

QCoro::Task<void> TableReportsPage::applyCustom()
{
    filter_ = customFilter;
    rebuild();
    // Read before load() is called, because its first notification makes changed() write the shown
    // report's dates back into the fields.
    const QString start = startField_->text();
    const QString end = endField_->text();
    co_await controller_->load(customFilter, start, end);
}

// Repeats the read for the period in force, with the dates when it is a custom one. load() reports
// failures through the controller instead of throwing, so the indicator is switched off after a
// failed read too, provided the page still exists.
QCoro::Task<void> TableReportsPage::refresh()
{
    scroll_->setRefreshing(true);
    QPointer<TableReportsPage> self(this);
    if (filter_ == customFilter) {
        const QString start = startField_->text();
        const QString end = endField_->text();
        co_await controller_->load(filter_, start, end);
    } else {
        co_await controller_->load(filter_);
    }
    if (self)
        scroll_->setRefreshing(false);
}

// Runs at the start and at the end of a read. Taking the dates from the report lets the fields
// show the range that a preset such as "last_7" covered.
void TableReportsPage::changed()
{
    if (const std::optional<TableReport> &report = controller_->report()) {
        startField_->setText(report->range.startDate);
        endField_->setText(report->range.endDate);
    }
    rebuild();
}

// Without a report the stack shows the spinner, the error or, when neither applies, a blank view.
// Once there is a report it stays visible during later reads and failures, and the small spinner
// and the line under the chips tell of those.
void TableReportsPage::rebuild()
{
    for (int i = 0; i < chips_.size(); ++i)
        chips_.at(i)->setChecked(periods().at(i).value == filter_);
    loadingSpinner_->setVisible(controller_->isLoading());
    const std::optional<TableReport> &report = controller_->report();
    if (!report) {
        if (controller_->isLoading()) {
            stack_->setCurrentWidget(spinnerHost_);
        } else if (controller_->error()) {
            error_->setText(*controller_->error());
            stack_->setCurrentWidget(error_);
        } else {
            stack_->setCurrentWidget(blank_);
        }
        return;
    }
    stack_->setCurrentWidget(scroll_);
    readError_->setText(controller_->error().value_or(QString()));
    readError_->setVisible(controller_->error().has_value());
    // A change of chip or loading state comes through here as well. Comparing with the report last
    // shown leaves cards and table alone in that case.
    if (shownReport_ != report) {
        shownReport_ = report;
        rebuildCards(*report);
        refreshProducts();
    }
}

void TableReportsPage::rebuildCards(const TableReport &report)
{
    // Created before the old cards go and in scope until the new ones stand, so it spans the whole
    // exchange.
    const ScrollPositionKeeper keep(scroll_, Qt::Vertical);
    while (QLayoutItem *item = cardsLayout_->takeAt(0)) {
        // The item doesn't own its widget, so both are deleted. An entry is a single card or a
        // host holding several, and deleting the host takes its cards along.
        delete item->widget();
        delete item;
    }

    // Quick summaries.
    if (!report.quickSummaries.isEmpty()) {
        QList<QWidget *> summaries;
        for (const ReportQuickSummary &summary : report.quickSummaries) {
            QVBoxLayout *body = nullptr;
            QFrame *card = reportCard(u"reportQuickSummary"_s, summary.title, cards_, body);
            body->addWidget(valueLine({u"Nakit"_s, formatOrderMoney(summary.cash)}, card));
            body->addWidget(valueLine({u"Kart"_s, formatOrderMoney(summary.creditCard)}, card));
            auto *divider = new QFrame(card);
            divider->setObjectName(u"reportDivider"_s);
            divider->setFixedHeight(1);
            body->addWidget(divider);
            body->addWidget(valueLine({u"Toplam"_s, formatOrderMoney(summary.total), true}, card));
            summaries.append(card);
        }
        cardsLayout_->addWidget(grid(
            [](int width) {
                // Checked from the widest down: four columns, then two, then one. There is no step
                // with three.
                return width >= fourSummariesBreakpoint ? 4 : width >= twoSummariesBreakpoint ? 2 : 1;
            },
            summarySpacing, summaries, cards_, u"reportQuickSummaries"_s));
    }

    const ReportBusinessHealth &health = report.businessHealth;
    const ReportKpis &kpis = report.kpis;
    cardsLayout_->addWidget(pair(
        linesCard(u"İşletme Sağlığı"_s,
                  {{u"En çok satan"_s, health.topProduct},
                   {u"Ortalama adisyon"_s, formatOrderMoney(health.averageOrder)},
                   {u"Misafir"_s, QString::number(health.guests)},
                   {u"Satılan ürün"_s, QString::number(health.totalItems)},
                   {u"Yoğun saat"_s, health.busyHour},
                   {u"Ciro değişimi"_s, health.revenueChange, true}},
                  cards_),
        linesCard(u"KPI Özeti"_s,
                  {{u"Toplam ciro"_s, formatOrderMoney(kpis.totalRevenue), true},
                   {u"Adisyon sayısı"_s, QString::number(kpis.orderCount)},
                   {u"Ort. adisyon"_s, formatOrderMoney(kpis.averageOrderTotal)},
                   {u"Ort. ürün"_s, QString::number(kpis.averageItems, 'f', 1)},
                   {u"Yoğun gün"_s, kpis.busyDay},
                   {u"Yoğun saat"_s, kpis.busyHour}},
                  cards_),
        cards_));

    cardsLayout_->addWidget(pair(linesCard(u"En Çok Satan 5 Ürün"_s, productLines(report.topProducts), cards_),
                                 linesCard(u"En Az Satan 5 Ürün"_s, productLines(report.lowProducts), cards_),
                                 cards_));

    QList<LineSpec> hourly;
    for (const ReportHourly &row : report.hourly)
        hourly.append({row.hourRange, u"%1 adisyon · %2"_s.arg(row.orderCount).arg(formatOrderMoney(row.revenue))});
    QVBoxLayout *paymentsBody = nullptr;
    QFrame *payments = reportCard(u"reportCard-Ödeme Dağılımı"_s, u"Ödeme Dağılımı"_s, cards_, paymentsBody);
    if (report.payments.items.isEmpty())
        paymentsBody->addWidget(emptyLabel(emptyText, payments));
    for (const ReportPayment &payment : report.payments.items) {
        paymentsBody->addWidget(valueLine(
            {payment.label, formatOrderMoney(payment.total) + u" · "_s + percentText(payment.percent)}, payments));
        // The bar wants a share and not a percentage: 37.5 becomes 0.375. Rounding that leads
        // slightly past 100 is caught by the clamp in ShareBar.
        paymentsBody->addWidget(new ShareBar(payment.percent / 100.0, payments));
        paymentsBody->addSpacing(4);
    }
    paymentsBody->addStretch(1);
    cardsLayout_->addWidget(pair(linesCard(u"Saatlik Yoğunluk"_s, hourly, cards_), payments, cards_));

    QVBoxLayout *refundsBody = nullptr;
    QFrame *refunds = reportCard(u"reportCard-İade ve İptaller"_s, u"İade ve İptaller"_s, cards_, refundsBody);
    refundsBody->addWidget(valueLine({u"Toplam kayıt"_s, QString::number(report.refunds.orderCount)}, refunds));
    refundsBody->addWidget(
        valueLine({u"İade / iptal tutarı"_s, formatOrderMoney(report.refunds.total), true}, refunds));
    // The count and amount above are shown in any case; this note stands in for the platform lines
    // alone.
    if (report.refunds.platforms.isEmpty())
        refundsBody->addWidget(emptyLabel(u"Seçilen dönemde iade veya iptal yok."_s, refunds));
    for (const ReportRefundPlatform &platform : report.refunds.platforms)
        refundsBody->addWidget(valueLine({u"%1 (%2)"_s.arg(platform.platformName, QString::number(platform.orderCount)),
                                          formatOrderMoney(platform.total)},
                                         refunds));
    cardsLayout_->addWidget(refunds);

    QVBoxLayout *chartBody = nullptr;
    QFrame *chart = reportCard(u"reportCard-Ciro Grafiği"_s, u"Ciro Grafiği"_s, cards_, chartBody);
    // Decided by the labels, since the chart draws one bar per label and would be empty without
    // them, whatever the data holds.
    if (report.chart.labels.isEmpty())
        chartBody->addWidget(emptyLabel(emptyText, chart));
    else
        chartBody->addWidget(new RevenueChart(report.chart, chart));
    cardsLayout_->addWidget(chart);

    // The lines, bars and chart just made have no colours yet, so this has to follow the last
    // card.
    applyPalette();
}

// Styles the Qt widgets by style sheet and the self-painted ones by setter, looking the latter up
// by name because rebuildCards() keeps replacing them. Their classes have no Q_OBJECT, so the
// casts below are static and rest on the names: "reportLineLabel", "reportPaymentBar" and
// "reportRevenueChart" must stay reserved for those classes.
void TableReportsPage::applyPalette()
{
    const PanelPalette &p = palette_;
    // Naming the object keeps the background from spreading to the page's children, which a bare
    // rule would reach.
    setStyleSheet(u"QWidget#tableReportsPage { background: %1; }"_s.arg(cssColor(p.background())));
    spinner_->setColor(p.accent());
    loadingSpinner_->setColor(p.accent());
    scroll_->setIndicatorColor(p.accent());
    error_->setPanelPalette(p);
    scroll_->setStyleSheet(u"QScrollArea#reportScrollArea { background: transparent; border: none; }"_s
                           + panelScrollBarStyleSheet(p));
    scroll_->viewport()->setStyleSheet(u"background: transparent;"_s);
    QColor divider = p.border();
    // Set on the column, so cards added later take the rules without being styled one by one. The
    // rule with [strong="true"] is more specific than the plain one for values, so the accent
    // colour wins there.
    column_->setStyleSheet(
        u"QWidget#reportColumn, QWidget#reportCards, QWidget#reportFilterRowContent { background: transparent; }"
        u" QFrame[reportCard=\"true\"] { background: %1; border: 1px solid %2; border-radius: 12px; }"
        u" QLabel { background: transparent; border: none; color: %3; }"
        u" QLabel#reportLineValue { color: %3; }"
        u" QLabel#reportLineValue[strong=\"true\"] { color: %4; }"
        u" QLabel#reportEmpty, QLabel#reportDateCaption { color: %5; }"
        u" QLabel#reportReadError { color: #E74C3C; }"
        u" QFrame#reportDivider { background: %2; border: none; }"
        u" QFrame#reportStartDateBox, QFrame#reportEndDateBox { background: %1; border: 1px solid %2;"
        u" border-radius: 8px; }"
        u" QLineEdit#reportStartDate, QLineEdit#reportEndDate { background: transparent; border: none; color: %3;"
        u" padding: 0; }"
        u" QScrollArea#reportFilterRow { background: transparent; border: none; }"_s.arg(
            cssColor(p.surface()), cssColor(divider), cssColor(p.text()), cssColor(p.accent()),
            cssColor(p.mutedText()))
        + horizontalScrollBarStyle(p));
    filterRow_->viewport()->setStyleSheet(u"background: transparent;"_s);
    for (QPushButton *chip : std::as_const(chips_))
        chip->setStyleSheet(chipStyle(p));
    // A pixmap doesn't follow the style sheet's text colour, so the icons are drawn again in the
    // new one.
    for (QLabel *icon : column_->findChildren<QLabel *>(u"reportDateIcon"_s))
        icon->setPixmap(IconFont::pixmap(IconStyle::regular, calendarSymbol, 16, p.mutedText()));
    for (QWidget *label : column_->findChildren<QWidget *>(u"reportLineLabel"_s))
        static_cast<TwoLineLabel *>(label)->setColor(p.mutedText());
    QColor track = p.border();
    for (QWidget *bar : column_->findChildren<QWidget *>(u"reportPaymentBar"_s))
        static_cast<ShareBar *>(bar)->setColors(track, p.accent());
    for (QWidget *chart : column_->findChildren<QWidget *>(u"reportRevenueChart"_s))
        static_cast<RevenueChart *>(chart)->setColors(p.accent(), p.mutedText());
    productSearch_->setPanelPalette(p);
    productTable_->setPanelPalette(p);
    // An open picker has a style sheet and date formats of its own, so it is recoloured
    // separately. selectDate() stores a DatePickerPopup here, which the cast relies on.
    if (picker_)
        static_cast<DatePickerPopup *>(picker_.data())->setPanelPalette(p);
}

// An equal palette returns early, which spares setting the style sheets again and having Qt
// restyle the whole page.
void TableReportsPage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    applyPalette();
}

} // namespace velnora

#include "table_reports_page.moc"
