#pragma once

#include <QCoreApplication>
#include <QStringList>

namespace velnora::bench {

// Every benchmark takes --small: one short run at a small size that only shows the benchmark still
// works (CTest runs each so); without it, the sizes its goals are stated for.
inline bool smallRun()
{
    return QCoreApplication::arguments().contains(QStringLiteral("--small"));
}

// The arguments after the program's name, without --small.
inline QStringList positionalArguments()
{
    QStringList arguments = QCoreApplication::arguments().mid(1);
    arguments.removeAll(QStringLiteral("--small"));
    return arguments;
}

} // namespace velnora::bench
