/*
 * Gathers what table pages share: ordering cell values, changing and folding case by Turkish
 * rules, and building small cell widgets and button styles. compareTableValues picks a comparison
 * by the types of both values and falls back to text when they don't pair up. The case functions
 * map the dotted and dotless i themselves before Qt's default mapping handles the rest.
 * searchFolded instead merges all four, and matchesSearch relies on its query having gone through
 * it already.
 */
#include "core/widgets/table_helpers.h"

#include "core/theme/panel_style.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace velnora {

namespace {

bool isNone(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool isNumber(const QVariant &v)
{
    // Bool is not listed, so a bool beside a number is compared as text: true against 1 becomes
    // "true" against "1" and sorts after it.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant &v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

int sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

QString textForm(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

// Only paints; it handles no mouse events of its own.
class DragHandle : public QWidget {
public:
    DragHandle(const QColor &color, QWidget *parent) : QWidget(parent), color_(color) { setFixedSize(22, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        const qreal barWidth = 20, barHeight = 1.5, left = (width() - barWidth) / 2;
        // At the fixed height of 18 the gap is (18 - 4.5) / 2 = 6.75, so the bars start at 0, 8.25
        // and 16.5 and the last ends at the bottom edge.
        const qreal gap = (height() - 3 * barHeight) / 2; // bars spaced evenly from top to bottom
        for (int i = 0; i < 3; ++i) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(left, i * (barHeight + gap), barWidth, barHeight), 2, 2);
            painter.drawPath(bar);
        }
    }

private:
    QColor color_;
};

QString actionButtonStyle(const char *background, const char *text, const char *border)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: 7px;"
                          " padding: 0 18px; min-height: 42px; max-height: 42px; font-weight: 400; }"
                          " QPushButton:disabled { color: #8a8d90; }")
        .arg(QLatin1String(background), QLatin1String(text), QLatin1String(border));
}

} // namespace

int compareTableValues(const QVariant &a, const QVariant &b)
{
    // Settled before any type check, so the later branches see only real values; two missing
    // values tie, which lets a stable sort keep their order.
    const bool aNone = isNone(a), bNone = isNone(b);
    if (aNone && bNone)
        return 0;
    if (aNone)
        return -1;
    if (bNone)
        return 1;
    if (isNumber(a) && isNumber(b)) {
        // Integers stay out of double, which can't tell neighbours apart beyond 2^53:
        // 9007199254740992 and 9007199254740993 would come out equal.
        if (isInteger(a) && isInteger(b)) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return sign(a.toDouble() - b.toDouble());
    }
    if (a.typeId() == QMetaType::Bool && b.typeId() == QMetaType::Bool)
        return int(a.toBool()) - int(b.toBool());
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Reached by texts and by mixed types. The order goes by character code, not by locale or
    // numeric value, so the text "10" comes before "9".
    const QString x = textForm(a).toLower(), y = textForm(b).toLower();
    const int order = x.compare(y, Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString turkishUpper(const QString &text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString mapped;
    mapped.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar c = composed.at(i);
        // Done before toUpper, whose default mapping would turn i into a dotless I.
        if (c == u'i') {
            mapped += QChar(0x0130); // İ
            if (i + 1 < composed.size() && composed.at(i + 1) == QChar(0x0307))
                ++i; // a dot written after the i is the İ's own
        } else if (c == QChar(0x0131)) { // ı
            mapped += u'I';
        } else {
            mapped += c;
        }
    }
    return mapped.toUpper().normalized(QString::NormalizationForm_C);
}

QString turkishLower(const QString &text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString mapped;
    mapped.reserve(composed.size());
    for (const QChar c : composed) {
        if (c == QChar(0x0130)) // İ
            mapped += u'i';
        else if (c == u'I')
            mapped += QChar(0x0131); // ı
        else
            mapped += c;
    }
    return mapped.toLower().normalized(QString::NormalizationForm_C);
}

QString searchFolded(const QString &text)
{
    // Text below U+0300 (Latin letters, no combining marks) is composed already and folds letter by
    // letter: the quick way for the names a search goes through at every key.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x0300; })) {
        // The buffer starts uninitialised; each pass of the loop writes exactly one character, so
        // it is filled to the end. "IŞIK" and "Işık" both come out as "işik". A branch that wrote
        // none or two would break this.
        QString folded(text.size(), Qt::Uninitialized);
        QChar *out = folded.data();
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            if (unit == u'I' || unit == u'i' || unit == u'\u0130' || unit == u'\u0131')
                *out++ = u'i';
            else if (unit < 0x80)
                *out++ = unit >= u'A' && unit <= u'Z' ? QChar(unit + (u'a' - u'A')) : c;
            else
                *out++ = c.toCaseFolded();
        }
        return folded;
    }
    // Composed first, so that an I followed by a combining dot is the one letter İ.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString folded;
    folded.reserve(composed.size());
    for (const QChar c : composed) {
        const char16_t unit = c.unicode();
        // All four are replaced before the final toCaseFolded, which would otherwise keep ı apart
        // from i and expand İ into an i with a combining dot.
        if (unit == u'I' || unit == u'i' || unit == u'\u0130' || unit == u'\u0131') {
            folded += u'i';
        } else if (unit == u'\u0307' && folded.endsWith(u'i')) {
            continue; // the dot of a decomposed İ
        } else {
            folded += c;
        }
    }
    return folded.toCaseFolded();
}

bool matchesSearch(const QString &text, const QString &foldedQuery)
{
    // Only the text is folded here, so a caller testing many rows folds its query once. An
    // unfolded query such as "Irem" would never match, since folded text holds no capital I. The
    // match may start anywhere in the text.
    return foldedQuery.isEmpty() || searchFolded(text).contains(foldedQuery);
}

QWidget *rightAlignedTableCell(QWidget *content, QWidget *parent)
{
    // Adding the content to the layout makes the cell its parent, so deleting the cell deletes the
    // content too. Without a parent, the cell itself belongs to the caller.
    auto *cell = new QWidget(parent);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

QWidget *tableDragHandle(const QColor &color, QWidget *parent)
{
    return new DragHandle(color, parent);
}

QString tablePrimaryActionButtonStyle(const PanelPalette &palette)
{
    // The pointer into the temporary byte array stays valid until the full expression ends, and by
    // then the helper has copied the characters into its own string.
    return actionButtonStyle("#111314", "#ffffff", darkFillBorder(palette).toLatin1().constData());
}

QString tableSecondaryActionButtonStyle()
{
    return actionButtonStyle("#ffffff", "#111314", "1px solid #111314");
}

// The palette's border is written into the style sheet as text, so call this again when the
// palette changes.
void applyTablePrimaryActionButtonStyle(QPushButton *button, const PanelPalette &palette)
{
    button->setStyleSheet(tablePrimaryActionButtonStyle(palette));
    button->setFixedHeight(42);
}

// Takes no palette because the colours are fixed; one call is enough.
void applyTableSecondaryActionButtonStyle(QPushButton *button)
{
    button->setStyleSheet(tableSecondaryActionButtonStyle());
    button->setFixedHeight(42);
}

} // namespace velnora
