// Sounds read from files (anything libsndfile reads: aiff, aif, caf, wav...)
// and played through the default audio output.
#pragma once

#include "Core.h"
#include "FolderItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tk {

class Sound : public Object {
public:
    ~Sound() override;
    std::string ClassName() const override { return "Sound"; }

    // Reads only the file's header and keeps no file open. Nil for a missing
    // file, a folder, anything but a regular file (a FIFO or a device is never
    // waited on) and a file that holds no readable sound.
    static Ref<Sound> Open(const FolderItem& file);

    // Starts playing and returns at once; playing a sound that plays already
    // starts it again. The samples stream from the file while it plays, a chunk
    // at a time. A sound plays to its end even when nobody keeps it. Without an
    // audio output, or when the output refuses, nothing is heard and nothing is
    // raised.
    void Play();
    void Stop();
    bool IsPlaying() const;
    double Length() const; // seconds
    const std::string& Path() const;

    // Test seam: an observer of every Play.
    static void SetPlayObserver(std::function<void(const Sound&)> observer);

private:
    struct Impl;
    explicit Sound(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

// From a sound file to what an output takes, kept apart from the output so it
// can be checked without an audio device.
namespace sound {
enum class SampleKind { UInt8, Int16, Int32, Float };
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
    SampleKind kind = SampleKind::Int16;
};

// Interleaved float samples (-1..1) to interleaved bytes in the target format,
// fed piece by piece: rate by linear interpolation (across the pieces' seams);
// one channel goes to every output channel, more go to one by their mean,
// otherwise channel by channel: extra ones dropped, missing ones silent. The
// output lasts as long as the input: round(inFrames * toRate / fromRate) frames.
class Converter {
public:
    Converter(int channels, int sampleRate, const PcmFormat& to);
    // Appends to out what the frames given so far determine; `last` ends the input.
    void Push(const float* samples, int64_t frames, bool last, std::vector<uint8_t>& out);
    bool Valid() const { return valid_; }

private:
    void Put(const float* a, const float* b, double t, std::vector<uint8_t>& out) const;
    int channels_, rate_;
    PcmFormat to_;
    bool valid_;
    size_t width_;
    int64_t consumed_ = 0; // input frames pushed so far
    int64_t nextOut_ = 0;  // output frames made so far
    std::vector<float> kept_; // the last input frame, for interpolating across a seam
};

// A whole buffer through one Converter.
std::vector<uint8_t> Convert(const std::vector<float>& samples, int channels, int sampleRate, const PcmFormat& to);

// A sound file read in chunks of kChunkFrames and handed out in an output's
// format; at most one chunk is held at a time, whatever the sound's length.
class Reader {
public:
    static constexpr int64_t kChunkFrames = 4096;
    // Nil under the same rules as Sound::Open.
    static std::unique_ptr<Reader> Open(const std::string& path, const PcmFormat& to);
    ~Reader();
    // Up to max bytes; fewer only at the end, 0 after it.
    size_t Read(uint8_t* out, size_t max);
    bool AtEnd() const;
    // Bytes of samples held in memory now.
    size_t HeldBytes() const;

    struct File; // the open file; Sound::Open reads its header through it too

private:
    Reader(std::unique_ptr<File> file, Converter converter);
    bool Refill();
    std::unique_ptr<File> file_;
    Converter converter_;
    std::vector<float> chunk_;
    std::vector<uint8_t> pending_;
    size_t pendingAt_ = 0;
    bool inputEnded_ = false;
};
} // namespace sound

} // namespace tk
