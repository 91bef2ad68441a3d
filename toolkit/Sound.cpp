#include "Sound.h"

#include "Application.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace tk {

namespace {
std::atomic<int64_t> gDecodes{0};

std::function<void(const Sound&)>& PlayObserver() {
    static std::function<void(const Sound&)> observer;
    return observer;
}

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
} // namespace

// ---------------------------------------------------------------- conversion

namespace sound {
std::vector<uint8_t> Convert(const std::vector<float>& samples, int channels, int sampleRate, const PcmFormat& to) {
    if (channels <= 0 || sampleRate <= 0 || to.channels <= 0 || to.sampleRate <= 0) return {};
    const int64_t inFrames = int64_t(samples.size()) / channels;
    const int64_t outFrames = sampleRate == to.sampleRate
                                  ? inFrames
                                  : int64_t(std::llround(double(inFrames) * to.sampleRate / sampleRate));
    const size_t width = to.kind == SampleKind::UInt8 ? 1 : to.kind == SampleKind::Int16 ? 2 : 4;
    std::vector<uint8_t> out(size_t(outFrames) * size_t(to.channels) * width);
    if (inFrames == 0) return out;

    auto at = [&](int64_t frame, int c) { return samples[size_t(frame * channels + c)]; };
    // One source channel's value at an output frame, interpolated between neighbours.
    auto source = [&](int64_t frame, int c) -> float {
        if (sampleRate == to.sampleRate) return at(frame, c);
        double pos = double(frame) * sampleRate / to.sampleRate;
        int64_t i = std::min<int64_t>(int64_t(pos), inFrames - 1);
        int64_t j = std::min<int64_t>(i + 1, inFrames - 1);
        double t = pos - double(i);
        return float(at(i, c) * (1 - t) + at(j, c) * t);
    };
    auto value = [&](int64_t frame, int outChannel) -> float {
        if (channels == 1) return source(frame, 0);
        if (to.channels == 1) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += source(frame, c);
            return sum / float(channels);
        }
        return outChannel < channels ? source(frame, outChannel) : 0.0f;
    };

    uint8_t* p = out.data();
    for (int64_t f = 0; f < outFrames; ++f) {
        for (int c = 0; c < to.channels; ++c, p += width) {
            float v = std::clamp(value(f, c), -1.0f, 1.0f);
            switch (to.kind) {
            case SampleKind::UInt8: *p = uint8_t(std::lround(std::clamp(v * 128.0f + 128.0f, 0.0f, 255.0f))); break;
            case SampleKind::Int16: {
                auto s = int16_t(std::clamp<long>(std::lround(v * 32768.0f), -32768, 32767));
                std::memcpy(p, &s, 2);
                break;
            }
            case SampleKind::Int32: {
                auto s = int32_t(std::clamp<long long>(std::llround(double(v) * 2147483648.0), INT32_MIN, INT32_MAX));
                std::memcpy(p, &s, 4);
                break;
            }
            case SampleKind::Float: std::memcpy(p, &v, 4); break;
            }
        }
    }
    return out;
}
} // namespace sound

// ---------------------------------------------------------------- the sound

struct Sound::Impl {
    std::string path;
    int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
    bool floatSource = false; // samples wider than 16 bits or floating point

    bool decoded = false;
    std::vector<float> samples; // interleaved

    // The last conversion, reused while the output's format stays the same.
    QAudioFormat convertedFor;
    QByteArray converted;

    QAudioSink* sink = nullptr; // owns its buffer
    bool playing = false;
    // While playing, the sound holds itself so that it plays to the end.
    Ref<Sound> keepAlive;

    ~Impl() { Release(); }

    void Decode() {
        if (decoded) return;
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f) return; // gone since it was opened: nothing to play, tried again next time
        std::vector<float> data(size_t(std::max<sf_count_t>(info.frames, 0)) * size_t(info.channels));
        sf_count_t got = data.empty() ? 0 : sf_readf_float(f, data.data(), info.frames);
        sf_close(f);
        data.resize(size_t(std::max<sf_count_t>(got, 0)) * size_t(info.channels));
        samples = std::move(data);
        channels = info.channels;
        sampleRate = info.samplerate;
        decoded = true;
        ++gDecodes;
    }

    const QByteArray& BytesFor(const QAudioFormat& format) {
        if (format != convertedFor || converted.isEmpty()) {
            sound::PcmFormat to;
            FromQt(format, to);
            std::vector<uint8_t> bytes = sound::Convert(samples, channels, sampleRate, to);
            converted = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
            convertedFor = format;
        }
        return converted;
    }

    // Ends the output. Its signals are cut first, so stopping reports nothing back.
    void Release() {
        playing = false;
        if (!sink) return;
        QAudioSink* s = sink;
        sink = nullptr;
        QObject::disconnect(s, nullptr, nullptr, nullptr);
        s->stop();
        s->deleteLater(); // may be inside one of its own signals
    }
};

Sound::Sound(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
Sound::~Sound() = default;

Ref<Sound> Sound::Open(const FolderItem& file) {
    if (!file.Exists() || file.IsFolder()) return nullptr;
    SF_INFO info{};
    SNDFILE* f = sf_open(file.NativePath().c_str(), SFM_READ, &info);
    if (!f) return nullptr;
    sf_close(f);
    if (info.samplerate <= 0 || info.channels <= 0) return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->path = file.NativePath();
    impl->frames = info.frames;
    impl->sampleRate = info.samplerate;
    impl->channels = info.channels;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: impl->floatSource = true; break;
    default: break;
    }
    return Ref<Sound>(new Sound(std::move(impl)));
}

void Sound::Play() {
    if (auto& observer = PlayObserver()) observer(*this);
    // Held to the end of this call, which may be the sound's last hold on itself.
    Ref<Sound> previous = std::move(d_->keepAlive);
    d_->Release();
    d_->Decode();
    if (d_->samples.empty()) return;

    EnsureApplicationObject();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return; // no output: silent

    QAudioFormat format = ToQt({d_->sampleRate, d_->channels,
                                d_->floatSource ? sound::SampleKind::Float : sound::SampleKind::Int16});
    sound::PcmFormat usable;
    if (!device.isFormatSupported(format)) format = device.preferredFormat();
    if (!FromQt(format, usable)) return;

    auto* sink = new QAudioSink(device, format);
    auto* buffer = new QBuffer(sink);
    buffer->setData(d_->BytesFor(format));
    buffer->open(QIODevice::ReadOnly);

    Impl* d = d_.get();
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [d](QAudio::State state) {
        if (state != QAudio::IdleState && state != QAudio::StoppedState) return;
        d->Release();
        Ref<Sound> last = std::move(d->keepAlive); // may end the sound when this returns
    });
    d_->sink = sink;
    sink->start(buffer);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        d_->Release(); // the output refused: silent
        return;
    }
    d_->playing = true;
    d_->keepAlive = std::static_pointer_cast<Sound>(weak_from_this().lock());
}

void Sound::Stop() {
    d_->Release();
    Ref<Sound> last = std::move(d_->keepAlive);
}

bool Sound::IsPlaying() const { return d_->playing; }

double Sound::Length() const { return d_->sampleRate > 0 ? double(d_->frames) / d_->sampleRate : 0.0; }

const std::string& Sound::Path() const { return d_->path; }

void Sound::SetPlayObserver(std::function<void(const Sound&)> observer) { PlayObserver() = std::move(observer); }

int64_t Sound::DecodeCount() { return gDecodes.load(); }

} // namespace tk
