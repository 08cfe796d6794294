/*
 * Turns connection probes into outage incidents, stores them on the device and uploads them in
 * batches. Starting, probe handling and the upload of a refresh run as steps of one queue, so a
 * step that suspends on storage or network ends before the next one touches the state. A failing
 * probe opens or updates the active incident; a successful one closes it into the pending and
 * recent lists. Pending incidents stay until a submit succeeds. After a suspension, a QPointer
 * tells whether the service still exists before its members are used.
 */
#include "core/diagnostics/connectivity_diagnostics_service.h"

#include "build_config.h"

#include <QCoroSignal>
#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velnora {

namespace {

const QString serverListFailed = u"Sunucu logları alınamadı. Bu cihazdaki yerel kayıtlar gösteriliyor."_s;

// The sort is stable: incidents with equal start times keep their order, so localEntries keeps the
// active one ahead of recent ones that started with it.
void sortNewestFirst(QList<ConnectivityIncident> &incidents)
{
    std::stable_sort(incidents.begin(), incidents.end(),
                     [](const ConnectivityIncident &a, const ConnectivityIncident &b) { return a.startedAt > b.startedAt; });
}

// Returns a new list with the incident first. When the list is already full, its last entry falls
// off. Ids are not compared, so an incident already listed would appear twice.
QList<ConnectivityIncident> prependCapped(const ConnectivityIncident &incident, const QList<ConnectivityIncident> &list)
{
    QList<ConnectivityIncident> result;
    result.reserve(std::min<qsizetype>(list.size() + 1, ConnectivityDiagnosticsStore::maxListEntries));
    result.append(incident);
    for (const ConnectivityIncident &existing : list) {
        if (result.size() >= ConnectivityDiagnosticsStore::maxListEntries)
            break;
        result.append(existing);
    }
    return result;
}

} // namespace

// Tells a waiting caller that its step has run, and how.
struct ConnectivityDiagnosticsService::StepDone : QObject {
    Q_OBJECT
public:
    // A step that never suspends ends before its caller starts to wait. The flag tells the caller
    // so, as it would otherwise await a signal that has already been emitted.
    bool finished = false;
    std::exception_ptr error;

    void finish()
    {
        finished = true;
        emit completed();
    }

signals:
    void completed();
};

ConnectivityDiagnosticsService::ConnectivityDiagnosticsService(
    std::unique_ptr<ConnectivityDiagnosticsApiService> api, AccessTokenProvider accessToken,
    ConnectivityDiagnosticsStore store, VersionProvider version, QObject *parent)
    : ChangeNotifier(parent), api_(std::move(api)), accessToken_(std::move(accessToken)), store_(store),
      version_(std::move(version))
{
}

// Ends the probe connection while the members still exist; QObject's own destructor would drop it
// only after they are gone.
ConnectivityDiagnosticsService::~ConnectivityDiagnosticsService()
{
    if (probeConnection_)
        disconnect(probeConnection_);
}

QString ConnectivityDiagnosticsService::packageVersion()
{
    return QStringLiteral(VELNORA_BUILD_VERSION) + u'+' + QStringLiteral(VELNORA_BUILD_NUMBER);
}

void ConnectivityDiagnosticsService::notify()
{
    if (!disposed_)
        notifyListeners();
}

// ---- the chain of steps ----

void ConnectivityDiagnosticsService::appendStep(Step step)
{
    steps_.push_back(std::move(step));
    if (!draining_)
        drain(); // runs until its first suspension; the task ends on its own
}

// Works through the queue one step at a time. While it is suspended draining_ stays set, so
// appendStep only queues and no second loop can overlap this one.
QCoro::Task<void> ConnectivityDiagnosticsService::drain()
{
    QPointer<ConnectivityDiagnosticsService> self(this);
    draining_ = true;
    while (!steps_.empty()) {
        // Held in this frame until the work ends, because the coroutine may still use the captures
        // of the function that made it.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        std::exception_ptr error;
        try {
            co_await step.work();
        } catch (...) {
            // A failed step does not stop those behind it. Its error goes to the waiting caller,
            // or is dropped when the step has none, as with probes from onProbe.
            error = std::current_exception();
        }
        if (step.done) {
            // Set before finish(), whose signal lets the waiting caller read it.
            step.done->error = error;
            step.done->finish();
        }
        if (!self)
            co_return;
    }
    draining_ = false;
}

