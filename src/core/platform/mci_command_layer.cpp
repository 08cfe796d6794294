#include "core/platform/mci_command_layer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QRegularExpression>

namespace velnora {

struct MultimediaCommandLayer::Device {
    QUrl source;
    std::unique_ptr<QAudioOutput> output;
    std::unique_ptr<QMediaPlayer> player;
    bool needsSource = false;
    bool played = false; // played at least once since the source was loaded at open
    bool repeat = false;
    // Whether the position moved since the last start, and how often an end came without that.
    bool advanced = false;
    int silentEnds = 0;
    QString lastError;
};

namespace {

constexpr int kSilentEndRetries = 2;

// Plays from a freshly loaded source. A GStreamer pipeline played again after its end, or after
// a decoder or device error, may stay silent while reporting playback; a new one does not.
void startFromSource(MultimediaCommandLayer::Device &device)
{
    device.needsSource = false;
    device.played = true;
    device.advanced = false;
    device.lastError.clear();
    device.player->setSource(QUrl());
    device.player->setSource(device.source);
    device.player->play();
}

} // namespace

MultimediaCommandLayer::MultimediaCommandLayer(AudioOutputs audioOutputs, QObject *parent)
    : QObject(parent), audioOutputs_(std::move(audioOutputs))
{
    if (!audioOutputs_)
        audioOutputs_ = [] { return QMediaDevices::audioOutputs(); };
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
        it->second->player->stop();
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
        target->output->setVolume(static_cast<float>(volume) / 1000.0f);
        return ok;
    }

    if (const auto match = seekPattern.match(command); match.hasMatch()) {
        Device *target = device(match.captured(1));
        if (!target)
            return aliasNotOpen;
        target->player->setPosition(0);
        return ok;
    }

    if (const auto match = playPattern.match(command); match.hasMatch()) {
        Device *target = device(match.captured(1));
        if (!target)
            return aliasNotOpen;
        // Repeats are played again at each end: the backend's own looping is not reliable.
        target->repeat = !match.captured(2).isEmpty();
        target->silentEnds = 0;
        // A source still loading is never replaced: tearing down a pipeline that is prerolling
        // can block the UI thread in the backend. Neither is the one open loaded, never played.
        const bool loading = target->player->mediaStatus() == QMediaPlayer::LoadingMedia;
        const bool fresh = !target->played && !target->needsSource;
        if (!loading && !fresh &&
            (target->needsSource || target->player->playbackState() != QMediaPlayer::PlayingState)) {
            startFromSource(*target);
        } else {
            target->played = true;
            target->player->play();
        }
        return ok;
    }

    if (const auto match = stopPattern.match(command); match.hasMatch()) {
        Device *target = device(match.captured(1));
        if (!target)
            return aliasNotOpen;
        target->repeat = false;
        target->player->stop();
        return ok;
    }

    return unknownCommand;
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
    created->source = QUrl::fromLocalFile(file.absoluteFilePath());
    created->output = std::make_unique<QAudioOutput>();
    created->player = std::make_unique<QMediaPlayer>();
    created->player->setAudioOutput(created->output.get());
    Device *raw = created.get();
    connect(raw->player.get(), &QMediaPlayer::errorOccurred, this,
            [raw](QMediaPlayer::Error error, const QString &text) {
                if (error == QMediaPlayer::NoError)
                    return;
                raw->needsSource = true;
                raw->lastError = text;
                qWarning("alarm sound: %s", qPrintable(text));
            });
    connect(raw->player.get(), &QMediaPlayer::positionChanged, this, [raw](qint64 position) {
        if (position > 0)
            raw->advanced = true;
    });
    connect(raw->player.get(), &QMediaPlayer::mediaStatusChanged, this, [raw](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::EndOfMedia)
            return;
        // On a busy machine a pipeline may report its end at once without playing anything;
        // such a silent end is played again, a few times at most.
        if (!raw->advanced && raw->silentEnds < kSilentEndRetries) {
            ++raw->silentEnds;
            startFromSource(*raw);
            return;
        }
        if (raw->repeat)
            startFromSource(*raw);
    });
    raw->player->setSource(raw->source);
    devices_[alias] = std::move(created);
    return ok;
}

} // namespace velnora
