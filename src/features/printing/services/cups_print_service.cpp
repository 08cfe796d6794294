#include "features/printing/services/cups_print_service.h"

#include "features/printing/domain/print_errors.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <cups/cups.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace velnora {

namespace {

// libcups, opened on first use (on a worker) rather than linked: the panel starts without
// loading it and the libraries it pulls in.
#define VELNORA_CUPS_FUNCTIONS(F)                                                                        \
    F(cupsLastErrorString) F(cupsLastError) F(cupsSetServer) F(httpConnect2) F(cupsServer) F(ippPort)                              \
    F(cupsEncryption) F(cupsGetOption) F(cupsFreeDestInfo) F(cupsFreeDests) F(httpClose)                    \
    F(cupsFindDestSupported) F(ippGetCount) F(ippGetInteger) F(ippGetString)                                \
    F(cupsCopyDestInfo) F(cupsGetDestMediaBySize) F(cupsGetDestMediaDefault) F(cupsAddOption)               \
    F(cupsCreateDestJob) F(cupsFreeOptions) F(cupsCancelDestJob) F(cupsStartDestDocument)                   \
    F(cupsWriteRequestData) F(cupsFinishDestDocument) F(cupsGetDests2) F(pwgMediaForPWG) F(httpSetTimeout)   \
    F(cupsGetDest) F(cupsCopyDest) F(ippNewRequest) F(ippAddString) F(ippAddInteger) F(cupsDoRequest)          \
    F(ippFindAttribute) F(ippDelete) F(cupsUser) F(httpError)

struct CupsApi {
#define VELNORA_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    VELNORA_CUPS_FUNCTIONS(VELNORA_CUPS_POINTER)
#undef VELNORA_CUPS_POINTER
    bool loaded = false;
    QString loadError;
};

const CupsApi &cupsApi()
{
    static const CupsApi api = [] {
        CupsApi loading;
        void *library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            loading.loadError = QStringLiteral("CUPS kitaplığı yüklenemedi.");
            return loading;
        }
        bool complete = true;
#define VELNORA_CUPS_RESOLVE(name)                                                                       \
    loading.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                          \
    complete = complete && loading.name;
        VELNORA_CUPS_FUNCTIONS(VELNORA_CUPS_RESOLVE)
#undef VELNORA_CUPS_RESOLVE
        if (!complete) {
            loading.loadError = QStringLiteral("CUPS kitaplığı eksik.");
            return loading;
        }
        loading.loaded = true;
        return loading; // the library stays open for the process
    }();
    return api;
}

// What a worker step ended with; workers never throw across the thread boundary.
struct StepError {
    bool failed = false;
    QString message;
};

// libcups's own failure texts are English (strerror's and the scheduler's): the panel shows its
// own text, with a Turkish cause when the failure is one of these.
std::optional<QString> systemCause(int error, bool localServer)
{
    switch (error) {
    case ENOENT:
    case ECONNREFUSED:
    case EHOSTDOWN:
        // On a local socket all three mean that no scheduler listens there.
        if (localServer)
            return QStringLiteral("yazdırma servisi çalışmıyor");
        return error == ECONNREFUSED ? QStringLiteral("bağlantı reddedildi") : QStringLiteral("sunucuya ulaşılamıyor");
    case EHOSTUNREACH:
        return QStringLiteral("sunucuya ulaşılamıyor");
    case ENETDOWN:
    case ENETUNREACH:
        return QStringLiteral("ağ bağlantısı yok");
    case ETIMEDOUT:
        return QStringLiteral("zaman aşımı");
    case EACCES:
    case EPERM:
        return QStringLiteral("erişim izni yok");
    default:
        return std::nullopt;
    }
}

// The system error behind libcups's last failure on this thread: `captured` when it is one the
// panel names, else the one whose system text libcups kept (errno itself does not outlive the
// clean-up of a failed connection).
int systemErrorOf(int captured)
{
    static constexpr int known[] = {ENOENT, ECONNREFUSED, EHOSTDOWN, EHOSTUNREACH, ENETDOWN,
                                    ENETUNREACH, ETIMEDOUT, EACCES, EPERM};
    if (std::find(std::begin(known), std::end(known), captured) != std::end(known))
        return captured;
    const char *kept = cupsApi().cupsLastErrorString();
    if (!kept)
        return 0;
    for (int error : known) {
        if (std::strcmp(kept, std::strerror(error)) == 0)
            return error;
    }
    return 0;
}