// Queues the work, waits until it has run and rethrows its failure here. It must not be awaited
// from inside a step: that step would wait for one queued behind itself, and neither would end.
QCoro::Task<void> ConnectivityDiagnosticsService::runInChain(std::function<QCoro::Task<void>()> work)
{
    auto done = std::make_shared<StepDone>();
    appendStep(Step{std::move(work), done});
    if (!done->finished)
        co_await qCoro(done.get(), &StepDone::completed);
    if (done->error)
        std::rethrow_exception(done->error);
}

// Queues an empty step, so it returns once the steps queued before it have run; steps added later
// are not waited for.
QCoro::Task<void> ConnectivityDiagnosticsService::whenIdle()
{
    // g++ 12 may destroy a temporary of a co_await expression twice: keep the step in a local.
    std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
    co_await runInChain(std::move(nothing));
}

// ---- start, stop, dispose ----

QCoro::Task<void> ConnectivityDiagnosticsService::start(ApiConnectionController &monitor)
{
    if (monitor_ || disposed_)
        co_return;
    // Set before the step runs, so a second start() during the wait returns at once.
    monitor_ = &monitor;
    // stop() raises the number too. If this start gets 1 and a stop makes it 2, the queued step
    // still loads the state but does not connect.
    const quint64 generation = ++generation_;
    // Raw pointers only in the step's captures and parameters: with g++ 12 a QPointer copied
    // into a coroutine through a std::function capture is released twice.
    ApiConnectionController *target = &monitor;
    std::function<QCoro::Task<void>()> work = [this, target, generation] { return startStep(target, generation); };
    co_await runInChain(std::move(work));
}

QCoro::Task<void> ConnectivityDiagnosticsService::startStep(ApiConnectionController *target, quint64 generation)
{
    QPointer<ApiConnectionController> monitor(target);
    QPointer<ConnectivityDiagnosticsService> self(this);
    bool listening = false;
    try {
        ConnectivityDiagnosticsState loaded = co_await store_.load();
        if (!self)
            co_return;
        state_ = std::move(loaded);
        versionText_ = version_();
        if (osVersion_.isEmpty())
            osVersion_ = currentOsVersionText();
        if (generation != generation_ || !monitor || disposed_)
            co_return; // stopped while waiting for its turn
        // Probes that arrive while the rest of this step is suspended are queued by onProbe and
        // handled after it.
        probeConnection_ = connect(monitor.data(), &ChangeNotifier::changed, this,
                                   &ConnectivityDiagnosticsService::onProbe);
        listening = true;
        // A probe finished before the connection was made signals no more, so its result is taken
        // up here.
        if (const std::optional<ApiConnectionProbe> probe = monitor->lastProbe()) {
            co_await processProbe(*probe);
            if (!self)
                co_return;
        }
        // Offers incidents left from an earlier run even if there is no probe yet; with nothing
        // pending it returns at once.
        co_await flushPending();
        if (!self)
            co_return;
        publishLocalEntries();
    } catch (...) {
        // Not listening yet: a later start may try again.
        if (self && !listening && generation == generation_)
            monitor_ = nullptr;
        throw;
    }
}

// Leaves the state and its pending incidents in place, so a later start() can follow. Raising the
// generation cancels a start step that has not connected yet.
void ConnectivityDiagnosticsService::stop()
{
    if (probeConnection_)
        disconnect(probeConnection_);
    probeConnection_ = {};
    monitor_ = nullptr;
    serverEntries_.reset();
    ++generation_;
}

// Final, unlike stop(): start() and onProbe() do nothing afterwards and no listener is notified.
// Further calls have no effect.
void ConnectivityDiagnosticsService::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    stop();
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

