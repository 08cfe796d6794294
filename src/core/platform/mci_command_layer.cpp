#include "core/platform/mci_command_layer.h"

#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QRegularExpression>

#include <mpg123.h>

#include <memory>

namespace velnora {

namespace {

// Stops a sink and lets it go from the event loop: Qt's PulseAudio sink runs pending events in
// its destructor, which must never happen inside another object's destruction or a command.
void retire(std::unique_ptr<QAudioSink> &sink)
{
    if (!sink)
        return;
    sink->stop();
    QObject::disconnect(sink.get(), nullptr, nullptr, nullptr);
    sink.release()->deleteLater();
}

} // namespace

struct MultimediaCommandLayer::Device {
    ~Device() { retire(sink); }

    QString alias;
    QString path;
    QAudioFormat format;
    QByteArray samples;      // the whole sound, decoded at open (again after a failed decode)
    bool decoded = false;
    QBuffer reader;          // what the sink plays from
    std::unique_ptr<QAudioSink> sink;
    float volume = 1.0f;
    bool repeat = false;
    QString lastError;
};

namespace {

struct Decoded {
    QAudioFormat format;
    QByteArray samples;
    QString error;
};

// The MPEG audio file at `path` as 16-bit samples, at its own rate and channels.
Decoded decodeMpegAudio(const QString &path)
{
    Decoded result;
    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle *)> handle(mpg123_new(nullptr, &status), [](mpg123_handle *h) {
        mpg123_close(h);
        mpg123_delete(h);
    });
    if (!handle) {
        result.error = QString::fromUtf8(mpg123_plain_strerror(status));
        return result;
    }
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(handle.get());
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_open(handle.get(), QFile::encodeName(path).constData()) != MPG123_OK ||
        mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK) {
        result.error = QString::fromUtf8(mpg123_strerror(handle.get()));
        return result;
    }
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        size_t done = 0;
        status = mpg123_read(handle.get(), reinterpret_cast<unsigned char *>(chunk.data()), size_t(chunk.size()), &done);
        result.samples.append(chunk.constData(), qsizetype(done));
        if (status == MPG123_DONE)
            break;
        if (status == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0;
            mpg123_getformat(handle.get(), &newRate, &newChannels, &encoding);
            if (newRate == rate && newChannels == channels)
                continue;
            status = MPG123_ERR; // one sound, one format
        }
        if (status != MPG123_OK) {
            result.error = QString::fromUtf8(mpg123_strerror(handle.get()));
            return result;
        }
    }
    if (result.samples.isEmpty()) {
        result.error = QStringLiteral("no audio in the file");
        return result;
    }
    result.format.setSampleRate(int(rate));
    result.format.setChannelCount(channels);
    result.format.setSampleFormat(QAudioFormat::Int16);
    return result;
}

// Decodes the device's file when it is not decoded yet; false (the error kept) when it fails.
bool ensureDecoded(MultimediaCommandLayer::Device &device)
{
    if (device.decoded)
        return true;
    Decoded decoded = decodeMpegAudio(device.path);
    if (!decoded.error.isEmpty()) {
        device.lastError = decoded.error;
        qWarning("alarm sound: %s", qPrintable(decoded.error));
        return false;
    }
    device.reader.close();
    device.samples = std::move(decoded.samples);
    device.reader.setBuffer(&device.samples);
    device.reader.open(QIODevice::ReadOnly);
    if (device.format != decoded.format)
        retire(device.sink); // made for the new format at the next play
    device.format = decoded.format;
    device.decoded = true;
    return true;
}

bool isSounding(const MultimediaCommandLayer::Device &device)
{
    return device.sink && device.sink->state() == QAudio::ActiveState;
}

} // namespace

MultimediaCommandLayer::MultimediaCommandLayer(AudioOutputs audioOutputs, QObject *parent)
    : QObject(parent), audioOutputs_(std::move(audioOutputs))
{
    if (!audioOutputs_)
        audioOutputs_ = [] { return QMediaDevices::audioOutputs(); };
    mpg123_init(); // a no-op in current versions, needed by older ones
}

MultimediaCommandLayer::~MultimediaCommandLayer() = default;

QString MultimediaCommandLayer::lastError(const QString &alias) const
{
    const auto it = devices_.find(alias);
    return it == devices_.end() ? QString() : it->second->lastError;
}