bool serverIsLocal()
{
    const char *server = cupsApi().cupsServer();
    return server && server[0] == '/';
}

// The cause of the calling thread's last failed request on `http`.
std::optional<QString> requestCause(http_t *http)
{
    switch (cupsApi().cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("yetki yok");
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("yazıcı bulunamadı");
    case IPP_STATUS_ERROR_TIMEOUT:
        return QStringLiteral("zaman aşımı");
    case IPP_STATUS_ERROR_BUSY:
        return QStringLiteral("yazıcı meşgul");
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return QStringLiteral("belge biçimi desteklenmiyor");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        if (http) {
            if (std::optional<QString> cause = systemCause(systemErrorOf(cupsApi().httpError(http)), serverIsLocal()))
                return cause;
        }
        return QStringLiteral("yazdırma servisi yanıt vermiyor");
    default:
        return std::nullopt;
    }
}

// "<text> (<cause>)." or, without a known cause, "<text>." alone.
QString withCause(const QString &text, const std::optional<QString> &cause)
{
    return cause ? text + QStringLiteral(" (") + *cause + QStringLiteral(").") : text + u'.';
}

QString connectFailureText(int error)
{
    if (!cupsApi().loaded)
        return cupsApi().loadError;
    return withCause(QStringLiteral("CUPS sunucusuna bağlanılamadı"), systemCause(systemErrorOf(error), serverIsLocal()));
}

QString requestFailureText(const QString &text, http_t *http)
{
    return withCause(text, requestCause(http));
}

bool isIppError(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

using SteadyClock = std::chrono::steady_clock;
using print_texts::timedOutText;

// How long the cancellation of a given-up job may take, on a connection of its own.
constexpr std::chrono::milliseconds jobCancelLimit{5000};
// How often libcups, while it waits on the scheduler, asks whether the print was given up.
constexpr double givenUpPollSeconds = 0.25;
constexpr int connectLimitMs = 30000;
// Once aborted, a print's remaining waits end within a poll each (a few of them, closing its
// steps), then the cancel of its job takes up to jobCancelLimit.
static_assert(jobCancelLimit + std::chrono::milliseconds(int(8 * givenUpPollSeconds * 1000)) <= printAbortLimit);

// When a connection's waits end: once its print is given up (the caller's abort, from any thread),
// or at a deadline. libcups asks between its waits, on a read or write and while it connects.
struct WaitBound {
    std::atomic<bool> aborted{false};
    int connectCancel = 0; // httpConnect2's flag; written through atomic_ref, read by libcups
    std::optional<SteadyClock::time_point> deadline;

    void abort()
    {
        std::atomic_ref<int>(connectCancel).store(1);
        aborted = true;
    }
    bool givenUp() const { return aborted || (deadline && SteadyClock::now() >= *deadline); }
};

int keepWaiting(http_t *, void *bound) { return static_cast<const WaitBound *>(bound)->givenUp() ? 0 : 1; }

// Points the calling worker thread at the chosen server and opens a connection of its own. With
// a bound, every wait of the connection ends as soon as the bound says so. On failure, `failure`
// gets the system's error number.
http_t *connectTo(const std::optional<QByteArray> &server, WaitBound *bound = nullptr, int connectMs = connectLimitMs,
                  int *failure = nullptr)
{
    if (!cupsApi().loaded)
        return nullptr;
    cupsApi().cupsSetServer(server ? server->constData() : nullptr);
    errno = 0;
    http_t *http = cupsApi().httpConnect2(cupsApi().cupsServer(), cupsApi().ippPort(), nullptr, AF_UNSPEC,
                                          cupsApi().cupsEncryption(), 1, connectMs,
                                          bound ? &bound->connectCancel : nullptr);
    if (!http && failure)
        *failure = errno;
    if (http && bound)
        cupsApi().httpSetTimeout(http, givenUpPollSeconds, keepWaiting, bound);
    return http;
}

QString destinationAddress(const cups_dest_t &dest)
{
    QString address = QString::fromUtf8(dest.name);
    if (dest.instance && *dest.instance)
        address += u'/' + QString::fromUtf8(dest.instance);
    return address;
}

QString destOption(const cups_dest_t &dest, const char *name)
{
    return QString::fromUtf8(cupsApi().cupsGetOption(name, dest.num_options, dest.options));
}

// One destination with its connection and capabilities, shared by the steps of a direct print.
struct CupsJobSession {
    std::optional<QByteArray> server;
    std::shared_ptr<WaitBound> bound; // its print's abort; outlives the connection
    http_t *http = nullptr;
    cups_dest_t *dest = nullptr;
    cups_dinfo_t *info = nullptr;
    QByteArray media;          // the media option, empty for the queue's default
    bool exactMedia = false;   // the job's own size was granted: no scaling

    void closeConnection()
    {
        if (http)
            cupsApi().httpClose(http);
        http = nullptr;
    }

    ~CupsJobSession()
    {
        if (info)
            cupsApi().cupsFreeDestInfo(info);
        if (dest)
            cupsApi().cupsFreeDests(1, dest);
        if (http)
            cupsApi().httpClose(http);
    }
};

struct PrepareResult {
    StepError error;
    std::shared_ptr<CupsJobSession> session;
    PageFormat printerFormat;
};

// The scheduler's answer to the cancel of a given-up job.
enum class JobCancel {
    cancelled,  // also while it was printing: a part of it may be out, the whole receipt is not
    completed,  // not possible: the job had already come out
    ended,      // not possible: cancelled or aborted before
    unanswered, // no answer within jobCancelLimit
};

struct SubmitResult {
    StepError error;
    bool accepted = false;
    int jobId = 0;                  // the job the scheduler created, if any
    std::optional<JobCancel> cancel; // ...cancelled again because the print was given up
};

// The state of a job that can no longer be cancelled, on the cancel's connection.
JobCancel endedJobState(http_t *http, int jobId)
{
    ipp_t *request = cupsApi().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(jobId);
    cupsApi().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    cupsApi().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                           cupsApi().cupsUser());
    cupsApi().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    ipp_t *response = cupsApi().cupsDoRequest(http, request, "/");
    ipp_attribute_t *state = response ? cupsApi().ippFindAttribute(response, "job-state", IPP_TAG_ENUM) : nullptr;
    JobCancel outcome = JobCancel::unanswered;
    if (state)
        outcome = cupsApi().ippGetInteger(state, 0) == IPP_JSTATE_COMPLETED ? JobCancel::completed : JobCancel::ended;
    cupsApi().ippDelete(response);
    return outcome;
}

