#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace velnora {

// Tells whether the internet is reachable; the connection monitor asks it when the health
// request failed. Tests hand in their own.
using InternetProbe = std::function<QCoro::Task<bool>()>;

// Looks up `host` by name (any address family): true when an address came back.
InternetProbe hostLookupInternetProbe(QString host);

} // namespace velnora
