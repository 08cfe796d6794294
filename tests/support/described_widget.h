#pragma once

// A widget named for a failure message: its class, object name and, for a button, its text.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace velnora::test {

inline QString describe(const QWidget &widget)
{
    QString text;
    if (auto *button = qobject_cast<const QAbstractButton *>(&widget))
        text = button->text();
    return QStringLiteral("%1 '%2' \"%3\"")
        .arg(QString::fromLatin1(widget.metaObject()->className()), widget.objectName(), text);
}

} // namespace velnora::test