// Cancels the job of a print that was given up, on a connection of its own (the submission's may
// be broken), within jobCancelLimit.
JobCancel cancelJob(const CupsJobSession &session, int jobId)
{
    WaitBound bound;
    bound.deadline = SteadyClock::now() + jobCancelLimit;
    http_t *http = connectTo(session.server, &bound, int(jobCancelLimit.count()));
    if (!http)
        return JobCancel::unanswered;
    const ipp_status_t status = cupsApi().cupsCancelDestJob(http, session.dest, jobId);
    JobCancel outcome = JobCancel::unanswered;
    if (status == IPP_STATUS_ERROR_NOT_POSSIBLE)
        outcome = endedJobState(http, jobId);
    else if (!isIppError(status))
        outcome = JobCancel::cancelled;
    cupsApi().httpClose(http);
    return outcome;
}

PageFormat formatOfSize(const cups_size_t &size)
{
    auto points = [](int hundredths) { return millimetresToPoints(hundredths / 100.0); };
    return PageFormat{points(size.width), points(size.length), points(size.top), points(size.bottom),
                      points(size.left), points(size.right)};
}

// The smallest value of an integer attribute the destination supports (a margin), or 0.
int smallestSupported(http_t *http, cups_dest_t *dest, cups_dinfo_t *info, const char *name)
{
    ipp_attribute_t *attr = cupsApi().cupsFindDestSupported(http, dest, info, name);
    if (!attr || cupsApi().ippGetCount(attr) == 0)
        return 0;
    int smallest = cupsApi().ippGetInteger(attr, 0);
    for (int i = 1; i < cupsApi().ippGetCount(attr); ++i)
        smallest = std::min(smallest, cupsApi().ippGetInteger(attr, i));
    return std::max(0, smallest);
}

