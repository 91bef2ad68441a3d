/*
 * Opens sound files, converts their samples to an output's format and controls playback.
 * Sound::Open keeps only header facts; Play hands the path to the output plug-in, which pulls
 * bytes through its own Reader. There, data goes from File through libsndfile to float chunks,
 * then through Converter into pending bytes that Read hands out. A playing sound holds a reference
 * to itself, which the end callback, Stop or a new Play gives up.
 */
#include "Sound.h"

#include "Application.h"
#include "Plugin.h"
#include "SoundOutput.h"


#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace tk {

namespace {
// Created on first use, so it does not depend on the order of static initialisation. It is empty
// until an observer is set.
std::function<void(const Sound&)>& PlayObserver() {
    static std::function<void(const Sound&)> observer;
    return observer;
}

} // namespace

// ---------------------------------------------------------------- the file

namespace sound {

// An open sound file: the descriptor is opened without waiting (a FIFO with no
// writer would otherwise block) and must be a regular file before libsndfile
// reads anything from it. libsndfile reads a header in many small reads and
// seeks; they are served from one block read at a time, so that opening a
// sound costs about one read of its first block.
struct Reader::File {
    static constexpr size_t kBlock = 8192;
    int fd = -1;
    off_t size = 0;
    // The position libsndfile sees. Reads use pread with it, so the descriptor's own offset plays
    // no part.
    off_t pos = 0;
    off_t blockAt = 0;
    size_t blockLength = 0;
    char block[kBlock];
    SNDFILE* sf = nullptr;
    SF_INFO info{};

