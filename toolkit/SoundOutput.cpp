// The sound output plug-in: Qt Multimedia's audio sink, and with it the audio
// server's client library, mapped at the first play instead of at start-up.
#include "Sound.h"
#include "SoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace tk::sound {

namespace {

QAudioFormat::SampleFormat QtKind(sound::SampleKind k) {
    switch (k) {
    case sound::SampleKind::UInt8: return QAudioFormat::UInt8;
    case sound::SampleKind::Int16: return QAudioFormat::Int16;
    case sound::SampleKind::Int32: return QAudioFormat::Int32;
    case sound::SampleKind::Float: return QAudioFormat::Float;
    }
    return QAudioFormat::Unknown;
}

bool FromQt(const QAudioFormat& f, sound::PcmFormat& out) {
    switch (f.sampleFormat()) {
    case QAudioFormat::UInt8: out.kind = sound::SampleKind::UInt8; break;
    case QAudioFormat::Int16: out.kind = sound::SampleKind::Int16; break;
    case QAudioFormat::Int32: out.kind = sound::SampleKind::Int32; break;
    case QAudioFormat::Float: out.kind = sound::SampleKind::Float; break;
    default: return false;
    }
    out.sampleRate = f.sampleRate();
    out.channels = f.channelCount();
    return out.sampleRate > 0 && out.channels > 0;
}

QAudioFormat ToQt(const sound::PcmFormat& p) {
    QAudioFormat f;
    f.setSampleRate(p.sampleRate);
    f.setChannelCount(p.channels);
    f.setSampleFormat(QtKind(p.kind));
    return f;
}

// ---------------------------------------------------------------- the output's source

// What an audio sink pulls from: the reader's bytes, produced as they are asked for.
class ReaderDevice : public QIODevice {
public:
    ReaderDevice(std::unique_ptr<sound::Reader> reader, QObject* parent) : QIODevice(parent), reader_(std::move(reader)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return QIODevice::bytesAvailable() + (reader_->AtEnd() ? 0 : qint64(sound::Reader::kChunkFrames));
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        return qint64(reader_->Read(reinterpret_cast<uint8_t*>(data), size_t(std::max<qint64>(max, 0))));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<sound::Reader> reader_;
};

// How long an audio server may take to sound what it was handed. PulseAudio
// here plays up to about 400 ms after the output's last pull; kept generous,
// as it only delays the end of IsPlaying and the output's release.
constexpr qint64 kServerLatencyMs = 1000;

QAudioSink* SinkOf(Output* o) { return reinterpret_cast<QAudioSink*>(o); }

// Its signals are cut first, so stopping reports nothing back.
void Stop(Output* o) {
    QAudioSink* sink = SinkOf(o);
    QObject::disconnect(sink, nullptr, nullptr, nullptr);
    sink->stop();
    sink->deleteLater(); // may be inside one of its own signals
}

Output* Start(const Source& s, std::function<void()> ended) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr; // no output: silent

    QAudioFormat format = ToQt({s.sampleRate, s.channels, s.floatSamples ? SampleKind::Float : SampleKind::Int16});
    if (!device.isFormatSupported(format)) format = device.preferredFormat();
    PcmFormat usable;
    if (!FromQt(format, usable)) return nullptr;
    // Opened again: the file may have gone or changed since the list was filled.
    auto reader = Reader::Open(s.path, usable);
    if (!reader) return nullptr;

    auto* sink = new QAudioSink(device, format);
    auto* source = new ReaderDevice(std::move(reader), sink);
    source->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [source, sink, ended](QAudio::State state) {
        if (state == QAudio::StoppedState) return ended();
        if (state != QAudio::IdleState || !source->atEnd()) return;
        // Everything has been handed over, but the output still holds what it
        // has not played (its own buffer, then the server's); stopping now
        // would cut the sound's end off.
        const qint64 buffered = sink->format().durationForBytes(sink->bufferSize()) / 1000;
        QTimer::singleShot(std::chrono::milliseconds(buffered + kServerLatencyMs), sink, ended);
    });
    sink->start(source);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        Stop(reinterpret_cast<Output*>(sink)); // the output refused: silent
        return nullptr;
    }
    return reinterpret_cast<Output*>(sink);
}

const OutputApi kApi{&Start, &Stop};

} // namespace

} // namespace tk::sound

extern "C" const void* tkSoundOutputPlugin() { return &tk::sound::kApi; }
