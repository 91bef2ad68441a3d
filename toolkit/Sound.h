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

    // Reads only the file's header; the samples are decoded on the first Play.
    // Nil for a missing file, a folder or a file that holds no readable sound.
    static Ref<Sound> Open(const FolderItem& file);

    // Starts playing and returns at once; playing a sound that plays already
    // starts it again. A sound plays to its end even when nobody keeps it.
    // Without an audio output, or when the output refuses, nothing is heard
    // and nothing is raised.
    void Play();
    void Stop();
    bool IsPlaying() const;
    double Length() const; // seconds
    const std::string& Path() const;

    // Test seams: an observer of every Play, and how often samples were decoded.
    static void SetPlayObserver(std::function<void(const Sound&)> observer);
    static int64_t DecodeCount();

private:
    struct Impl;
    explicit Sound(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

// The conversion from decoded samples to what an output takes; kept apart so
// it can be checked without an audio device.
namespace sound {
enum class SampleKind { UInt8, Int16, Int32, Float };
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
    SampleKind kind = SampleKind::Int16;
};
// Interleaved float samples (-1..1) to interleaved bytes in the target format:
// rate by linear interpolation; one channel goes to every output channel, more
// go to one by their mean, otherwise channel by channel: extra ones dropped,
// missing ones silent.
std::vector<uint8_t> Convert(const std::vector<float>& samples, int channels, int sampleRate, const PcmFormat& to);
} // namespace sound

} // namespace tk
