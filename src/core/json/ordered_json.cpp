#include "core/json/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velnora {

namespace {

// The JSON text of one scalar, with Qt's own escaping and number form.
QByteArray scalarText(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QByteArrayLiteral("null");
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

void newLine(QByteArray &out, int indent, int level)
{
    if (indent <= 0)
        return;
    out += '\n';
    out += QByteArray(indent * level, ' ');
}

} // namespace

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

void OrderedJson::write(QByteArray &out, int indent, int level) const
{
    switch (kind_) {
    case Kind::scalar:
        out += scalarText(scalar_);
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
            out += scalarText(QJsonValue(key));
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

} // namespace velnora