MultimediaCommandLayer::Device *MultimediaCommandLayer::device(const QString &alias)
{
    const auto it = devices_.find(alias);
    return it == devices_.end() ? nullptr : it->second.get();
}

int MultimediaCommandLayer::sendString(const QString &command)
{
    static const QRegularExpression openPattern(
        QStringLiteral(R"re(^open "([^"]+)" type mpegvideo alias (\S+)$)re"));
    static const QRegularExpression volumePattern(QStringLiteral(R"(^setaudio (\S+) volume to (\d{1,4})$)"));
    static const QRegularExpression seekPattern(QStringLiteral(R"(^seek (\S+) to start$)"));
    static const QRegularExpression playPattern(QStringLiteral(R"(^play (\S+)( repeat)?$)"));
    static const QRegularExpression stopPattern(QStringLiteral(R"(^stop (\S+)$)"));
    static const QRegularExpression closePattern(QStringLiteral(R"(^close (\S+)$)"));

    if (const auto match = openPattern.match(command); match.hasMatch())
        return open(match.captured(1), match.captured(2));

    if (const auto match = closePattern.match(command); match.hasMatch()) {
        const auto it = devices_.find(match.captured(1));
        if (it == devices_.end())
            return aliasNotOpen;
        devices_.erase(it);
        return ok;
    }

    if (const auto match = volumePattern.match(command); match.hasMatch()) {
        Device *target = device(match.captured(1));
        if (!target)
            return aliasNotOpen;
        const int volume = match.captured(2).toInt();
        if (volume > 1000)
            return badArgument;
        target->volume = static_cast<float>(volume) / 1000.0f;
        if (target->sink)
            target->sink->setVolume(target->volume);
        return ok;
    }

    if (const auto match = seekPattern.match(command); match.hasMatch()) {
        Device *target = device(match.captured(1));
        if (!target)
            return aliasNotOpen;
        if (target->decoded)
            target->reader.seek(0); // a sound playing goes on from its start
        return ok;
    }

    if (const auto match = playPattern.match(command); match.hasMatch()) {
        Device *target = device(match.captured(1));
        if (!target)
            return aliasNotOpen;
        target->repeat = !match.captured(2).isEmpty();
        if (!isSounding(*target))
            start(*target);
        return ok;
    }

    if (const auto match = stopPattern.match(command); match.hasMatch()) {
        Device *target = device(match.captured(1));
        if (!target)
            return aliasNotOpen;
        target->repeat = false;
        if (target->sink)
            target->sink->stop();
        return ok;
    }

    return unknownCommand;
}

void MultimediaCommandLayer::start(Device &device)
{
    if (!ensureDecoded(device))
        return; // decoded again at the next play
    if (device.reader.atEnd())
        device.reader.seek(0);
    if (!device.sink) {
        device.sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), device.format);
        QAudioSink *sink = device.sink.get();
        // Queued: a sound is never restarted from inside the sink's own notification. The device
        // is looked up again: it may have been closed meanwhile.
        connect(
            sink, &QAudioSink::stateChanged, this,
            [this, alias = device.alias, sink](QAudio::State state) {
                Device *current = this->device(alias);
                if (!current || current->sink.get() != sink || sink->state() != state)
                    return;
                if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
                    current->lastError = QStringLiteral("the audio output failed (%1)").arg(int(sink->error()));
                    qWarning("alarm sound: %s", qPrintable(current->lastError));
                    retire(current->sink); // a new one at the next play
                    if (current->repeat)
                        start(*current);
                    return;
                }
                // The whole sound was handed to the output: a repeat plays it again at once.
                if (state == QAudio::IdleState && current->repeat && current->reader.atEnd()) {
                    current->reader.seek(0);
                    sink->stop();
                    sink->start(&current->reader);
                }
            },
            Qt::QueuedConnection);
    }
    device.sink->setVolume(device.volume);
    device.lastError.clear();
    device.sink->stop();
    device.sink->start(&device.reader);
}

int MultimediaCommandLayer::open(const QString &path, const QString &alias)
{
    if (devices_.count(alias))
        return badArgument; // already open under this alias
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return fileNotReadable;
    if (audioOutputs_().isEmpty())
        return noAudioOutput;

    auto created = std::make_unique<Device>();
    created->alias = alias;
    created->path = file.absoluteFilePath();
    ensureDecoded(*created); // a file that does not decode is tried again at each play
    devices_[alias] = std::move(created);
    return ok;
}

} // namespace velnora
