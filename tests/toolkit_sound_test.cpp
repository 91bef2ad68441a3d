// Sounds: opening from the header alone, never waiting on what is not a
// regular file, streaming in chunks, playing through a real output when the
// run has one and silently when it has none, the conversion to an output's
// format, and the native named sounds of the system folder.
#include "native/ObjC.h"
#include "toolkit/Sound.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QAudioDevice>
#include <QTemporaryDir>

#include <sndfile.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <optional>

using namespace tk;
using namespace native;

namespace {

// Points at the QTemporaryDir that lives on main's stack. It owns nothing and is null until main
// sets it, so nothing may call Dir while static objects are still being built.
QTemporaryDir* gDir = nullptr;

// Creates the folder with its missing parents and gives its path. An existing folder is fine, so
// tests may ask for the same one again. With no argument it gives the temporary root itself.
std::string Dir(const QString& sub = {}) {
    QString p = sub.isEmpty() ? gDir->path() : gDir->filePath(sub);
    QDir().mkpath(p);
    return p.toStdString();
}

// A 440 Hz tone at half scale.
void WriteTone(const std::string& path, int format, int rate, int channels, double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // Rounded, not truncated: callers pass a length in seconds that may come from a division, such
    // as 9001 / 48000.0. Multiplied back by 48000, that could land just under 9001, and truncation
    // would lose a frame.
    const auto frames = sf_count_t(std::llround(seconds * rate));
    std::vector<float> data(size_t(frames) * size_t(channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) data[size_t(i * channels + c)] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / rate));
    // Counts frames, not samples: a stereo frame is two floats in data. An ASSERT here leaves only
    // this helper, and the calling test goes on with whatever file there is.
    ASSERT_EQ(sf_writef_float(f, data.data(), frames), frames);
    sf_close(f);
}

// Writes up to the terminating NUL, so "" leaves a file of zero bytes. The QFile closes as it goes
// out of scope, which puts the text on disk before the caller opens the path.
void WriteText(const std::string& path, const char* text) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

Ref<Sound> OpenPath(const std::string& path) { return Sound::Open(FolderItem(path)); }

bool HasAudioOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

// Records every Play for the length of a test.
struct PlayLog {
    // Paths in the order of the calls, repeats included.
    std::vector<std::string> paths;
    PlayLog() {
        // The lambda holds this, so a log must stay at its address while it observes. The
        // destructor clears the observer before paths is gone; otherwise a later Play would write
        // into a dead object.
        Sound::SetPlayObserver([this](const Sound& s) { paths.push_back(s.Path()); });
    }
    ~PlayLog() { Sound::SetPlayObserver(nullptr); }
};

// Lets queued work (deferred deletes of an output) run, within a short bound.
void DrainEvents() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Called outside a running event loop, processEvents leaves DeferredDelete events in the
    // queue. They have to be sent by name here, or objects given to deleteLater would still exist
    // when the test looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---------------------------------------------------------------- opening

