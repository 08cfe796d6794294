/*
 * Wraps Qt's callback-based host lookup in a coroutine that answers yes or no.
 */
#include "core/network/internet_probe.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QHostInfo>
#include <QObject>

#include <memory>

namespace velnora {

namespace {

class LookupWatch : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool found = false;

signals:
    void finished();
};

QCoro::Task<bool> lookUp(QString host)
{
    auto watch = std::make_unique<LookupWatch>();
    LookupWatch *raw = watch.get();
    // The watch is the context object and lives in the coroutine frame until the result is read. A
    // lookup error leaves found false.
    QHostInfo::lookupHost(host, raw, [raw](const QHostInfo &info) {
        bool found = false;
        if (info.error() == QHostInfo::NoError) {
            for (const QHostAddress &address : info.addresses()) {
                if (!address.isNull()) {
                    found = true;
                    break;
                }
            }
        }
        raw->found = found;
        raw->done = true;
        emit raw->finished();
    });
    // If the callback has already run, its signal is past and waiting for it would never end.
    if (!watch->done)
        co_await qCoro(raw, &LookupWatch::finished);
    co_return watch->found;
}

} // namespace

InternetProbe hostLookupInternetProbe(QString host)
{
    // lookUp() takes its own copy of the host, so a running lookup does not depend on this
    // function object.
    return [host]() { return lookUp(host); };
}

} // namespace velnora

#include "internet_probe.moc"
