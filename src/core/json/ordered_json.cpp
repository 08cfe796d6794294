/*
 * Keeps JSON as a tree whose objects store their members in a list, writes that tree as text or as
 * a QJsonValue, and reads the member order back from existing text. A node starts from a factory
 * or from a QJsonValue and is filled by insert and append; toJson then walks it with write, which
 * sends scalars and keys through appendScalar. The scanner behind objectMemberOrder works apart
 * from the tree: one recursive pass over the bytes advances a single read position, and a false
 * from a nested step ends the whole walk.
 */
#include "core/json/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <limits>

namespace velnora {

namespace {

// The JSON text of one scalar as Qt's writer gives it, by way of a one-element document.
QByteArray qtScalarText(const QJsonValue &value)
{
    // The document needs an array or object at the top, so 1.5 is written as [1.5] and the first
    // and last byte are cut off again.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// A text that Qt writes as it is, in UTF-8 between quotes: no control character, quote,
// backslash or surrogate (Qt escapes the first three and a lone surrogate).
bool writtenVerbatim(const QString &text)
{
    // A valid surrogate pair fails this test too; that only sends the text through Qt's writer.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u'"' || u == u'\\' || QChar::isSurrogate(u))
            return false;
    }
    return true;
}

// The JSON text of one scalar, with Qt's own escaping and number form; the common texts and
// numbers are written directly, the rest through Qt's writer.
void appendScalar(QByteArray &out, const QJsonValue &value)
{
    // Returning means the text is already appended; a break leaves the value to Qt's writer at the
    // end.
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::String: {
        const QString text = value.toString();
        if (!writtenVerbatim(text))
            break;
        out += '"';
        out += text.toUtf8();
        out += '"';
        return;
    }
    case QJsonValue::Double: {
        // The smallest qint64 marks "no integer", so a fraction such as 2.5, and that smallest
        // value itself, go to Qt's writer. Below 2^53 in magnitude a double holds integers
        // exactly, so the short path loses no digits: 3.0 gives 3.
        const double number = value.toDouble();
        // An integer held as such is written with all its digits, a double in its shortest form.
        const qint64 integer = value.toInteger(std::numeric_limits<qint64>::min());
        if (integer != std::numeric_limits<qint64>::min() && double(integer) == number
            && std::abs(number) < 9007199254740992.0) {
            out += QByteArray::number(integer);
            return;
        }
        break;
    }
    default:
        break;
    }
    out += qtScalarText(value);
}

// With indent 2 and level 3 this writes a line break and six blanks; with indent 0 it writes
// nothing, which makes the compact form.
void newLine(QByteArray &out, int indent, int level)
{
    if (indent <= 0)
        return;
    out += '\n';
    out += QByteArray(indent * level, ' ');
}

} // namespace

// Nested values are converted by this same constructor, level by level. Members arrive in
// QJsonObject's sorted order, so only later insert calls add keys in an order of the caller's
// choice.
OrderedJson::OrderedJson(const QJsonValue &scalar)
{
    if (scalar.isObject()) {
        kind_ = Kind::object;
        const QJsonObject object = scalar.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            members_.emplace_back(it.key(), OrderedJson(it.value()));
    } else if (scalar.isArray()) {
        kind_ = Kind::array;
        for (const QJsonValue &element : scalar.toArray())
            elements_.emplace_back(element);
    } else {
        scalar_ = scalar;
    }
}

OrderedJson OrderedJson::object()
{
    OrderedJson value;
    value.kind_ = Kind::object;
    return value;
}

OrderedJson OrderedJson::array()
{
    OrderedJson value;
    value.kind_ = Kind::array;
    return value;
}

// A key already present keeps its place and only its value changes: inserting a, b and a again
// writes a before b. The search is linear, so the cost of filling an object grows with the square
// of its members. The value must be an object; the assertion checks this in debug builds only.
OrderedJson &OrderedJson::insert(const QString &key, OrderedJson value)
{
    Q_ASSERT(kind_ == Kind::object);
    for (auto &[existing, member] : members_) {
        if (existing == key) {
            member = std::move(value);
            return *this;
        }
    }
    members_.emplace_back(key, std::move(value));
    return *this;
}

OrderedJson &OrderedJson::append(OrderedJson value)
{
    Q_ASSERT(kind_ == Kind::array);
    elements_.push_back(std::move(value));
    return *this;
}

QByteArray OrderedJson::toJson(int indent) const
{
    QByteArray out;
    write(out, indent, 0);
    return out;
}

