#pragma once

#include "standin_server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QObject>

#include <deque>

namespace velnora::standin {

// Test controls of the health resource.
class StandinHealth : public QObject {
    Q_OBJECT
public:
    enum class Mode { ready, notReady, failing };

    explicit StandinHealth(StandinServer &server);

    void setReady() { mode_ = Mode::ready; }
    // 200 with the database not ready.
    void setNotReady() { mode_ = Mode::notReady; }
    // Every answer has `status` (e.g. 503), with a "cf-ray" header when given.
    void setFailing(int status, QByteArray cfRay = {});
    // Answers after `milliseconds` (0 answers at once again).
    void setSlow(int milliseconds);
    // The whole server stops answering (connections refused) / comes back on the same port.
    void setDown();
    void setUp();
    // Answers served before the mode, one a request, in order.
    void queueReply(Reply reply) { queued_.push_back(std::move(reply)); }
    void clearQueue() { queued_.clear(); }
    // A "cf-ray" header on the ready and not-ready answers (empty: none).
    void setCfRay(QByteArray cfRay) { cfRay_ = std::move(cfRay); }

    int requestCount() const { return requests_; }
    Reply answer();

private:
    StandinServer &server_;
    Mode mode_ = Mode::ready;
    int failingStatus_ = 503;
    QByteArray cfRay_;
    std::deque<Reply> queued_;
    int requests_ = 0;
};

// What the connectivity incident resource has received.
class StandinConnectivityLog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Stored incidents by id (later uploads replace earlier ones), in the order first received.
    QJsonArray events;
    // The raw bodies of every accepted POST, in order.
    QList<QByteArray> postBodies;
};

// The controls registered with the server (created by registerSampleApi).
StandinHealth &standinHealth(StandinServer &server);
StandinConnectivityLog &standinConnectivityLog(StandinServer &server);

} // namespace velnora::standin