// Whether the destination takes custom sizes, and the size of `width` x `length` (hundredths of a
// millimetre) lies within its range.
bool acceptsCustomSize(http_t *http, cups_dest_t *dest, cups_dinfo_t *info, int width, int length)
{
    ipp_attribute_t *media = cupsApi().cupsFindDestSupported(http, dest, info, "media");
    if (!media)
        return false;
    pwg_media_t *minimum = nullptr;
    pwg_media_t *maximum = nullptr;
    int minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    for (int i = 0; i < cupsApi().ippGetCount(media); ++i) {
        const char *name = cupsApi().ippGetString(media, i, nullptr);
        if (!name)
            continue;
        if (qstrncmp(name, "custom_min_", 11) == 0 && (minimum = cupsApi().pwgMediaForPWG(name))) {
            minWidth = minimum->width;
            minLength = minimum->length;
        } else if (qstrncmp(name, "custom_max_", 11) == 0 && (maximum = cupsApi().pwgMediaForPWG(name))) {
            maxWidth = maximum->width;
            maxLength = maximum->length;
        }
    }
    if (!minimum || !maximum)
        return false;
    return width >= minWidth && width <= maxWidth && length >= minLength && length <= maxLength;
}

PrepareResult prepareJob(const std::optional<QByteArray> &server, const QString &address, PageFormat format,
                         std::shared_ptr<WaitBound> bound)
{
    PrepareResult result;
    auto session = std::make_shared<CupsJobSession>();
    session->server = server;
    session->bound = std::move(bound);
    int connectError = 0;
    session->http = connectTo(server, session->bound.get(), connectLimitMs, &connectError);
    if (!session->http) {
        result.error = {true, connectFailureText(connectError)};
        return result;
    }
    const qsizetype slash = address.indexOf(u'/');
    const QByteArray name = (slash < 0 ? address : address.left(slash)).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : address.mid(slash + 1).toUtf8();
    // Looked up among this connection's destinations: a lookup by name goes on, when it fails, on
    // a connection of libcups's own that nothing bounds.
    cups_dest_t *listed = nullptr;
    const int count = cupsApi().cupsGetDests2(session->http, &listed);
    if (cups_dest_t *found = cupsApi().cupsGetDest(name.constData(), instance.isEmpty() ? nullptr : instance.constData(),
                                                   count, listed))
        cupsApi().cupsCopyDest(found, 0, &session->dest);
    cupsApi().cupsFreeDests(count, listed);
    if (!session->dest) {
        result.error = {true, QStringLiteral("Yazıcı bulunamadı: ") + address};
        return result;
    }
    session->info = cupsApi().cupsCopyDestInfo(session->http, session->dest);
    if (!session->info) {
        result.error = {true, requestFailureText(QStringLiteral("Yazıcı bilgileri alınamadı"), session->http)};
        return result;
    }

    const int width = int(std::lround(pointsToMillimetres(format.width) * 100));
    const int length = int(std::lround(pointsToMillimetres(format.height) * 100));
    cups_size_t size{};
    if (cupsApi().cupsGetDestMediaBySize(session->http, session->dest, session->info, width, length, CUPS_MEDIA_FLAGS_EXACT, &size)
        && std::abs(size.width - width) <= 1 && std::abs(size.length - length) <= 1) {
        // The queue lists this very size.
        session->media = QByteArray(size.media);
        session->exactMedia = true;
        result.printerFormat = formatOfSize(size);
    } else if (acceptsCustomSize(session->http, session->dest, session->info, width, length)) {
        session->media = "Custom." + QByteArray::number(width / 100.0, 'f', 2) + 'x'
            + QByteArray::number(length / 100.0, 'f', 2) + "mm";
        session->exactMedia = true;
        size.width = width;
        size.length = length;
        size.top = smallestSupported(session->http, session->dest, session->info, "media-top-margin");
        size.bottom = smallestSupported(session->http, session->dest, session->info, "media-bottom-margin");
        size.left = smallestSupported(session->http, session->dest, session->info, "media-left-margin");
        size.right = smallestSupported(session->http, session->dest, session->info, "media-right-margin");
        result.printerFormat = formatOfSize(size);
    } else if (cupsApi().cupsGetDestMediaDefault(session->http, session->dest, session->info, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
        // Fixed sizes only: the job goes on the queue's default paper, laid out on it.
        result.printerFormat = formatOfSize(size);
    } else {
        result.printerFormat = format;
    }
    result.session = std::move(session);
    return result;
}

SubmitResult sendJob(CupsJobSession &session, const QByteArray &title, const QByteArray &pdf)
{
    SubmitResult result;
    cups_option_t *options = nullptr;
    int optionCount = 0;
    if (!session.media.isEmpty())
        optionCount = cupsApi().cupsAddOption("media", session.media.constData(), optionCount, &options);
    if (session.exactMedia)
        optionCount = cupsApi().cupsAddOption("print-scaling", "none", optionCount, &options);

    int jobId = 0;
    const ipp_status_t created = cupsApi().cupsCreateDestJob(session.http, session.dest, session.info, &jobId,
                                                   title.constData(), optionCount, options);
    cupsApi().cupsFreeOptions(optionCount, options);
    result.jobId = std::max(0, jobId);
    if (created == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS || created == IPP_STATUS_ERROR_NOT_POSSIBLE) {
        result.accepted = false; // the printer refused the job
        return result;
    }
    const QString sendFailure = QStringLiteral("Yazdırma işi yazıcıya gönderilemedi");
    if (isIppError(created) || jobId <= 0) {
        result.error = {true, requestFailureText(sendFailure, session.http)};
        return result;
    }

    auto fail = [&](const QString &text) {
        // A given-up print's job is cancelled once, on a fresh connection, where the answer is read.
        if (!session.bound->aborted)
            cupsApi().cupsCancelDestJob(session.http, session.dest, jobId);
        result.error = {true, text};
        return result;
    };
    if (cupsApi().cupsStartDestDocument(session.http, session.dest, session.info, jobId, title.constData(), CUPS_FORMAT_PDF,
                              0, nullptr, 1)
        != HTTP_STATUS_CONTINUE)
        return fail(requestFailureText(sendFailure, session.http));
    if (cupsApi().cupsWriteRequestData(session.http, pdf.constData(), size_t(pdf.size())) != HTTP_STATUS_CONTINUE) {
        cupsApi().cupsFinishDestDocument(session.http, session.dest, session.info);
        return fail(requestFailureText(sendFailure, session.http));
    }
    const ipp_status_t finished = cupsApi().cupsFinishDestDocument(session.http, session.dest, session.info);
    if (finished == IPP_STATUS_ERROR_JOB_CANCELED || finished == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
        result.accepted = false;
        return result;
    }
    if (isIppError(finished))
        return fail(requestFailureText(sendFailure, session.http));
    result.accepted = true;
    return result;
}

// Submits the job and closes the connection. A job of a print given up meanwhile is cancelled
// on a fresh connection, whatever the submission ended with.
SubmitResult submitJob(CupsJobSession &session, const QByteArray &title, const QByteArray &pdf)
{
    SubmitResult result = sendJob(session, title, pdf);
    session.closeConnection();
    if (session.bound->aborted && result.jobId > 0)
        result.cancel = cancelJob(session, result.jobId);
    return result;
}

struct ListResult {
    StepError error;
    QList<InstalledPrinter> printers;
};

// Lists the destinations, given up at printerListLimit: no wait of the connection or of its
// requests goes on past it (a request libcups still sends then ends within its first wait, about
// a second).
ListResult listDestinations(const std::optional<QByteArray> &server)
{
    ListResult result;
    WaitBound bound;
    bound.deadline = SteadyClock::now() + printerListLimit;
    int connectError = 0;
    http_t *http = connectTo(server, &bound, int(printerListLimit.count()), &connectError);
    if (!http) {
        result.error = {true, bound.givenUp() ? timedOutText : connectFailureText(connectError)};
        return result;
    }
    cups_dest_t *dests = nullptr;
    const int count = cupsApi().cupsGetDests2(http, &dests);
    const ipp_status_t status = cupsApi().cupsLastError();
    if (bound.givenUp())
        result.error = {true, timedOutText}; // whatever came before the deadline is incomplete
    else if (count == 0 && isIppError(status) && status != IPP_STATUS_ERROR_NOT_FOUND)
        // A scheduler without queues answers "not found": that is an empty list, not a failure.
        result.error = {true, requestFailureText(QStringLiteral("CUPS sunucusu yazıcı listesini vermedi"), http)};
    cupsApi().httpClose(http);
    if (result.error.failed) {
        cupsApi().cupsFreeDests(count, dests);
        return result;
    }
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &dest = dests[i];
        InstalledPrinter printer;
        printer.url = destinationAddress(dest);
        const QString info = destOption(dest, "printer-info").trimmed();
        printer.name = info.isEmpty() ? QString::fromUtf8(dest.name) : info;
        if (dest.instance && *dest.instance)
            printer.name += QStringLiteral(" (%1)").arg(QString::fromUtf8(dest.instance));
        printer.isDefault = dest.is_default != 0;
        const bool stopped = destOption(dest, "printer-state") == QLatin1String("5");
        const QString accepting = destOption(dest, "printer-is-accepting-jobs");
        printer.isAvailable = !stopped && accepting.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
        printer.location = destOption(dest, "printer-location");
        printer.model = destOption(dest, "printer-make-and-model");
        result.printers.append(printer);
    }
    cupsApi().cupsFreeDests(count, dests);
    return result;
}