// `level` is the depth of the value itself: its members stand one level deeper and its closing
// bracket returns to `level`. Empty objects and arrays are closed at once, without a line break
// even when indenting.
void OrderedJson::write(QByteArray &out, int indent, int level) const
{
    switch (kind_) {
    case Kind::scalar:
        appendScalar(out, scalar_);
        return;
    case Kind::object: {
        if (members_.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto &[key, member] : members_) {
            if (!first)
                out += ',';
            first = false;
            newLine(out, indent, level + 1);
            // The key takes the same path as a string value, so both are escaped alike.
            appendScalar(out, QJsonValue(key));
            out += indent > 0 ? ": " : ":";
            member.write(out, indent, level + 1);
        }
        newLine(out, indent, level);
        out += '}';
        return;
    }
    case Kind::array: {
        if (elements_.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const OrderedJson &element : elements_) {
            if (!first)
                out += ',';
            first = false;
            newLine(out, indent, level + 1);
            element.write(out, indent, level + 1);
        }
        newLine(out, indent, level);
        out += ']';
        return;
    }
    }
}

// Converts the children first, then stores them by value in the Qt container.
QJsonValue OrderedJson::toJsonValue() const
{
    switch (kind_) {
    case Kind::scalar:
        return scalar_;
    case Kind::object: {
        QJsonObject object;
        for (const auto &[key, member] : members_)
            object.insert(key, member.toJsonValue());
        return object;
    }
    case Kind::array: {
        QJsonArray array;
        for (const OrderedJson &element : elements_)
            array.append(element.toJsonValue());
        return array;
    }
    }
    return {};
}

namespace {

// Walks JSON text without building it, to learn the order of an object's member names.
class MemberOrderScanner {
public:
    explicit MemberOrderScanner(const QByteArray &text) : text_(text) {}

    // Reads one value; when it is the object at the end of `path`, collects its member names.
    bool value(const QStringList &path, int depth, QStringList &names)
    {
        // `depth` counts the path names matched so far, and -1 marks a branch that has left the
        // path. Each call consumes exactly one value, so the caller finds the read position just
        // after it.
        skipBlanks();
        if (at_ >= text_.size())
            return false;
        const char c = text_[at_];
        if (c == '{')
            return object(path, depth, names);
        if (c == '[') {
            ++at_;
            skipBlanks();
            if (peek(']'))
                return true;
            for (;;) {
                // Elements get depth -1 because a path holds member names only; an object inside
                // an array is walked but its names are not collected.
                if (!value(path, -1, names))
                    return false;
                skipBlanks();
                if (peek(']'))
                    return true;
                if (!peek(','))
                    return false;
            }
        }
        if (c == '"') {
            QString ignored;
            return string(ignored);
        }
        // A number or literal runs up to the next delimiter. A zero byte also stops it, since
        // strchr finds the terminator of its own list.
        while (at_ < text_.size() && !strchr(",]} \t\r\n", text_[at_]))
            ++at_;
        return true;
    }

private:
    bool object(const QStringList &path, int depth, QStringList &names)
    {
        // With the path a, b the top object has depth 0, the one under a has 1, and the one under
        // b has 2, the target. An empty path makes the top object the target.
        const bool target = depth == path.size();
        ++at_;
        skipBlanks();
        if (peek('}'))
            return true;
        for (;;) {
            skipBlanks();
            QString key;
            if (!string(key))
                return false;
            skipBlanks();
            if (!peek(':'))
                return false;
            // Names are added as they are met, so one written twice in the text is listed twice.
            if (target)
                names.append(key);
            const bool onPath = depth >= 0 && depth < path.size() && path[depth] == key;
            // Values off the path, and those inside the target, must still be walked to find where
            // the next member starts.
            if (!value(path, onPath ? depth + 1 : -1, names))
                return false;
            skipBlanks();
            if (peek('}'))
                return true;
            if (!peek(','))
                return false;
        }
    }

    // Reads one quoted string and decodes it into `out`; false when no quote stands here or the
    // closing one is missing.
    bool string(QString &out)
    {
        if (!peek('"'))
            return false;
        // peek has already passed the opening quote, so the slice starts one byte back. A
        // backslash skips the byte after it, which keeps \" from ending the string; at the end of
        // the text this can step past the size, hence the >= below.
        const qsizetype start = at_ - 1;
        while (at_ < text_.size() && text_[at_] != '"')
            at_ += text_[at_] == '\\' ? 2 : 1;
        if (at_ >= text_.size())
            return false;
        ++at_;
        // The JSON reader decodes the escapes of the name.
        const QJsonDocument document = QJsonDocument::fromJson("[" + text_.mid(start, at_ - start) + "]");
        out = document.array().at(0).toString();
        return true;
    }

    // Moves past the byte when it matches, and leaves the position alone otherwise.
    bool peek(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void skipBlanks()
    {
        // strchr also matches a zero byte through its terminator, so that byte is ruled out
        // separately.
        while (at_ < text_.size() && strchr(" \t\r\n", text_[at_]) && text_[at_] != '\0')
            ++at_;
    }

    // Held by reference: the text must outlive the scanner.
    const QByteArray &text_;
    qsizetype at_ = 0;
};

} // namespace

// Names gathered before a failed walk are dropped, so the caller does not get a partial order.
QStringList objectMemberOrder(const QByteArray &jsonText, const QStringList &path)
{
    QStringList names;
    MemberOrderScanner scanner(jsonText);
    if (!scanner.value(path, 0, names))
        return {};
    return names;
}

} // namespace velnora
