/*
 * Answers the health route from a control object that tests can steer. Each request is counted,
 * then takes the oldest queued reply if there is one, and otherwise an answer built from the
 * current mode. Slowness and downtime are not modes: they act on the server itself.
 */
#include "standin_controls.h"
#include "standin_routes.h"

#include <QJsonDocument>

namespace velnora::standin {

namespace {

// The database text is the only difference between the ready and not-ready answers.
Reply healthReply(bool databaseReady, const QByteArray &cfRay)
{
    Reply reply = Reply::ok(QJsonObject{{QStringLiteral("service"), QStringLiteral("velnora-api")},
                                        {QStringLiteral("database"),
                                         databaseReady ? QStringLiteral("ready") : QStringLiteral("starting")}});
    if (!cfRay.isEmpty())
        reply.headers.append({"cf-ray", cfRay});
    return reply;
}

} // namespace

// The object name is what standinHealth searches for; the server becomes the owner.
StandinHealth::StandinHealth(StandinServer &server) : QObject(&server), server_(server)
{
    setObjectName(QStringLiteral("standinHealth"));
}

// The header value is shared by all modes: omitting it here clears an earlier one, and it stays
// set after a return to ready.
void StandinHealth::setFailing(int status, QByteArray cfRay)
{
    mode_ = Mode::failing;
    failingStatus_ = status;
    cfRay_ = std::move(cfRay);
}

void StandinHealth::setSlow(int milliseconds)
{
    server_.delay(QStringLiteral("health"), milliseconds);
}

void StandinHealth::setDown()
{
    if (server_.isRunning())
        server_.stop();
}

// Starts only a stopped server, reusing the port it reports, so clients keep their address.
void StandinHealth::setUp()
{
    if (!server_.isRunning())
        server_.start(server_.port());
}

Reply StandinHealth::answer()
{
    ++requests_;
    // Queued replies win over every mode, including failing.
    if (!queued_.empty()) {
        Reply reply = std::move(queued_.front());
        queued_.pop_front();
        return reply;
    }
    switch (mode_) {
    case Mode::ready:
        return healthReply(true, cfRay_);
    case Mode::notReady:
        return healthReply(false, cfRay_);
    case Mode::failing: {
        Reply reply = Reply::error(failingStatus_, QStringLiteral("Servis geçici olarak kullanılamıyor."));
        if (!cfRay_.isEmpty())
            reply.headers.append({"cf-ray", cfRay_});
        return reply;
    }
    }
    return healthReply(true, cfRay_);
}

StandinHealth &standinHealth(StandinServer &server)
{
    auto *health = server.findChild<StandinHealth *>(QStringLiteral("standinHealth"), Qt::FindDirectChildrenOnly);
    if (!health)
        health = new StandinHealth(server);
    return *health;
}

void registerHealthRoutes(StandinServer &server)
{
    StandinHealth *health = &standinHealth(server);
    server.route("GET", QStringLiteral("health"), [health](const Request &) { return health->answer(); });
}

} // namespace velnora::standin
