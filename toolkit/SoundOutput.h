// Sound output, in the plug-in libToolkitSound.so (Qt Multimedia and the audio
// server's client), loaded at the first play so that start-up maps neither.
#pragma once

#include <functional>
#include <string>

namespace tk::sound {

struct Output; // one playing output

struct Source {
    std::string path;
    int sampleRate = 0, channels = 0;
    bool floatSamples = false; // samples wider than 16 bits or floating point
};

struct OutputApi {
    // Starts playing the file from the default output; null when there is no
    // output or it refuses (silent). `ended` runs once, from the event loop,
    // when the sound has played out or the output stopped by itself.
    Output* (*Start)(const Source& source, std::function<void()> ended);
    // Ends an output; `ended` does not run after it.
    void (*Stop)(Output* output);
};

// The plug-in's functions; null when libToolkitSound.so is missing.
const OutputApi* OutputPlugin();

} // namespace tk::sound