TEST(SoundOpen, ReadsLengthFromTheHeaderOfEachFormat) {
    struct Case {
        const char* name;
        int format, rate, channels;
        double seconds;
    } cases[] = {
        {"mono16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1, 0.3},
        {"stereo48k.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 48000, 2, 0.25},
        {"tone.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 22050, 1, 0.5},
        {"float.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 44100, 2, 0.1},
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Dir("open") + "/" + c.name;
        WriteTone(path, c.format, c.rate, c.channels, c.seconds);
        auto s = OpenPath(path);
        ASSERT_NE(s, nullptr);
        // The tolerance covers the rounding to whole frames, which is at most half a frame:
        // 1/16000 s at the lowest rate here, 8000.
        EXPECT_NEAR(s->Length(), c.seconds, 0.001);
        EXPECT_EQ(s->Path(), path);
        EXPECT_EQ(s->ClassName(), "Sound");
        EXPECT_FALSE(s->IsPlaying());
    }
}

TEST(SoundOpen, GivesNilForWhatHoldsNoSound) {
    std::string dir = Dir("reject");
    WriteText(dir + "/empty.aiff", "");
    WriteText(dir + "/x.aiff", "This is a text file, not a sound.\n");
    // Makes a directory whose name ends like a sound's, so the extension alone cannot decide.
    Dir("reject/folder.aiff");
    {
        // The block ends this QFile's life, so its buffered bytes are written out before the file
        // is opened as a sound.
        QFile random(QString::fromStdString(dir + "/random.caf"));
        ASSERT_TRUE(random.open(QIODevice::WriteOnly));
        uint32_t x = 2463534242u; // xorshift: the same bytes every run
        for (int i = 0; i < 4096; ++i) {
            // Each step depends on the one before, and the comma operator keeps them in order. The
            // seed must not be zero, since xorshift never leaves zero. 4096 rounds of 4 bytes give
            // 16384 bytes.
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            random.write(reinterpret_cast<const char*>(&x), 4);
        }
    }
    // Neither may be waited on: a FIFO with no writer, a device that never ends.
    ASSERT_EQ(mkfifo((dir + "/fifo.aif").c_str(), 0600), 0);
    // The entry is a link, so what it leads to has to be examined, not only the name. link.aiff
    // below is the counterpart: a link to a regular sound file must still open.
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.aiff").c_str()), 0);
    WriteTone(dir + "/real.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000, 1, 0.1);
    // A relative target is resolved from the link's own folder, so this finds real.aiff whatever
    // the working directory is.
    ASSERT_EQ(symlink("real.aiff", (dir + "/link.aiff").c_str()), 0);
    struct Case {
        const char* name;
        bool sound;
    } cases[] = {
        {"missing.aiff", false}, {"folder.aiff", false}, {"empty.aiff", false}, {"x.aiff", false},
        {"random.caf", false},   {"fifo.aif", false},    {"zero.aiff", false},  {"link.aiff", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenPath(dir + "/" + c.name) != nullptr, c.sound);
        // The Reader must refuse the same files when it is opened directly, without Sound::Open in
        // front of it.
        EXPECT_EQ(sound::Reader::Open(dir + "/" + c.name, {8000, 1, sound::SampleKind::Int16}) != nullptr, c.sound);
    }
}

// ---------------------------------------------------------------- streaming

// Every sample of a file, as libsndfile alone reads it.
std::vector<float> AllSamples(const std::string& path, int& channels, int& rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    // On failure channels and rate keep the caller's values. The caller notices through the size
    // of the result, which it checks before using them.
    if (!f) return {};
    std::vector<float> data(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    channels = info.channels;
    rate = info.samplerate;
    return data;
}

std::vector<uint8_t> ReadAll(sound::Reader& r, size_t piece) {
    // Only the n bytes a Read delivered are appended, since the last one may fill just part of the
    // buffer. A return of 0 ends the loop.
    std::vector<uint8_t> out, buffer(piece);
    while (size_t n = r.Read(buffer.data(), buffer.size())) out.insert(out.end(), buffer.begin(), buffer.begin() + long(n));
    return out;
}

// The chunks' seams must not show: streaming gives the bytes a whole-buffer
// conversion gives, for lengths that are and are not a multiple of a chunk.
TEST(SoundStream, ChunksGiveWhatTheWholeConversionGives) {
    using K = sound::SampleKind;
    struct Case {
        const char* name;
        int rate, channels;
        int64_t frames;
        sound::PcmFormat to;
        // Bytes asked for in each Read. Several sizes cut through samples on purpose: 7 bytes end
        // inside the second 4-byte float, so the Reader has to carry the remainder over to the
        // next call.
        size_t piece;
    } cases[] = {
        {"same.aiff", 44100, 1, 10000, {44100, 2, K::Int16}, 1000},
        {"up.aiff", 44100, 2, 3 * sound::Reader::kChunkFrames, {48000, 2, K::Int16}, 4096},
        {"down.caf", 48000, 2, 9001, {22050, 1, K::Float}, 7},
        {"odd.caf", 11025, 1, 4097, {44100, 2, K::Int32}, 65536},
        {"tiny.aif", 8000, 1, 1, {44100, 1, K::UInt8}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Dir("stream") + "/" + c.name;
        int format = QString(c.name).endsWith(".caf") ? SF_FORMAT_CAF : SF_FORMAT_AIFF;
        // The length goes in as seconds, and WriteTone multiplies by the same rate and rounds,
        // which gives back exactly c.frames.
        WriteTone(path, format | SF_FORMAT_PCM_16, c.rate, c.channels, double(c.frames) / c.rate);
        int channels = 0, rate = 0;
        std::vector<float> samples = AllSamples(path, channels, rate);
        // Also stops the case if the file could not be written or read, before channels and rate
        // are used for the conversion.
        ASSERT_EQ(samples.size(), size_t(c.frames * c.channels));
        std::vector<uint8_t> whole = sound::Convert(samples, channels, rate, c.to);
        auto reader = sound::Reader::Open(path, c.to);
        ASSERT_NE(reader, nullptr);
        // Must hold even for the file of a single frame: the end is reached by reading, not by
        // opening.
        EXPECT_FALSE(reader->AtEnd());
        std::vector<uint8_t> streamed = ReadAll(*reader, c.piece);
        EXPECT_TRUE(reader->AtEnd());
        ASSERT_EQ(streamed.size(), whole.size());
        EXPECT_TRUE(streamed == whole);
        uint8_t more;
        // Reading past the end is allowed and keeps giving 0.
        EXPECT_EQ(reader->Read(&more, 1), 0u);
    }
}

// Linux reports ru_maxrss in KiB. It is a high-water mark that never falls, so the difference
// between two calls is how far the peak rose in between, not what is in use.
long PeakResidentKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A one-hour sound, written a chunk at a time (8 kHz, 8 bits: 28.8 MB).
std::string HourLongSound() {
    // Shared by the tests that need the long file, so it is written once. The path is stored only
    // after the file is complete; a failed sf_open returns an empty string, and the next call
    // tries again.
    static std::string path;
    if (!path.empty()) return path;
    std::string p = Dir("hour") + "/hour.aiff";
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_S8;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    if (!f) return {};
    std::vector<float> second(8000);
    // One second of 440 Hz is 440 whole cycles, so the same buffer can be written 3600 times
    // without a jump where the copies meet.
    for (int i = 0; i < 8000; ++i) second[size_t(i)] = 0.5f * float(std::sin(2 * M_PI * 440 * i / 8000.0));
    for (int s = 0; s < 3600; ++s) sf_writef_float(f, second.data(), 8000);
    sf_close(f);
    return path = p;
}

// All of it decoded at once would be 115 MB of floats; the stream never holds
// more than a chunk.
TEST(SoundStream, AnHourLongSoundStreamsInBoundedMemory) {
    std::string path = HourLongSound();
    ASSERT_FALSE(path.empty());
    auto s = OpenPath(path);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->Length(), 3600.0, 0.001);

    // Taken after the file is written and opened, so that memory used for those steps belongs to
    // the baseline.
    const long before = PeakResidentKiB();
    auto reader = sound::Reader::Open(path, {8000, 1, sound::SampleKind::Int16});
    ASSERT_NE(reader, nullptr);
    std::vector<uint8_t> buffer(16384);
    uint64_t total = 0;
    size_t held = 0;
    while (size_t n = reader->Read(buffer.data(), buffer.size())) {
        total += n;
        // Sampled after each Read, so the largest amount held at any of these points counts, not
        // just the amount at the end.
        held = std::max(held, reader->HeldBytes());
    }
    // 3600 s of 8000 mono frames at 2 bytes each: 57,600,000 bytes.
    EXPECT_EQ(total, uint64_t(3600) * 8000 * 2);
    // The bound depends on the chunk size and not on the length of the sound.
    EXPECT_LE(held, size_t(sound::Reader::kChunkFrames) * 4 * 2);
    // 16 MiB is less than the 28.8 MB the file itself takes, and far less than the 57.6 MB of
    // output.
    EXPECT_LT(PeakResidentKiB() - before, 16 * 1024);
}

// ---------------------------------------------------------------- playing

TEST(SoundPlay, TellsTheObserverOfEveryPlay) {
    std::string path = Dir("play") + "/once.aiff";
    WriteTone(path, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1, 0.3);
    PlayLog log;
    auto s = OpenPath(path);
    ASSERT_NE(s, nullptr);
    s->Play();
    s->Play(); // again while it may still play: restarts
    s->Stop();
    s->Play();
    // Each Play is reported, the restart as well as the one after Stop, while Stop adds nothing.
    // This holds with or without an audio output, because the observer hears of the call and not
    // of the audio.
    EXPECT_EQ(log.paths, (std::vector<std::string>{path, path, path}));
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
}

// This machine has no audio output; where one exists the same calls must play.
TEST(SoundPlay, IsSilentWithoutAnOutputAndNeverBlocks) {
    std::string dir = Dir("silent");
    WriteTone(dir + "/a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1, 0.3);
    WriteTone(dir + "/b.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 48000, 2, 0.3);
    auto a = OpenPath(dir + "/a.aiff");
    auto b = OpenPath(dir + "/b.aif");
    ASSERT_TRUE(a && b);

    QElapsedTimer t;
    t.start();
    EXPECT_NO_THROW(a->Play());
    EXPECT_NO_THROW(b->Play());
    // A hang guard, far above any real start-up of an output.
    EXPECT_LT(t.elapsed(), 5000);

    if (HasAudioOutput()) {
        EXPECT_TRUE(a->IsPlaying());
        EXPECT_TRUE(b->IsPlaying()); // two at once
    } else {
        EXPECT_FALSE(a->IsPlaying());
        EXPECT_FALSE(b->IsPlaying());
    }
    a->Stop();
    EXPECT_FALSE(a->IsPlaying());
    // Gives up only the test's own reference. Draining the events afterwards lets whatever was put
    // off run before the other sound is played again.
    b.reset(); // dropped while it may still play
    DrainEvents();
    EXPECT_NO_THROW(a->Play());
    a->Stop();
}

// The runs of this test say which output they give it (tests/sound.cmake): a
// private server, or none at all.
TEST(SoundPlay, TheRunHasTheOutputItWasGiven) {
    // The value "server" promises an output, and another non-empty value promises none. Unset and
    // empty look the same to qgetenv, and both skip the test.
    const QByteArray expected = qgetenv("TOOLKIT_TEST_AUDIO");
    if (expected.isEmpty()) GTEST_SKIP() << "run outside ctest: whatever output the machine has";
    EXPECT_EQ(HasAudioOutput(), expected == "server");
}

// Processes events until the condition holds or the bound passes.
bool Within(int ms, const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition that came true during the last round of events still counts
    // even though the time has run out.
    return done();
}

TEST(SoundPlay, PlaysToItsEndOnARealOutput) {
    if (!HasAudioOutput()) GTEST_SKIP() << "no audio output in this run";
    std::string path = Dir("real") + "/short.aiff";
    WriteTone(path, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, 0.3);
    auto s = OpenPath(path);
    ASSERT_NE(s, nullptr);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    // Does not keep the sound alive, so it may be followed only while the weak pointer has not
    // expired.
    Sound* raw = s.get();
    std::weak_ptr<Sound> alive = s;
    s.reset(); // nobody keeps it: it plays on
    ASSERT_FALSE(alive.expired());
    // The order matters: expired() is asked first, and raw is touched only if the sound still
    // exists.
    EXPECT_TRUE(Within(5000, [&] { return alive.expired() || !raw->IsPlaying(); }));
    // A sound may have stopped playing and not yet be released, so queued deletions get their turn
    // before the weak pointer is checked.
    DrainEvents();
    EXPECT_TRUE(alive.expired()) << "a sound that ended still holds itself";
}

TEST(SoundPlay, AnHourLongSoundPlaysFromTheFileInBoundedMemory) {
    if (!HasAudioOutput()) GTEST_SKIP() << "no audio output in this run";
    std::string path = HourLongSound();
    ASSERT_FALSE(path.empty());
    auto s = OpenPath(path);
    ASSERT_NE(s, nullptr);
    const long before = PeakResidentKiB();
    s->Play();
    ASSERT_TRUE(s->IsPlaying());
    // The condition is never true, so this runs for the full 1.5 s and keeps processing events all
    // the while.
    Within(1500, [] { return false; }); // let the output pull for a while
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_LT(PeakResidentKiB() - before, 16 * 1024);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
}

TEST(SoundPlay, EmptySoundOpensAndPlaysSilently) {
    std::string path = Dir("play") + "/none.aiff";
    // Zero seconds give zero frames but a complete AIFF header. That is the difference from the
    // zero-byte empty.aiff above, which must not open.
    WriteTone(path, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1, 0);
    auto s = OpenPath(path);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Length(), 0.0);
    EXPECT_NO_THROW(s->Play());
    EXPECT_FALSE(s->IsPlaying());
}

// ---------------------------------------------------------------- conversion

std::vector<double> Samples(const std::vector<uint8_t>& bytes, sound::SampleKind kind) {
    std::vector<double> out;
    // The loop has no step of its own: each case must advance i by the size of its sample, or the
    // loop would not end. The bytes must hold whole samples.
    for (size_t i = 0; i < bytes.size();) {
        switch (kind) {
        case sound::SampleKind::UInt8: out.push_back(bytes[i]); i += 1; break;
        // Copied with memcpy because a byte buffer promises no alignment or type for a wider
        // value.
        case sound::SampleKind::Int16: { int16_t v; std::memcpy(&v, &bytes[i], 2); out.push_back(v); i += 2; break; }
        case sound::SampleKind::Int32: { int32_t v; std::memcpy(&v, &bytes[i], 4); out.push_back(v); i += 4; break; }
        case sound::SampleKind::Float: { float v; std::memcpy(&v, &bytes[i], 4); out.push_back(v); i += 4; break; }
        }
    }
    return out;
}

TEST(SoundConvert, MapsChannelsRatesAndSampleKinds) {
    using K = sound::SampleKind;
    struct Case {
        const char* what;
        std::vector<float> in;
        int channels, rate;
        // Integer kinds scale by the size of their negative limit and clip at the top. For Int16,
        // 0.5 * 32768 = 16384, while 1.0 would give 32768 and becomes 32767. UInt8 is shifted by
        // 128, so -1.0 gives 0 and 1.0 would give 256 and becomes 255.
        sound::PcmFormat to;
        // For the rates, each output frame maps to a position in the input. Halving reads
        // positions 0 and 2, giving 0.0 and 1.0. Doubling reads 0, 0.5, 1 and 1.5: the second is
        // the mean of its neighbours, and the last, past the final frame, repeats that frame's
        // 1.0.
        std::vector<double> out;
    } cases[] = {
        {"mono to stereo", {0.5f, -0.25f}, 1, 44100, {44100, 2, K::Int16}, {16384, 16384, -8192, -8192}},
        {"stereo to mono by the mean", {0.2f, 0.4f, -1.0f, 1.0f}, 2, 44100, {44100, 1, K::Float}, {0.3, 0.0}},
        {"stereo to four, the rest silent", {0.5f, -0.5f}, 2, 44100, {44100, 4, K::Int16}, {16384, -16384, 0, 0}},
        {"four to stereo, the rest dropped", {0.5f, -0.5f, 1.0f, 1.0f}, 4, 44100, {44100, 2, K::Int16}, {16384, -16384}},
        {"Int16 full scale and clipping", {1.0f, -1.0f, 1.5f, -2.0f}, 1, 8000, {8000, 1, K::Int16}, {32767, -32768, 32767, -32768}},
        {"UInt8 around its midpoint", {0.0f, -1.0f, 1.0f}, 1, 8000, {8000, 1, K::UInt8}, {128, 0, 255}},
        {"Int32", {0.5f, -1.0f}, 1, 8000, {8000, 1, K::Int32}, {1073741824.0, -2147483648.0}},
        {"halving the rate", {0.0f, 0.5f, 1.0f, 0.5f}, 1, 48000, {24000, 1, K::Float}, {0.0, 1.0}},
        {"doubling the rate interpolates", {0.0f, 1.0f}, 1, 22050, {44100, 1, K::Float}, {0.0, 0.5, 1.0, 1.0}},
        {"nothing in, nothing out", {}, 2, 44100, {48000, 2, K::Int16}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> got = Samples(sound::Convert(c.in, c.channels, c.rate, c.to), c.to.kind);
        // Must stop the test on a mismatch, because the loop below indexes c.out by the size of
        // got.
        ASSERT_EQ(got.size(), c.out.size());
        // The slack is for float results, where 0.3 has no exact form. For integer kinds it
        // amounts to equality.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.out[i], 1e-6) << "sample " << i;
    }
}

TEST(SoundConvert, KeepsTheLengthInTimeAcrossRates) {
    // Integer arithmetic from left to right: 88200 * 3 / 10 = 26460 samples, or 13230 stereo
    // frames.
    std::vector<float> stereo(size_t(44100) * 2 * 3 / 10, 0.25f); // 0.3 s
    auto bytes = sound::Convert(stereo, 2, 44100, {48000, 2, sound::SampleKind::Float});
    // 0.3 s at 48000 is 14400 frames, each with 2 channels of 4 bytes: 115200 bytes.
    EXPECT_EQ(bytes.size(), size_t(14400) * 2 * 4);
}

// ---------------------------------------------------------------- named sounds

id SoundNamed(const std::string& name) {
    CFStringRef n = CFStringCreate(name);
    id s = objc_msgSend(NSClassFromString(CFSTR("NSSound")), sel_registerName("soundNamed:"), n);
    // Releases only the name created here. The sound is handed on without a retain, so callers do
    // not release it.
    CFRelease(n);
    return s;
}

// The file the sound of that name plays, as the observer sees it; nothing for nil.
std::optional<std::string> PlayedFile(id sound) {
    PlayLog log;
    // The sound may be nil: the message then gives NO and nothing reaches the log, so unknown
    // names take the same path as known ones.
    BOOL started = objc_msgSend<BOOL>(sound, sel_registerName("play"));
    objc_msgSend<void>(sound, sel_registerName("stop"));
    if (log.paths.empty()) {
        // The return value has to agree with the log: NO when no Play was seen, YES when one was.
        EXPECT_EQ(started, NO);
        return std::nullopt;
    }
    EXPECT_EQ(started, YES);
    EXPECT_EQ(log.paths.size(), 1u);
    // Only the file name is kept, so the expectations do not depend on the temporary folder.
    return QFileInfo(QString::fromStdString(log.paths.front())).fileName().toStdString();
}

TEST(NSSoundNamed, FindsTheSystemSoundsByName) {
    struct Case {
        const char* name;
        // Without a value, the lookup itself must give nil. "../Sounds/Frog" would lead back into
        // the sounds folder if it were joined to it as a path, so it shows that names are not
        // treated as paths.
        std::optional<std::string> file;
    } cases[] = {
        {"Frog", "Frog.aiff"},  // before Frog.caf
        {"frog", "Frog.aiff"},  // letter case ignored
        {"Glass", "Glass.aif"},
        {"Pop", "Pop.caf"},
        {"Bad", "Bad.caf"},     // Bad.aiff holds no sound
        {"Nope", std::nullopt},
        {"", std::nullopt},
        {"../Sounds/Frog", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        id s = SoundNamed(c.name);
        EXPECT_EQ(s != nullptr, c.file.has_value());
        if (s) EXPECT_EQ(ClassNameOf(s), "NSSound");
        EXPECT_EQ(PlayedFile(s), c.file);
    }
}

TEST(NSSoundNamed, KeepsOneObjectPerSound) {
    id frog = SoundNamed("Frog");
    ASSERT_NE(frog, nullptr);
    // Compares addresses: a second lookup, in whatever letter case, must give the same object and
    // not an equal one.
    EXPECT_EQ(SoundNamed("Frog"), frog);
    EXPECT_EQ(SoundNamed("FROG"), frog);
    EXPECT_NE(SoundNamed("Pop"), frog);
    CFRelease(frog); // shared: outlives any release
    EXPECT_EQ(SoundNamed("Frog"), frog);
}

TEST(NSSoundNamed, PlaysStopsAndReportsThroughTheToolkit) {
    std::string expected = Dir("System/Library/Sounds") + "/Frog.aiff";
    id frog = SoundNamed("Frog");
    ASSERT_NE(frog, nullptr);
    PlayLog log;
    EXPECT_EQ(objc_msgSend<BOOL>(frog, sel_registerName("play")), YES);
    EXPECT_EQ(log.paths, std::vector<std::string>{expected});
    // play answers YES even without an output, since the sound was found and reported; only
    // isPlaying depends on whether there is one.
    EXPECT_EQ(objc_msgSend<BOOL>(frog, sel_registerName("isPlaying")), HasAudioOutput() ? YES : NO);
    objc_msgSend<void>(frog, sel_registerName("stop"));
    EXPECT_EQ(objc_msgSend<BOOL>(frog, sel_registerName("isPlaying")), NO);

    // Messages to the sound of an unknown name do nothing.
    id none = SoundNamed("Nope");
    EXPECT_EQ(objc_msgSend<BOOL>(none, sel_registerName("play")), NO);
    EXPECT_EQ(objc_msgSend<BOOL>(none, sel_registerName("isPlaying")), NO);
    // Still only the Play of Frog: the messages to nil reached no sound.
    EXPECT_EQ(log.paths.size(), 1u);
}

} // namespace

// The system folder's sounds, written once before any test asks for them.
class SystemSounds : public ::testing::Environment {
public:
    // Runs inside RUN_ALL_TESTS, when main has already set gDir. The pairs are deliberate: two
    // Frog files of different kinds test which is preferred, and an unreadable Bad.aiff beside a
    // good Bad.caf tests that the search goes on.
    void SetUp() override {
        std::string sounds = Dir("System/Library/Sounds");
        const int aiff16 = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
        const int caf16 = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
        WriteTone(sounds + "/Frog.aiff", aiff16, 44100, 1, 0.3);
        WriteTone(sounds + "/Frog.caf", caf16, 44100, 1, 0.2);
        WriteTone(sounds + "/Glass.aif", aiff16, 48000, 2, 0.2);
        WriteTone(sounds + "/Pop.caf", caf16, 44100, 1, 0.1);
        WriteText(sounds + "/Bad.aiff", "not a sound");
        WriteTone(sounds + "/Bad.caf", caf16, 44100, 1, 0.1);
    }
};

int main(int argc, char** argv) {
    // Declared before the application object, so it is destroyed after it, and the files last as
    // long as anything in the application may use them.
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    gDir = &dir;
    // Before anything reads them: a private home and the fixture system folder.
    qputenv("HOME", QFile::encodeName(dir.filePath("home")));
    // Set as well as HOME, because a value inherited from the caller would otherwise win over the
    // .config folder in the private home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("home/.config")));
    // Matches the "System" part of the path SystemSounds fills, so Library/Sounds beneath it is
    // where the named sounds are found.
    qputenv("TOOLKIT_SYSTEM_FOLDER", QFile::encodeName(dir.filePath("System")));
    // A platform chosen by the caller is kept. The default needs no display, and it has to be set
    // before QGuiApplication reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SystemSounds);
    // GoogleTest owns the registered environment and deletes it, so there is no matching delete
    // here.
    return RUN_ALL_TESTS();
}
