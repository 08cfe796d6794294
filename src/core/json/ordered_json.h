#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace velnora {

// A JSON value whose objects keep their keys in insertion order (QJsonObject sorts them), for
// files and bodies whose key order is fixed.
class OrderedJson {
public:
    OrderedJson() = default; // null
    OrderedJson(const QJsonValue &scalar); // NOLINT: implicit on purpose; objects/arrays are converted

    static OrderedJson object();
    static OrderedJson array();

    // Adds a member to an object, keeping the order of the calls.
    OrderedJson &insert(const QString &key, OrderedJson value);
    // Adds an element to an array.
    OrderedJson &append(OrderedJson value);

    bool isObject() const { return kind_ == Kind::object; }
    bool isArray() const { return kind_ == Kind::array; }

    // `indent` blanks per level, one member or element a line; 0 gives the compact form.
    QByteArray toJson(int indent = 0) const;
    // The same value as a QJsonValue (key order lost).
    QJsonValue toJsonValue() const;

private:
    enum class Kind { scalar, object, array };
    void write(QByteArray &out, int indent, int level) const;

    Kind kind_ = Kind::scalar;
    QJsonValue scalar_;
    std::vector<std::pair<QString, OrderedJson>> members_;
    std::vector<OrderedJson> elements_;
};

// The member names of the object reached through `path` (member names from the top) in the
// order the JSON text writes them; empty when the text is not JSON or holds no object there.
QStringList objectMemberOrder(const QByteArray &jsonText, const QStringList &path);

} // namespace velnora