    ~File() { Close(); }
    void Close() {
        // sf_close comes first, while the File it was opened on still has its descriptor.
        // Resetting both handles lets Close run twice: Refill closes at the end of input and the
        // destructor closes again.
        if (sf) sf_close(sf);
        sf = nullptr;
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    sf_count_t Read(void* out, sf_count_t count) {
        char* dst = static_cast<char*>(out);
        sf_count_t done = 0;
        while (done < count && pos < size) {
            // An empty block (length 0) fails this test too, so the first read always fetches.
            // With block 0..8191 loaded and 20000 bytes wanted from position 100, 8092 are copied
            // from the block, and the remaining 11908 go straight to the caller.
            if (pos < blockAt || pos >= blockAt + off_t(blockLength)) {
                if (count - done >= sf_count_t(kBlock)) { // large reads go straight to the caller
                    const ssize_t n = ::pread(fd, dst + done, size_t(count - done), pos);
                    if (n <= 0) break;
                    pos += n;
                    done += n;
                    continue;
                }
                const ssize_t n = ::pread(fd, block, kBlock, pos);
                if (n <= 0) break;
                blockAt = pos;
                blockLength = size_t(n);
            }
            const size_t at = size_t(pos - blockAt);
            const size_t n = std::min<size_t>(size_t(count - done), blockLength - at);
            std::memcpy(dst + done, block + at, n);
            pos += off_t(n);
            done += sf_count_t(n);
        }
        return done;
    }

    static std::unique_ptr<File> Open(const std::string& path) {
        auto f = std::make_unique<File>();
        f->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (f->fd < 0) return nullptr;
        struct stat st {};
        // Returning early is enough here: the destructor closes the descriptor.
        if (::fstat(f->fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
        f->size = st.st_size;
        static SF_VIRTUAL_IO io = {
            [](void* me) -> sf_count_t { return static_cast<File*>(me)->size; },
            [](sf_count_t offset, int whence, void* me) -> sf_count_t {
                File* f = static_cast<File*>(me);
                const off_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
                // Only positions before the start are refused. One past the end is accepted, and
                // Read then returns 0.
                if (base + offset < 0) return -1;
                return f->pos = off_t(base + offset);
            },
            [](void* out, sf_count_t count, void* me) -> sf_count_t { return static_cast<File*>(me)->Read(out, count); },
            [](const void*, sf_count_t, void*) -> sf_count_t { return 0; }, // read only
            [](void* me) -> sf_count_t { return static_cast<File*>(me)->pos; },
        };
        // libsndfile keeps this raw pointer for its callbacks, so the File must stay at one
        // address. It lives on the heap, and moving its unique_ptr does not move it.
        f->sf = sf_open_virtual(&io, SFM_READ, &f->info, f.get());
        if (!f->sf || f->info.samplerate <= 0 || f->info.channels <= 0) return nullptr;
        return f;
    }
};

// ---------------------------------------------------------------- conversion

Converter::Converter(int channels, int sampleRate, const PcmFormat& to)
    : channels_(channels), rate_(sampleRate), to_(to),
      valid_(channels > 0 && sampleRate > 0 && to.channels > 0 && to.sampleRate > 0),
      width_(to.kind == SampleKind::UInt8 ? 1 : to.kind == SampleKind::Int16 ? 2 : 4) {}

// Appends one output frame, blended from input frames a and b; t is the distance from a towards b,
// from 0 up to but not including 1.
void Converter::Put(const float* a, const float* b, double t, std::vector<uint8_t>& out) const {
    auto source = [&](int c) { return t == 0 ? a[c] : float(a[c] * (1 - t) + b[c] * t); };
    auto value = [&](int outChannel) -> float {
        if (channels_ == 1) return source(0);
        if (to_.channels == 1) {
            float sum = 0;
            for (int c = 0; c < channels_; ++c) sum += source(c);
            return sum / float(channels_);
        }
        return outChannel < channels_ ? source(outChannel) : 0.0f;
    };
    size_t at = out.size();
    out.resize(at + size_t(to_.channels) * width_);
    uint8_t* p = out.data() + at;
    for (int c = 0; c < to_.channels; ++c, p += width_) {
        float v = std::clamp(value(c), -1.0f, 1.0f);
        switch (to_.kind) {
        // Silence (0) becomes 128 and -1 becomes 0; +1 would give 256, so it is limited to 255.
        case SampleKind::UInt8: *p = uint8_t(std::lround(std::clamp(v * 128.0f + 128.0f, 0.0f, 255.0f))); break;
        case SampleKind::Int16: {
            // +1 scales to 32768, one more than int16_t holds, so the limit must come before the
            // narrowing.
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

void Converter::Push(const float* samples, int64_t frames, bool last, std::vector<uint8_t>& out) {
    if (!valid_ || frames < 0) return;
    const int64_t begin = consumed_, end = consumed_ + frames;
    // Input frame g: the one kept from the last piece, or one of this piece.
    auto frame = [&](int64_t g) { return g < begin ? kept_.data() : samples + (g - begin) * channels_; };

    if (rate_ == to_.sampleRate) {
        for (int64_t g = begin; g < end; ++g) Put(frame(g), frame(g), 0, out);
        nextOut_ += frames;
    } else if (end > 0) {
        // The length is known only with the last piece; before that the break below ends the loop.
        // Three frames from 22050 to 44100 give 6 output frames: the sixth falls at 2.5, beyond
        // the last input frame, so it repeats frame 2.
        const int64_t total = last ? int64_t(std::llround(double(end) * to_.sampleRate / rate_)) : INT64_MAX;
        for (; nextOut_ < total; ++nextOut_) {
            // Computed from the whole index rather than by adding steps, so no error builds up.
            // From 44100 to 48000, output frame 1000 lies at input 918 plus 36000/48000, or 0.75.
            const int64_t num = nextOut_ * rate_;
            int64_t i = num / to_.sampleRate, j = i + 1;
            // nextOut_ stays put, so the next Push resumes with this frame. Its left neighbour is
            // then at worst the last frame of this piece, which is why one kept frame is enough.
            if (!last && j >= end) break; // its right neighbour comes with the next piece
            i = std::min(i, end - 1);
            j = std::min(j, end - 1);
            Put(frame(i), frame(j), double(num % to_.sampleRate) / to_.sampleRate, out);
        }
    }
    // An empty last piece must leave the kept frame alone, as the closing output frames are made
    // from it.
    if (frames > 0) kept_.assign(samples + (frames - 1) * channels_, samples + frames * channels_);
    consumed_ = end;
}

std::vector<uint8_t> Convert(const std::vector<float>& samples, int channels, int sampleRate, const PcmFormat& to) {
    std::vector<uint8_t> out;
    Converter c(channels, sampleRate, to);
    // Must precede the division below, which zero channels would break.
    if (!c.Valid()) return out;
    c.Push(samples.data(), int64_t(samples.size()) / channels, true, out);
    return out;
}

// ---------------------------------------------------------------- reading in chunks

Reader::Reader(std::unique_ptr<File> file, Converter converter)
    : file_(std::move(file)), converter_(std::move(converter)) {}
Reader::~Reader() = default;

std::unique_ptr<Reader> Reader::Open(const std::string& path, const PcmFormat& to) {
    auto file = File::Open(path);
    if (!file) return nullptr;
    Converter converter(file->info.channels, file->info.samplerate, to);
    if (!converter.Valid()) return nullptr;
    return std::unique_ptr<Reader>(new Reader(std::move(file), std::move(converter)));
}

// False means the input had already ended. True does not promise new bytes, so Read checks again
// after each call.
bool Reader::Refill() {
    if (inputEnded_) return false;
    const int channels = file_->info.channels;
    chunk_.resize(size_t(kChunkFrames) * size_t(channels));
    sf_count_t got = sf_readf_float(file_->sf, chunk_.data(), kChunkFrames);
    if (got < 0) got = 0;
    // A short chunk marks the end, and a read error counts as an empty one. 10000 frames arrive as
    // 4096, 4096 and 1808; exactly 8192 need a third, empty read before the converter is told to
    // finish.
    const bool last = got < kChunkFrames;
    pending_.clear();
    pendingAt_ = 0;
    converter_.Push(chunk_.data(), got, last, pending_);
    if (last) {
        inputEnded_ = true;
        file_->Close();
        // Swapping frees the memory; clear() would keep the capacity, which HeldBytes counts.
        std::vector<float>().swap(chunk_);
    }
    return true;
}

size_t Reader::Read(uint8_t* out, size_t max) {
    size_t done = 0;
    while (done < max) {
        if (pendingAt_ == pending_.size()) {
            if (!Refill()) break;
            continue;
        }
        const size_t n = std::min(max - done, pending_.size() - pendingAt_);
        std::memcpy(out + done, pending_.data() + pendingAt_, n);
        pendingAt_ += n;
        done += n;
    }
    return done;
}

// Converted bytes may still wait after the file is closed, so both conditions are needed.
bool Reader::AtEnd() const { return inputEnded_ && pendingAt_ == pending_.size(); }

size_t Reader::HeldBytes() const { return chunk_.capacity() * sizeof(float) + pending_.capacity(); }

} // namespace sound

// ---------------------------------------------------------------- the sound

struct Sound::Impl {
    std::string path;
    int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
    bool floatSource = false; // samples wider than 16 bits or floating point

    sound::Output* output = nullptr;
    bool playing = false;
    // While playing, the sound holds itself so that it plays to the end.
    Ref<Sound> keepAlive;

    ~Impl() { Release(); }


    // Ends the output; stopping reports nothing back.
    void Release() {
        playing = false;
        if (!output) return;
        // Cleared before the call, so a nested Release finds nothing left to stop.
        sound::Output* o = output;
        output = nullptr;
        sound::OutputPlugin()->Stop(o);
    }
};

Sound::Sound(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
Sound::~Sound() = default;

Ref<Sound> Sound::Open(const FolderItem& file) {
    auto f = sound::Reader::File::Open(file.NativePath());
    if (!f) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->path = file.NativePath();
    impl->frames = f->info.frames;
    impl->sampleRate = f->info.samplerate;
    impl->channels = f->info.channels;
    // Other encodings, compressed ones included, leave floatSource false, and the output is first
    // asked for 16-bit samples.
    switch (f->info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: impl->floatSource = true; break;
    default: break;
    }
    return Ref<Sound>(new Sound(std::move(impl)));
}

void Sound::Play() {
    // Told before any early return, so empty sounds and plays without an output are observed too.
    if (auto& observer = PlayObserver()) observer(*this);
    // Held to the end of this call, which may be the sound's last hold on itself.
    Ref<Sound> previous = std::move(d_->keepAlive);
    d_->Release();
    if (d_->frames <= 0) return;

    EnsureApplicationObject();
    const sound::OutputApi* output = sound::OutputPlugin();
    if (!output) return; // no sound output here: silent
    Impl* d = d_.get();
    // Captures a plain pointer, relying on keepAlive to hold the sound while it plays. The
    // reference moves to a local because dropping it may destroy d.
    auto end = [d] {
        d->Release();
        Ref<Sound> last = std::move(d->keepAlive); // may end the sound when this returns
    };
    d_->output = output->Start({d_->path, d_->sampleRate, d_->channels, d_->floatSource}, end);
    if (!d_->output) return; // no device, or it refused: silent
    d_->playing = true;
    // Set only once the output has started. Without an end callback to clear it, this
    // self-reference would keep the sound in memory until Stop or another Play.
    d_->keepAlive = std::static_pointer_cast<Sound>(weak_from_this().lock());
}

void Sound::Stop() {
    d_->Release();
    // Dropped last, since it may be the final reference and d_ would go with it.
    Ref<Sound> last = std::move(d_->keepAlive);
}

bool Sound::IsPlaying() const { return d_->playing; }

// 66150 frames at 44100 per second give 1.5.
double Sound::Length() const { return d_->sampleRate > 0 ? double(d_->frames) / d_->sampleRate : 0.0; }

const std::string& Sound::Path() const { return d_->path; }

// One observer serves the whole process: a new one replaces the old, and an empty function removes
// it.
void Sound::SetPlayObserver(std::function<void(const Sound&)> observer) { PlayObserver() = std::move(observer); }

namespace sound {
// Play takes null as no sound output. Release does not test for it, since an output exists only
// after Play has obtained the plug-in.
const OutputApi* OutputPlugin() { return plugin::Api<OutputApi>("libToolkitSound.so", "tkSoundOutputPlugin"); }
} // namespace sound

} // namespace tk
