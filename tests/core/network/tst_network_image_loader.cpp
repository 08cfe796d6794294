/*
 * Runs the image loader, and the widget that shows its images, against a scripted HTTP responder
 * on this machine. A test queues answers, starts a load and waits for its outcome, then compares
 * the image or the failure reason with the requests the responder recorded. Queued answers are
 * used up in order before the fallback serves later requests, so the order of the setup calls
 * decides what a download meets. The request count shows what the outcome alone cannot: that an
 * address was refused unasked, a redirect not followed, or an image taken from memory.
 */
#include "core/network/network_image_loader.h"
#include "core/widgets/network_image.h"

#include "await_result.h"
#include "scripted_http_responder.h"
#include "test_main.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;
using Reason = NetworkImageException::Reason;

// Test columns hold their values in a QVariant, so both types must be known to the meta-type
// system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(velnora::NetworkImageException::Reason)
Q_DECLARE_METATYPE(velnora::test::ScriptedAnswer)

namespace {

// A PNG of `size`; noise when `seed` is not 0, so that it does not compress away.
QByteArray pngBytes(QSize size, quint32 seed = 0)
{
    // RGB32 ignores the top byte of a pixel, so the raw 32-bit random values below need no mask to
    // be valid, opaque colours.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (seed != 0) {
        // A fixed seed gives the same noise in each run, so the encoded size stays the same too.
        // The cache test depends on that, because its bound is set against the size of these
        // bytes.
        QRandomGenerator random(seed);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, random.generate());
    }
    QByteArray bytes;
    // The buffer writes straight into `bytes`; once save() returns, the encoded PNG can be
    // returned without a flush.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// With the default arguments the image is one flat colour and encodes to far less than 1000 bytes.
// The failure test relies on this: its second load must succeed under the same 1000-byte limit
// that ended the first.
ScriptedAnswer pngAnswer(QSize size = QSize(40, 20), quint32 seed = 0)
{
    return ScriptedAnswer::raw(200, pngBytes(size, seed), "image/png");
}

// The location goes into the header as given, so a caller can pass a path without a host, which
// the loader must resolve, or an address with another scheme, which it must refuse.
ScriptedAnswer redirectTo(const QByteArray &location)
{
    return ScriptedAnswer::raw(302, QByteArray(), "text/plain").withHeader("Location", location);
}

// Three seconds are ample for the local responder, yet short enough that an answer that never
// comes ends as a time-out and does not stall the run. The other limits keep their defaults, and
// tests about a limit set their own.
NetworkImageLoader::Limits quickLimits()
{
    NetworkImageLoader::Limits limits;
    limits.deadline = 3000ms;
    return limits;
}

// Empty when the load succeeded and also when it failed with an error of another type. Comparing
// the result with a filled optional therefore fails the test cleanly in both cases, with no error
// object to dereference.
std::optional<Reason> failureReason(const Outcome<QImage> &outcome)
{
    const std::optional<NetworkImageException> error = outcome.errorAs<NetworkImageException>();
    return error ? std::optional<Reason>(error->reason) : std::nullopt;
}

} // namespace

