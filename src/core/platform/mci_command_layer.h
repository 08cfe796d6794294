#pragma once

#include <QAudioDevice>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>


namespace velnora {

// Takes multimedia command strings ("open \"…\" type mpegvideo alias a", "play a repeat", ...) and
// answers each with a result code, 0 for success.
class MciCommandInterface {
public:
    virtual ~MciCommandInterface() = default;
    virtual int sendString(const QString &command) = 0;
};

// The command strings played through Qt Multimedia's audio output. Each alias's MPEG audio file is
// decoded once at open (libmpg123) and played from memory through a QAudioSink: no media pipeline
// is built or torn down while an alarm rings, so a play never waits on a decoder thread.
//  open "path" type mpegvideo alias A   0 when the file is readable and an audio output is listed
//  setaudio A volume to N               output volume N/1000 (0..1000)
//  seek A to start                      position 0
//  play A [repeat]                      plays once, or loops
//  stop A / close A                     stops / releases the output
// Any other text, or an alias that is not open, answers non-zero. A file that does not decode, or
// an output that failed, is tried again at the next play (the error kept in lastError).
class MultimediaCommandLayer : public QObject, public MciCommandInterface {
    Q_OBJECT
public:
    enum Result : int {
        ok = 0,
        unknownCommand = 1,
        aliasNotOpen = 2,
        fileNotReadable = 3,
        noAudioOutput = 4,
        badArgument = 5,
    };
    using AudioOutputs = std::function<QList<QAudioDevice>()>;

    // `audioOutputs` lists the outputs an open may use; the default asks QMediaDevices.
    explicit MultimediaCommandLayer(AudioOutputs audioOutputs = {}, QObject *parent = nullptr);
    ~MultimediaCommandLayer() override;

    int sendString(const QString &command) override;

    // The last player error of an alias, for diagnostics; empty when none.
    QString lastError(const QString &alias) const;

    struct Device;

private:
    int open(const QString &path, const QString &alias);
    void start(Device &device);
    Device *device(const QString &alias);

    AudioOutputs audioOutputs_;
    std::map<QString, std::unique_ptr<Device>> devices_;
};

} // namespace velnora