std::optional<QByteArray> serverBytes(const std::optional<QString> &server)
{
    if (!server)
        return std::nullopt;
    return server->toUtf8();
}

// The workers of every scheduler call. A hung scheduler holds a worker until its bound ends; on
// the global pool (one worker on a one-core machine) that would hold back the file reads and
// writes the order automation waits for.
QThreadPool *schedulerWorkers()
{
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool; // lives for the process, as the global pool does
        created->setMaxThreadCount(8);
        return created;
    }();
    return pool;
}

} // namespace

CupsPrintService::CupsPrintService(std::optional<QString> server) : server_(std::move(server)) {}

QCoro::Task<QList<InstalledPrinter>> CupsPrintService::listPrinters()
{
    const std::optional<QByteArray> server = serverBytes(server_);
    // Callables and futures are named locals: g++ 12 mishandles temporaries with captures inside a
    // co_await expression.
    auto list = [server] { return listDestinations(server); };
    QFuture<ListResult> listing = QtConcurrent::run(schedulerWorkers(), std::move(list));
    ListResult result = co_await listing;
    if (result.error.failed)
        throw PrintServiceError(result.error.message);
    co_return result.printers;
}

QCoro::Task<bool> CupsPrintService::directPrint(QString printerUrl, PrintLayoutCallback onLayout, QString jobName,
                                                PageFormat format, std::shared_ptr<PrintAbort> abort)
{
    // Nothing below reads a member: a print given up may end after the service is gone.
    const std::optional<QByteArray> server = serverBytes(server_);
    auto bound = std::make_shared<WaitBound>();
    if (abort)
        abort->onRequest([bound] { bound->abort(); });
    // Only the caller sees it, which gave the print up and reports it in its own words.
    const QString givenUpText = QStringLiteral("Yazdırma işi durduruldu.");

    auto prepare = [server, printerUrl, format, bound] { return prepareJob(server, printerUrl, format, bound); };
    QFuture<PrepareResult> preparing = QtConcurrent::run(schedulerWorkers(), std::move(prepare));
    PrepareResult prepared = co_await preparing;
    if (prepared.error.failed)
        throw PrintServiceError(bound->aborted ? givenUpText : prepared.error.message);

    QByteArray pdf;
    QString layoutFailure;
    bool layoutFailed = false;
    try {
        pdf = co_await onLayout(prepared.printerFormat);
    } catch (...) {
        layoutFailed = true;
        layoutFailure = printFailureText(std::current_exception());
    }
    if (layoutFailed || bound->aborted) {
        auto close = [session = std::move(prepared.session)]() mutable { session.reset(); };
        QFuture<void> closing = QtConcurrent::run(schedulerWorkers(), std::move(close));
        co_await closing;
        throw PrintServiceError(layoutFailed ? layoutFailure : givenUpText);
    }

    const QByteArray title = jobName.toUtf8();
    std::shared_ptr<CupsJobSession> session = std::move(prepared.session);
    auto submit = [session, title, pdf] { return submitJob(*session, title, pdf); };
    QFuture<SubmitResult> submitting = QtConcurrent::run(schedulerWorkers(), std::move(submit));
    SubmitResult submitted = co_await submitting;
    if (bound->aborted) {
        // Given up after the submission's own check: the job the scheduler holds must not come out.
        if (submitted.jobId > 0 && !submitted.cancel) {
            auto cancel = [session, jobId = submitted.jobId] { return cancelJob(*session, jobId); };
            QFuture<JobCancel> cancelling = QtConcurrent::run(schedulerWorkers(), std::move(cancel));
            submitted.cancel = co_await cancelling;
        }
        // A job that had come out before the cancel reached it is a print, never to be repeated.
        if (submitted.cancel == JobCancel::completed)
            co_return true;
        throw PrintServiceError(givenUpText);
    }
    auto release = [session = std::move(session)]() mutable { session.reset(); };
    QFuture<void> releasing = QtConcurrent::run(schedulerWorkers(), std::move(release));
    co_await releasing;
    if (submitted.error.failed)
        throw PrintServiceError(submitted.error.message);
    co_return submitted.accepted;
}

} // namespace velnora