// ---- probe steps ----

void ConnectivityDiagnosticsService::onProbe()
{
    if (!monitor_ || disposed_)
        return;
    const std::optional<ApiConnectionProbe> probe = monitor_->lastProbe();
    if (!probe)
        return;
    // Copied now, since the monitor may hold a newer probe by the time the step runs.
    const ApiConnectionProbe taken = *probe;
    appendStep(Step{[this, taken] { return processProbe(taken); }, nullptr});
}

// Applies one probe to the incident state. Two failing probes and then a successful one give a
// single incident: opened, updated, closed.
QCoro::Task<void> ConnectivityDiagnosticsService::processProbe(ApiConnectionProbe probe)
{
    QPointer<ConnectivityDiagnosticsService> self(this);
    if (!state_) {
        ConnectivityDiagnosticsState loaded = co_await store_.load();
        if (!self)
            co_return;
        // Tested again because the state may have been set while the load was suspended.
        if (!state_)
            state_ = std::move(loaded);
    }
    switch (probe.status) {
    case ApiConnectionStatus::checking:
        co_return;
    case ApiConnectionStatus::connected:
        if (state_->active) {
            const ConnectivityIncident closed = state_->active->close(probe);
            // Clears the active incident and enters its closed form in both lists in one change:
            // pending feeds the upload, recent the display.
            state_ = state_->copyWith({.clearActive = true,
                                       .pending = prependCapped(closed, state_->pending),
                                       .recent = prependCapped(closed, state_->recent)});
            // Saved before the upload, so the closed incident is on the device even if the process
            // ends during the request.
            co_await store_.save(*state_);
            if (!self)
                co_return;
        }
        // Runs even when no incident was closed, so each successful probe retries what earlier
        // uploads left.
        co_await flushPending();
        if (!self)
            co_return;
        break;
    case ApiConnectionStatus::deviceOffline:
    case ApiConnectionStatus::apiUnavailable: {
        if (osVersion_.isEmpty())
            osVersion_ = currentOsVersionText();
        // A change between device offline and API unavailable continues the same incident; only a
        // successful probe closes it.
        const ConnectivityIncident incident =
            state_->active ? state_->active->updateFromProbe(probe)
                           : ConnectivityIncident::openedBy(probe, ConnectivityDiagnosticsStore::newIncidentId(),
                                                            state_->deviceId, versionText_, osVersion_);
        state_ = state_->copyWith({.active = incident});
        co_await store_.save(*state_);
        if (!self)
            co_return;
        break;
    }
    }
    publishLocalEntries();
}

// Sends at most one batch; the rest waits for a later call. A missing token or a failed submit
// leaves everything pending without an error. It does not update the shown list, which is left to
// the callers.
QCoro::Task<void> ConnectivityDiagnosticsService::flushPending()
{
    if (!state_ || state_->pending.isEmpty())
        co_return;
    QPointer<ConnectivityDiagnosticsService> self(this);
    std::optional<QString> token;
    try {
        token = co_await accessToken_();
    } catch (...) {
        token.reset();
    }
    if (!self || !state_ || !token || token->isEmpty())
        co_return;

    const QList<ConnectivityIncident> batch = state_->pending.mid(0, uploadBatchSize);
    bool sent = false;
    try {
        co_await api_->submit(*token, batch);
        sent = true;
    } catch (...) {
        sent = false; // stays pending; offered again at the next upload
    }
    if (!self || !sent || !state_)
        co_return;

    // Sent incidents are removed by id: with a, b and c pending and a and b sent, c stays.
    QSet<QString> sentIds;
    for (const ConnectivityIncident &incident : batch)
        sentIds.insert(incident.incidentId);
    QList<ConnectivityIncident> pending;
    for (const ConnectivityIncident &incident : state_->pending) {
        if (!sentIds.contains(incident.incidentId))
            pending.append(incident);
    }
    QList<ConnectivityIncident> recent = state_->recent;
    for (ConnectivityIncident &incident : recent) {
        // Once marked, the local copy no longer overrides the server's in shownEntries.
        if (sentIds.contains(incident.incidentId))
            incident.synced = true;
    }
    state_ = state_->copyWith({.pending = pending, .recent = recent});
    if (serverEntries_) {
        // The server holds them now, as a refresh would list them.
        for (ConnectivityIncident incident : batch) {
            incident.synced = true;
            const auto same = std::find_if(serverEntries_->begin(), serverEntries_->end(),
                                           [&](const ConnectivityIncident &listed) {
                                               return listed.incidentId == incident.incidentId;
                                           });
            if (same != serverEntries_->end())
                *same = incident;
            else
                serverEntries_->append(incident);
        }
    }
    co_await store_.save(*state_);
}