// The tests share no loader and no responder: each that needs them builds its own, so request
// counts, downloads in flight and remembered images start from nothing and the order of the tests
// does not matter.
class TestNetworkImageLoader : public QObject {
    Q_OBJECT
    // What may still be on its way when a download is given up on: the socket buffers of both
    // ends (loopback's grow to several megabytes) and what the HTTP layer read ahead.
    static constexpr qint64 margin = qint64(16) * 1024 * 1024;

private slots:
    // These rows can be judged from the address alone. Some have the wrong scheme, some have no
    // scheme at all, and the empty string gives an empty QUrl.
    void refusesAddressesOtherThanAbsoluteHttpWithoutARequest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << u"file:///etc/hosts"_qs;
        QTest::newRow("qrc") << u"qrc:/assets/platforms/getir.png"_qs;
        QTest::newRow("data") << u"data:image/png;base64,iVBORw0KGgo="_qs;
        QTest::newRow("relative path") << u"/velnora/cdn/uploads/platforms/getir.png"_qs;
        QTest::newRow("bare name") << u"getir.png"_qs;
        QTest::newRow("ftp") << u"ftp://127.0.0.1/getir.png"_qs;
        // The scheme is accepted here but the host is empty, so a check of the scheme alone would
        // let this row through.
        QTest::newRow("http without a host") << u"http:///getir.png"_qs;
        QTest::newRow("empty") << QString();
    }
    void refusesAddressesOtherThanAbsoluteHttpWithoutARequest()
    {
        QFETCH(QString, address);
        ScriptedHttpResponder server;
        // An image is ready for whatever reaches the responder, so a request sent in spite of the
        // refusal would be answered and recorded.
        server.setFallback(pngAnswer());
        NetworkImageLoader loader(quickLimits());

        const Outcome<QImage> outcome = awaitResult(loader.load(QUrl(address), QSize(104, 104)));

        QCOMPARE(failureReason(outcome), std::optional<Reason>(Reason::unsupportedAddress));
        QVERIFY(server.requests().isEmpty());
        // A refusal must not leave an entry behind, or a later ask for the same address could wait
        // on a download that was never started.
        QCOMPARE(loader.downloadsInFlight(), 0);
    }

    void fetchesWithAPlainGetAndDecodesAtTheAskedSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");
        // The smaller of the two ratios wins: 100/400 is 0.25 and 100/200 is 0.5, so 400 x 200
        // becomes 100 x 50.
        QTest::newRow("fitted inside, aspect kept") << QSize(400, 200) << QSize(100, 100) << QSize(100, 50);
        // Fitting 40 x 20 into 400 x 400 would give 400 x 200; the image keeps its own size
        // because the asked size is an upper bound, not a target.
        QTest::newRow("never enlarged") << QSize(40, 20) << QSize(400, 400) << QSize(40, 20);
        // A default QSize is invalid (-1 x -1), which the loader takes as a wish for the source
        // size.
        QTest::newRow("no size asked") << QSize(400, 200) << QSize() << QSize(400, 200);
    }
    void fetchesWithAPlainGetAndDecodesAtTheAskedSize()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);
        ScriptedHttpResponder server;
        // One answer is queued and no fallback is set, as a single request is all this load may
        // make.
        server.enqueue(pngAnswer(source));
        NetworkImageLoader loader(quickLimits());

        const QImage image = VELNORA_AWAIT(loader.load(server.url(u"/velnora/cdn/uploads/platforms/getir.png"_qs), asked));

        QCOMPARE(image.size(), expected);
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, u"/velnora/cdn/uploads/platforms/getir.png"_qs);
        // The request must give away nothing about the signed-in user and must not pass for one of
        // the app's own calls: no authorization, no content type (a GET without a body has none to
        // declare), and another user agent.
        QCOMPARE(request.headerCount("authorization"), 0);
        QCOMPARE(request.headerCount("content-type"), 0);
        QVERIFY(request.header("user-agent") != QByteArray("VELNORA-Windows"));
        QVERIFY(request.body.isEmpty());
    }

    void followsRedirectsOnlyToHttpAtMostFive_data()
    {
        QTest::addColumn<int>("hops");           // redirects within the responder before the image
        QTest::addColumn<QByteArray>("finalHop"); // a last Location to follow instead of the image
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("requests");

        QTest::newRow("one hop, relative Location") << 1 << QByteArray() << true << 2;
        // Five redirects are within the limit: five redirect answers plus the image make six
        // requests.
        QTest::newRow("five hops") << 5 << QByteArray() << true << 6;
        // The sixth redirect is received but not followed, so the count is again six. A seventh
        // request would mean that the limit was checked one hop too late.
        QTest::newRow("six hops") << 6 << QByteArray() << false << 6;
        // The address is refused when the redirect names it. The one request counted is the one
        // that brought the redirect.
        QTest::newRow("to a file address") << 0 << QByteArray("file:///etc/hosts") << false << 1;
        QTest::newRow("to a data address") << 0 << QByteArray("data:image/png;base64,iVBORw0KGgo=") << false << 1;
        // The first hop is followed and the second refused, which shows that the scheme is checked
        // on later hops and not just on the first.
        QTest::newRow("to ftp") << 1 << QByteArray("ftp://127.0.0.1/logo.png") << false << 2;
    }
    void followsRedirectsOnlyToHttpAtMostFive()
    {
        QFETCH(int, hops);
        QFETCH(QByteArray, finalHop);
        QFETCH(bool, loads);
        QFETCH(int, requests);
        ScriptedHttpResponder server;
        // These locations are paths without a host, so the loader has to resolve them against the
        // address that sent the redirect.
        for (int hop = 1; hop <= hops; ++hop)
            server.enqueue(redirectTo("/images/hop" + QByteArray::number(hop) + ".png"));
        if (!finalHop.isEmpty())
            server.enqueue(redirectTo(finalHop));
        // The image answers once the queued redirects are used up, so a loader that follows too
        // many hops would load it and fail the row.
        server.setFallback(pngAnswer());
        NetworkImageLoader loader(quickLimits());

        const Outcome<QImage> outcome = awaitResult(loader.load(server.url(u"/images/logo.png"_qs), QSize(50, 50)));

        QCOMPARE(bool(outcome.value), loads);
        if (!loads)
            QCOMPARE(failureReason(outcome), std::optional<Reason>(Reason::redirect));
        QCOMPARE(server.requests().size(), requests);
        // Request 0 is the original address, so request 1 must be the first hop, resolved to a
        // path on the same server.
        if (hops > 0)
            QCOMPARE(server.requests().at(1).path, u"/images/hop1.png"_qs);
    }

    void endsOnStatusSizeDeadlineAndDecodeFailures_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<QString>("detail");

        // One byte over the limit of 1000 that the test sets, the smallest body that must be
        // refused.
        const QByteArray big(1001, 'x');
        QTest::newRow("a status other than 2xx") << ScriptedAnswer::raw(404, "yok", "text/plain") << Reason::status
                                                 << u"404"_qs;
        // The body comes in slow pieces against a deadline of 300 ms. A loader that waited for the
        // body before judging the size would end with a time-out, so tooLarge shows that the
        // header alone decided.
        QTest::newRow("a larger Content-Length")
            << ScriptedAnswer::raw(200, big, "image/png").trickled(4, 200ms) << Reason::tooLarge
            << u"Content-Length 1001"_qs;
        // With no length announced, the loader has to count what arrives. The detail therefore
        // names the limit passed, not the size of the body, which is unknown at that point.
        QTest::newRow("a longer body without a length")
            << ScriptedAnswer::raw(200, big, "image/png").withoutContentLength() << Reason::tooLarge
            << u"more than 1000 bytes"_qs;
        // The image itself is fine; it starts 2000 ms after the request, well past the 300 ms
        // deadline.
        QTest::newRow("past the deadline") << pngAnswer().delayedBy(2000ms) << Reason::timeout << QString();
        // Status and content type both claim an image, so the failure can come from decoding the
        // bytes and from nothing earlier.
        QTest::newRow("bytes that are no image") << ScriptedAnswer::raw(200, "not an image", "image/png")
                                                 << Reason::decode << QString();
        QTest::newRow("a dropped connection") << ScriptedAnswer::dropConnection() << Reason::network << QString();
    }
    void endsOnStatusSizeDeadlineAndDecodeFailures()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(Reason, reason);
        QFETCH(QString, detail);
        ScriptedHttpResponder server;
        server.enqueue(answer);
        if (answer.drop)
            server.enqueue(answer); // the HTTP client sends a GET again once after a dropped connection
        NetworkImageLoader::Limits limits = quickLimits();
        // Both limits are tight so that the rows end quickly, and they belong together with the
        // rows: 1001 bytes against 1000, and a delay of 2000 ms against 300 ms.
        limits.maxBytes = 1000;
        limits.deadline = 300ms;
        NetworkImageLoader loader(limits);

        const Outcome<QImage> outcome = awaitResult(loader.load(server.url(u"/logo.png"_qs), QSize(50, 50)));

        QCOMPARE(failureReason(outcome), std::optional<Reason>(reason));
        // Dereferencing is fine here because the comparison above returns from the test when the
        // outcome holds no such error.
        if (!detail.isEmpty())
            QCOMPARE(outcome.errorAs<NetworkImageException>()->detail, detail);
        QCOMPARE(loader.downloadsInFlight(), 0);
        // A failure is not kept: the next ask tries again.
        server.setFallback(pngAnswer());
        // Counted after the failure, because the first load may have made one request or, after a
        // dropped connection, two.
        const int before = int(server.requests().size());
        QVERIFY(awaitResult(loader.load(server.url(u"/logo.png"_qs), QSize(50, 50))).value);
        // At least one new request: Qt's HTTP layer may send it twice when the aborted answer's
        // connection closes under it.
        QVERIFY(server.requests().size() >= before + 1);
    }

    // A download given up on closes its connection: an endless body stops soon after, whether
    // it passed the size limit, announced too much or outlived the deadline.
    void closesTheConnectionOfADownloadGivenUpOn_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<qint64>("sentBound");     // the most the server may send in all; -1: no bound
        QTest::addColumn<qint64>("receivedBound"); // the most the loader may take; -1: no bound

        // The default limit is used on purpose, so that the row measures what a loader with
        // ordinary settings takes in.
        const qint64 cap = NetworkImageLoader::Limits().maxBytes;
        const QByteArray piece(64 * 1024, 'x');
        // This answer goes on sending until the peer closes or the responder's own limit is
        // reached, so the download can end in nothing but a failure.
        const ScriptedAnswer endless = ScriptedAnswer::endlessStream(piece, "image/png");
        // What the server wrote but the loader never took fills the kernel's socket buffers, whose
        // size is the host's: the loader's own count is bounded.
        QTest::newRow("past the size limit") << endless << cap << 15000 << Reason::tooLarge << qint64(-1)
                                             << cap + NetworkImageLoader::readAhead;
        // The header announces 1 GiB, so the loader must give up before it takes a single byte of
        // the body: the bound on what it received is 0. The server may still have written up to
        // `margin` into the socket buffers by then.
        QTest::newRow("an over-long Content-Length") << endless.withHeader("Content-Length", "1073741824") << cap
                                                     << 15000 << Reason::tooLarge << margin << qint64(0);
        // Small pieces come slowly enough that the deadline, not the size, ends the download.
        QTest::newRow("at the deadline") << ScriptedAnswer::endlessStream(piece.left(64), "image/png")
                                         << qint64(512) * 1024 * 1024 << 300 << Reason::timeout << qint64(-1)
                                         << qint64(-1);
    }
    void closesTheConnectionOfADownloadGivenUpOn()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(qint64, maxBytes);
        QFETCH(int, deadlineMs);
        QFETCH(Reason, reason);
        QFETCH(qint64, sentBound);
        QFETCH(qint64, receivedBound);
        ScriptedHttpResponder server;
        // That is 128 MiB. Without such an end, a loader that kept its connection open would make
        // the test run on without a result.
        answer.endlessLimit = 8 * margin; // a stream nobody stops ends there, and the test fails
        server.enqueue(answer);
        // Created before the load starts, because the stream may already have ended when the
        // outcome is handed back, and a spy records nothing that was emitted before it existed.
        QSignalSpy ended(&server, &ScriptedHttpResponder::endlessStreamEnded);
        NetworkImageLoader::Limits limits;
        limits.maxBytes = maxBytes;
        limits.deadline = std::chrono::milliseconds(deadlineMs);
        NetworkImageLoader loader(limits);

        const Outcome<QImage> outcome = awaitResult(loader.load(server.url(u"/photo.png"_qs), QSize(58, 58)));
        // Read as soon as the failure is known. The difference to the final total is what the
        // server could still send afterwards, which the check below holds to 16 MiB.
        const qint64 sentAtFailure = server.endlessBytesSent();

        QCOMPARE(failureReason(outcome), std::optional<Reason>(reason));
        // The server notices the closed connection later than the loader reports its failure, so
        // the signal has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        // The signal carries the number of bytes sent and whether the other end closed the
        // connection. The second value must be true; false would mean that the stream ran into its
        // own limit.
        const qint64 sent = ended.first().at(0).toLongLong();
        QVERIFY2(ended.first().at(1).toBool(),
                 qPrintable(u"the server stopped by itself after %1 bytes"_qs.arg(sent)));
        QVERIFY2(sent - sentAtFailure <= margin,
                 qPrintable(u"%1 bytes sent after the failure"_qs.arg(sent - sentAtFailure)));
        if (sentBound >= 0)
            QVERIFY2(sent <= sentBound, qPrintable(u"%1 bytes sent"_qs.arg(sent)));
        if (receivedBound >= 0)
            QVERIFY2(loader.bytesReceived() <= receivedBound,
                     qPrintable(u"%1 bytes taken by the loader"_qs.arg(loader.bytesReceived())));
        QCOMPARE(loader.downloadsInFlight(), 0);
    }

    void decodesUnderTheAllocationLimit()
    {
        // 5000 x 5000 compresses to little but decodes to about 100 MB.
        QImage huge(5000, 5000, QImage::Format_Mono);
        // A new QImage has undefined contents; filling it gives the same uniform picture in each
        // run, which compresses to very little.
        huge.fill(0);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(huge.save(&buffer, "PNG"));

        // Qt counts at least 32 bits per pixel against its allocation limit, even for a mono
        // image: 5000 x 5000 x 4 is 100,000,000 bytes, about 95 MiB. That is over 16 and under
        // 256, so the same bytes fail first and decode next, and a null image is how the failure
        // is told.
        QVERIFY(NetworkImageLoader::decode(bytes, QSize(100, 100), 16).isNull());
        QCOMPARE(NetworkImageLoader::decode(bytes, QSize(100, 100), 256).size(), QSize(100, 100));
    }

    void downloadsEachAddressOnceForEveryoneAsking()
    {
        ScriptedHttpResponder server;
        // The delay keeps the download open while the second and third ask come in.
        server.enqueue(pngAnswer(QSize(200, 100)).delayedBy(50ms));
        // A second download of the address would get this error in place of the image, so a load
        // that is not shared fails visibly.
        server.setFallback(ScriptedAnswer::raw(500, "again", "text/plain"));
        NetworkImageLoader loader(quickLimits());
        const QUrl address = server.url(u"/logo.png"_qs);

        auto first = loader.load(address, QSize(100, 100));
        auto second = loader.load(address, QSize(100, 100));
        // Another size joins the same download: the bytes are shared by address, and the image is
        // decoded for the size of each ask. Here 200 x 100 in 40 x 40 gives 40 x 20.
        auto third = loader.load(address, QSize(40, 40));
        QCOMPARE(loader.downloadsInFlight(), 1);

        QCOMPARE(VELNORA_AWAIT(std::move(first)).size(), QSize(100, 50));
        QCOMPARE(VELNORA_AWAIT(std::move(second)).size(), QSize(100, 50));
        QCOMPARE(VELNORA_AWAIT(std::move(third)).size(), QSize(40, 20));
        // Later asks, at a known or a new size, come from memory.
        QCOMPARE(VELNORA_AWAIT(loader.load(address, QSize(100, 100))).size(), QSize(100, 50));
        // No earlier ask had this size, so no decoded image can serve it. The downloaded bytes
        // must have been kept and are decoded again, to 60 x 30.
        QCOMPARE(VELNORA_AWAIT(loader.load(address, QSize(60, 60))).size(), QSize(60, 30));
        QCOMPARE(server.requests().size(), 1);
    }

    void keepsTheRecentlyUsedImagesWithinItsBound()
    {
        ScriptedHttpResponder server;
        // Each image: about 7 kB of bytes, so the bytes of two fit in 15 kB and three do not (and
        // 9 kB decoded, so only the last decoded image stays): what is fetched again shows the order.
        server.setFallback(pngAnswer(QSize(48, 48), 7));
        NetworkImageLoader::Limits limits = quickLimits();
        // The bound has to hold two images and not three. With another image size or seed above,
        // this number must be chosen anew.
        limits.cacheBytes = 15000;
        NetworkImageLoader loader(limits);
        auto load = [&](const QString &name) {
            return bool(awaitResult(loader.load(server.url(u"/"_qs + name), QSize(48, 48))).value);
        };
        // Counts downloads by path; a load served from memory adds no request and so does not show
        // here.
        auto requestsFor = [&](const QString &name) {
            int count = 0;
            for (const RecordedRequest &request : server.requests())
                count += request.path == u"/"_qs + name ? 1 : 0;
            return count;
        };

        // What is kept, oldest first: a; a b; b c; then c b after the use of b; b a once a is
        // fetched again; a b; and b c at the end.
        QVERIFY(load(u"a.png"_qs));
        QVERIFY(load(u"b.png"_qs));
        QVERIFY(load(u"c.png"_qs)); // a goes
        QVERIFY(load(u"b.png"_qs)); // b is used again: c is now the oldest
        QVERIFY(load(u"a.png"_qs)); // fetched again; c goes
        QVERIFY(load(u"b.png"_qs));
        QVERIFY(load(u"c.png"_qs)); // fetched again

        // The single request for b is what tells use from age: if the image downloaded first were
        // dropped first, fetching a again would push out b, and b would be asked for twice.
        QCOMPARE(requestsFor(u"a.png"_qs), 2);
        QCOMPARE(requestsFor(u"b.png"_qs), 1);
        QCOMPARE(requestsFor(u"c.png"_qs), 2);
    }

    void theImageWidgetShowsTheImageOrItsFallback_data()
    {
        QTest::addColumn<bool>("withLoader");
        QTest::addColumn<QString>("path"); // empty: a file address
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("requests");
        QTest::newRow("an image") << true << u"/logo.png"_qs << 200 << true << 1;
        QTest::newRow("a missing image") << true << u"/logo.png"_qs << 404 << false << 1;
        // The status is never sent: the loader refuses the address, so the widget fails without a
        // request.
        QTest::newRow("a file address") << true << QString() << 200 << false << 0;
        // A null loader is a valid way to build the widget; giving it an address then leads to the
        // failed state and the fallback.
        QTest::newRow("no loader") << false << u"/logo.png"_qs << 200 << false << 0;
    }
    void theImageWidgetShowsTheImageOrItsFallback()
    {
        QFETCH(bool, withLoader);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, loaded);
        QFETCH(int, requests);
        ScriptedHttpResponder server;
        server.setFallback(status == 200 ? pngAnswer(QSize(400, 200)) : ScriptedAnswer::raw(status, "", "text/plain"));
        NetworkImageLoader loader(quickLimits());
        // The widget is given a pointer to the loader and is declared after it, so it is destroyed
        // first.
        NetworkImage widget(withLoader ? &loader : nullptr);
        widget.resize(104, 104);
        // Large bold letters have strokes wide enough to hold pixels of the pure text colour. In
        // small text, smoothing could blend them all with the background, and the exact comparison
        // below would find none.
        QFont font;
        font.setPixelSize(30);
        font.setBold(true);
        widget.setFallbackText(u"Getir"_qs, QColor(0x5D3EBC), font);
        widget.show();

        widget.setUrl(path.isEmpty() ? QUrl(u"file:///etc/hosts"_qs) : server.url(path));

        const NetworkImage::State expected = loaded ? NetworkImage::State::loaded : NetworkImage::State::failed;
        // The download finishes in the event loop, so the state is polled until it settles.
        QTRY_COMPARE(widget.state(), expected);
        QCOMPARE(server.requests().size(), requests);
        // 400 x 200 fitted into the 104 x 104 widget gives 104 x 52.
        if (loaded)
            QCOMPARE(widget.image().size(), QSize(104, 52));
        // The fallback is painted only when the image failed.
        const QImage shot = widget.grab().toImage();
        // The answered image is plain dark cyan, so a pixel of the fallback's colour can come from
        // the text alone. The scan stops at the first one found.
        bool fallbackColour = false;
        for (int y = 0; y < shot.height() && !fallbackColour; ++y)
            for (int x = 0; x < shot.width() && !fallbackColour; ++x)
                fallbackColour = shot.pixelColor(x, y) == QColor(0x5D3EBC);
        QCOMPARE(fallbackColour, !loaded);
    }

    // An image that is not shown is logged once with its address, without what may carry a
    // secret (user info, query, fragment).
    void aFailedImageIsLoggedWithItsAddress_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("reason"); // the log line's text before the address
        QTest::newRow("a missing image") << ScriptedAnswer::raw(404, "yok", "text/plain") << u"HTTP status: 404"_qs;
        QTest::newRow("bytes that are no image") << ScriptedAnswer::raw(200, "not an image", "image/png")
                                                 << u"image not decoded"_qs;
        // The address after the colon is the redirect's target, and its query must be gone from
        // the log as well, not just that of the address first asked for.
        QTest::newRow("a redirect to a file")
            << redirectTo("file:///etc/hosts?key=secret") << u"redirect refused: to file:///etc/hosts"_qs;
    }
    void aFailedImageIsLoggedWithItsAddress()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, reason);
        ScriptedHttpResponder server;
        server.setFallback(answer);
        NetworkImageLoader loader(quickLimits());
        NetworkImage widget(&loader);
        widget.resize(104, 104);
        widget.show();
        QUrl address = server.url(u"/velnora/cdn/uploads/products/7.png"_qs);
        // Taken before the user info, query and fragment are added, so it is exactly the address
        // that the log may show.
        const QString shown = address.toString();
        address.setUserInfo(u"staff:secret"_qs);
        address.setQuery(u"token=secret"_qs);
        address.setFragment(u"secret"_qs);

        const QString line = u"image not shown: %1 (%2)"_qs.arg(reason, shown);
        // Must be set before the address is given to the widget. Qt fails the test if this exact
        // message does not come, so a line that still carried one of the secrets would fail it
        // too.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
        widget.setUrl(address);
        QTRY_COMPARE(widget.state(), NetworkImage::State::failed);
    }
};

// The widget tests need a full GUI application, so this main is not the guiless one.
VELNORA_TEST_MAIN(TestNetworkImageLoader)
#include "tst_network_image_loader.moc"