// ---- what the log page reads ----

QList<ConnectivityIncident> ConnectivityDiagnosticsService::localEntries() const
{
    QList<ConnectivityIncident> entries;
    if (!state_)
        return entries;
    if (state_->active)
        entries.append(*state_->active);
    entries.append(state_->recent);
    sortNewestFirst(entries);
    return entries;
}

// Later entries replace earlier ones with the same id. If the server lists A and B and this device
// holds unsynced B and C, the result is A, the local B and C, newest first. Local entries already
// synced are left out, even if the server's list lacks them.
QList<ConnectivityIncident> ConnectivityDiagnosticsService::shownEntries() const
{
    if (!serverEntries_)
        return localEntries();
    // The server's copy, unless this device holds a change it has not sent yet.
    QList<ConnectivityIncident> merged;
    QHash<QString, qsizetype> positions;
    auto put = [&](const ConnectivityIncident &incident) {
        const auto found = positions.constFind(incident.incidentId);
        if (found != positions.constEnd()) {
            merged[*found] = incident;
        } else {
            positions.insert(incident.incidentId, merged.size());
            merged.append(incident);
        }
    };
    for (const ConnectivityIncident &incident : *serverEntries_)
        put(incident);
    for (const ConnectivityIncident &incident : localEntries()) {
        if (!incident.synced)
            put(incident);
    }
    sortNewestFirst(merged);
    return merged;
}

// Passing false updates the list silently, for a caller that notifies once its other fields are
// set.
void ConnectivityDiagnosticsService::publishLocalEntries(bool notifyListeners)
{
    entries_ = shownEntries();
    if (notifyListeners)
        notify();
}

// Uploads first, then fetches the server's list. A call during a running refresh returns at once.
// Only the upload is a queued step, so probes are still handled while the fetch waits.
QCoro::Task<void> ConnectivityDiagnosticsService::refresh()
{
    if (isLoading_)
        co_return;
    isLoading_ = true;
    errorMessage_.reset();
    notify();

    QPointer<ConnectivityDiagnosticsService> self(this);
    bool failed = false;
    try {
        // Queued so that it cannot overlap a probe's upload and send the same batch twice; running
        // it first lets the fetched list include what was just sent.
        std::function<QCoro::Task<void>()> upload = [this] { return flushPending(); };
        co_await runInChain(std::move(upload));
        if (!self)
            co_return;
        const std::optional<QString> token = co_await accessToken_();
        if (!self)
            co_return;
        // Having no token is no error: the page falls back to the local entries without a message.
        if (!token || token->isEmpty()) {
            serverEntries_.reset();
            publishLocalEntries();
        } else {
            const QList<ConnectivityIncident> server = co_await api_->recent(*token);
            if (!self)
                co_return;
            // The list stands beside the probes until the next refresh: a probe shows this
            // device's changes merged into it.
            serverEntries_ = server;
            entries_ = shownEntries();
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // A failure at any stage, whether saving after the upload, getting the token or fetching, ends
    // in the same message with local entries only.
    if (failed) {
        errorMessage_ = serverListFailed;
        serverEntries_.reset();
        publishLocalEntries(false);
    }
    // Cleared before notifying, so listeners see the list, the message and the end of loading
    // together.
    isLoading_ = false;
    notify();
}

} // namespace velnora

#include "connectivity_diagnostics_service.moc"
