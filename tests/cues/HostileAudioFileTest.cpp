#include "AudioCueSupport.h"
#include "cues/audio/AudioFileStream.h"
#include "cues/audio/DecodedFileSource.h"
#include "support/HangWatchdog.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <limits>
#include <sys/stat.h>

using namespace audiocuetest;

// Audio files whose headers lie, and things that are no files at all, chosen
// for an audio cue. Each is made here, and small.
namespace
{
struct Bytes
{
    juce::MemoryOutputStream out;

    Bytes& tag (const char* t) { out.write (t, 4); return *this; }
    Bytes& le16 (int v) { out.writeShort ((short) v); return *this; }
    Bytes& le32 (juce::int64 v) { out.writeInt ((int) (juce::uint32) v); return *this; }
    Bytes& le64 (juce::int64 v) { out.writeInt64 (v); return *this; }
    Bytes& be16 (int v) { out.writeShortBigEndian ((short) v); return *this; }
    Bytes& be32 (juce::int64 v) { out.writeIntBigEndian ((int) (juce::uint32) v); return *this; }
    Bytes& zeros (size_t n) { out.writeRepeatedByte (0, n); return *this; }
    Bytes& block (const juce::MemoryBlock& b) { out.write (b.getData(), b.getSize()); return *this; }
    Bytes& floats (std::initializer_list<float> values)
    {
        for (auto v : values)
            out.writeFloat (v);
        return *this;
    }

    juce::MemoryBlock get() const { return out.getMemoryBlock(); }
};

// A chunk of a RIFF file; its stated size may differ from what it holds.
juce::MemoryBlock riffChunk (const char* type, const juce::MemoryBlock& body, juce::int64 statedSize = -1)
{
    Bytes b;
    b.tag (type).le32 (statedSize >= 0 ? statedSize : (juce::int64) body.getSize()).block (body);

    if (body.getSize() % 2 != 0)
        b.zeros (1);

    return b.get();
}

juce::MemoryBlock fmtChunk (int formatTag, int channels, int bits)
{
    return riffChunk ("fmt ", Bytes().le16 (formatTag).le16 (channels).le32 (48000).le32 (48000 * channels * bits / 8)
                                  .le16 (channels * bits / 8).le16 (bits).get());
}

juce::MemoryBlock wavFile (std::initializer_list<juce::MemoryBlock> chunks)
{
    juce::MemoryBlock content;

    for (auto& c : chunks)
        content.append (c.getData(), c.getSize());

    return Bytes().tag ("RIFF").le32 ((juce::int64) content.getSize() + 4).tag ("WAVE").block (content).get();
}

// A 64-bit WAV: its sizes live in the "ds64" chunk.
juce::MemoryBlock rf64File (juce::int64 dataSize, int channels, int bits, size_t bytesOfData)
{
    const auto fmt = fmtChunk (1, channels, bits);
    const auto data = Bytes().tag ("data").le32 (0xffffffff).zeros (bytesOfData).get();
    const auto riffSize = (juce::int64) (4 + 36 + fmt.getSize() + data.getSize());
    return Bytes().tag ("RF64").le32 (0xffffffff).tag ("WAVE")
        .tag ("ds64").le32 (28).le64 (riffSize).le64 (dataSize).le64 (0).le32 (0)
        .block (fmt).block (data).get();
}

juce::MemoryBlock aiffFile (int channels, int bits, int frames)
{
    const auto dataBytes = (size_t) frames * (size_t) juce::jmax (0, channels) * (size_t) juce::jmax (0, bits) / 8;
    Bytes comm;
    comm.be16 (channels).be32 (frames).be16 (bits);
    const juce::uint8 rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    comm.out.write (rate48k, 10);

    Bytes body;
    body.tag ("AIFF").tag ("COMM").be32 (18).block (comm.get()).tag ("SSND").be32 (8 + (juce::int64) dataBytes).be32 (0).be32 (0).zeros (dataBytes);
    return Bytes().tag ("FORM").be32 ((juce::int64) body.out.getDataSize()).block (body.get()).get();
}

// A sound MP3 whose tag ("Info" or "Xing" in its first frame) multiplies its
// frame count by the factor: the decoder believes the tag.
juce::File mp3ClaimingMore (const juce::File& folder, juce::uint32 factor)
{
    const auto file = makeMp3File (folder, "Claiming.mp3", 0.5);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const std::string head (static_cast<const char*> (bytes.getData()), juce::jmin ((size_t) 200, bytes.getSize()));
    auto tag = head.find ("Info");
    if (tag == std::string::npos)
        tag = head.find ("Xing");
    EXPECT_NE (tag, std::string::npos) << "no frame count in the tag";

    if (tag != std::string::npos)
    {
        auto* count = static_cast<juce::uint8*> (bytes.getData()) + tag + 8;
        const auto frames = juce::ByteOrder::bigEndianInt (count) * factor;
        const juce::uint8 written[] = { (juce::uint8) (frames >> 24), (juce::uint8) (frames >> 16), (juce::uint8) (frames >> 8), (juce::uint8) frames };
        std::memcpy (count, written, 4);
    }

    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

juce::File write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

// A FLAC file made with sox whose stream header claims 2^36 - 1 samples.
juce::File flacClaimingForever (const juce::File& folder)
{
    const auto file = makeSoxFile (folder, "Forever.flac", 0.1, "sine 440");
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    EXPECT_EQ (std::memcmp (b, "fLaC", 4), 0);
    b[21] |= 0x0f; // the top bits of the 36-bit sample count
    std::memset (b + 22, 0xff, 4);
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

// A FLAC file made with sox whose stream header claims 8 channels over
// frames that hold fewer (sox writes a frame of every channel the file has).
juce::File flacClaimingEightChannels (const juce::File& folder, const juce::String& name, const juce::String& generators)
{
    const auto file = makeSoxFile (folder, name, 0.1, generators);
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    EXPECT_EQ (std::memcmp (b, "fLaC", 4), 0);
    b[20] = (juce::uint8) ((b[20] & 0xf1) | (7 << 1)); // channels - 1, after the sample rate's last four bits
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

// One MPEG-2 Layer III frame, found by the audio-file fuzzer, whose right
// channel is coded up to the last band while intensity stereo is on: the
// framework's decoder then walked the intensity bands from the end of the
// granule's 576 values on, reading and writing past them.
juce::File mp3WhoseIntensityStereoWalksPastTheGranule (const juce::File& folder)
{
    const juce::uint8 frame[] = { 0xff, 0xf3, 0x82, 0x55, 0x00, 0x62, 0xe0, 0x3a, 0x55, 0x00, 0x55, 0x55, 0x00, 0x55 };
    return write (folder, "Intensity.mp3", juce::MemoryBlock (frame, sizeof (frame)));
}

juce::File pipe (const juce::File& folder, const juce::String& name)
{
    const auto file = folder.getChildFile (name);
    EXPECT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    return file;
}
} // namespace

using HostileAudioFile = AudioCueFixture;

// The header of each is checked before the framework reads a sample: what it
// cannot read is refused with the cue's usual message, and choosing or firing
// such a cue returns at once. Sound files of the same kinds still load.
TEST_F (HostileAudioFile, HeadersThatLieAreRefusedAndSoundOnesLoad)
{
    // A label entry whose size the framework's reader turns into a signed
    // count overflows it (seen with UndefinedBehaviorSanitizer).
    const auto labelList = riffChunk ("LIST", Bytes().tag ("adtl").tag ("labl").le32 (0x80000002).le32 (1).zeros (4).get());
    const auto samples = riffChunk ("data", Bytes().zeros (400).get());

    const struct
    {
        const char* what;
        std::function<juce::File()> make;
        bool loads;
    } cases[] = {
        { "AIFF claiming 32767 channels", [&] { return write (folder, "Channels.aiff", aiffFile (32767, 16, 1)); }, false },
        { "AIFF claiming 32767 bits", [&] { return write (folder, "Bits.aiff", aiffFile (2, 32767, 1)); }, false },
        { "AIFF of 64 channels", [&] { return write (folder, "Wide.aiff", aiffFile (64, 16, 100)); }, true },
        { "WAV of 65 channels", [&] { return write (folder, "Wider.wav", wavFile ({ fmtChunk (1, 65, 16), samples })); }, false },
        { "WAV of 16 bits marked as float", [&] { return write (folder, "Float16.wav", wavFile ({ fmtChunk (3, 1, 16), samples })); }, false },
        { "WAV of 12 bits", [&] { return write (folder, "Twelve.wav", wavFile ({ fmtChunk (1, 1, 12), samples })); }, false },
        { "WAV whose label list overflows the reader", [&] { return write (folder, "Labels.wav", wavFile ({ fmtChunk (1, 1, 16), labelList, samples })); }, false },
        { "WAV whose data claims more than the file holds", [&] { return write (folder, "Short.wav", wavFile ({ fmtChunk (1, 1, 16), riffChunk ("data", Bytes().zeros (400).get(), 0x7ffffff0) })); }, false },
        { "WAV that is sound", [&] { return write (folder, "Sound.wav", wavFile ({ fmtChunk (1, 2, 16), samples })); }, true },
        { "RF64 claiming 2^62 samples", [&] { return write (folder, "Huge.wav", rf64File ((juce::int64) 1 << 62, 1, 16, 400)); }, false },
        { "RF64 that is sound", [&] { return write (folder, "Big.wav", rf64File (400, 1, 16, 400)); }, true },
        { "FLAC claiming 2^36 samples", [&] { return flacClaimingForever (folder); }, false },
        { "FLAC that is sound", [&] { return makeSoxFile (folder, "Sound.flac", 0.1, "sine 440"); }, true },
        // The framework's reader copied every claimed channel out of each
        // frame, reading through pointers past the frame's own.
        { "FLAC claiming 8 channels over frames of 2", [&] { return flacClaimingEightChannels (folder, "Eight2.flac", "sine 440 sine 660"); }, false },
        { "FLAC claiming 8 channels over frames of 6",
          [&] { return flacClaimingEightChannels (folder, "Eight6.flac", "sine 200 sine 300 sine 400 sine 500 sine 600 sine 700"); }, false },
        { "FLAC of 8 channels that is sound",
          [&] { return makeSoxFile (folder, "Eight.flac", 0.1, "sine 200 sine 300 sine 400 sine 500 sine 600 sine 700 sine 800 sine 900"); }, true },
        { "MP3 that is sound", [&] { return makeMp3File (folder, "Sound.mp3", 0.5); }, true },
        { "MP3 whose tag claims a thousand times its frames", [&] { return mp3ClaimingMore (folder, 1000); }, false },
        // Dropped as damaged, the frame leaves nothing to play.
        { "MP3 whose intensity stereo walks past its granule", [&] { return mp3WhoseIntensityStereoWalksPastTheGranule (folder); }, false },
        { "a pipe", [&] { return pipe (folder, "Pipe.wav"); }, false },
        { "a device", [] { return juce::File ("/dev/zero"); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = c.make();
        AudioCue cue;

        {
            HangWatchdog watchdog (std::string ("choosing and firing ") + c.what);
            cue.setAudioFile (engine, file.getFullPathName());
            ASSERT_TRUE (engine.assignPlayer (&cue));
            engine.playCue (&cue);
            playBlocks (engine, 1, 256, 5);
        }

        EXPECT_EQ (cue.isLoaded(), c.loads);

        if (c.loads)
        {
            EXPECT_GT (cue.getOutPoint(), 0.0);
            EXPECT_LT (cue.getOutPoint(), 1.0);
        }
        else
        {
            EXPECT_TRUE (cue.getFileProblem().contains ("cannot be read")) << cue.getFileProblem();
            EXPECT_DOUBLE_EQ (cue.getOutPoint(), 0.0);
        }

        cue.stopPlayer();
    }
}

// Floats that are no samples: NaN and infinities become silence and full
// bounds, 1e30 the bound, before anything reaches an output.
TEST_F (HostileAudioFile, SamplesAreMadeFiniteAndBoundedBeforeTheOutputs)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const float bound = DecodedFileSource::maxMagnitude;

    Bytes frames;
    frames.floats ({ 0.5f, nan, inf, -inf, 1e30f, -1e30f, 0.25f, -3.5f });
    frames.zeros (4 * 4800);
    const auto file = write (folder, "Damaged.wav", wavFile ({ fmtChunk (3, 1, 32), riffChunk ("data", frames.get()) }));

    auto cue = cueFor (file);
    engine.playCue (cue.get());
    const auto heard = playBlocks (engine, 1);
    ASSERT_EQ (heard.size(), 1u);

    const float expected[] = { 0.5f, 0.0f, bound, -bound, bound, -bound, 0.25f, -3.5f };

    for (int output = 0; output < AudioCueEngine::numOutputs; ++output)
    {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (heard[0].getSample (output, i), expected[i]) << "output " << output << ", sample " << i;

        for (int i = 0; i < heard[0].getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (heard[0].getSample (output, i)));
    }
}

namespace
{
// A reader whose reads fail, as one does when its disk goes away: nothing
// here can make the framework's own readers fail on demand.
struct FailingReader : public juce::AudioFormatReader
{
    FailingReader() : juce::AudioFormatReader (nullptr, "failing")
    {
        sampleRate = 48000.0;
        numChannels = 1;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = 48000 * 600;
    }

    bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
};
} // namespace

// Ten minutes that cannot be read end the stream at once, rather than being
// read as ten minutes of nothing.
TEST (AudioFileStream, AReadThatFailsEndsTheStream)
{
    juce::TimeSliceThread thread ("read-ahead");
    thread.startThread();
    AudioFileStream stream (std::make_unique<FailingReader>(), thread);
    stream.begin (48000.0, 0.0);

    juce::AudioBuffer<float> block (AudioFileStream::maxChannels, 256);
    auto result = AudioFileStream::ReadResult::starved;

    for (int i = 0; i < 2000 && result != AudioFileStream::ReadResult::endOfStream; ++i)
    {
        result = stream.read (block, 256);

        if (result == AudioFileStream::ReadResult::starved)
            juce::Thread::sleep (1);
    }

    EXPECT_EQ (result, AudioFileStream::ReadResult::endOfStream);
    thread.stopThread (1000);
}

namespace
{
// An MP3 of a loud square wave at 44.1 kHz whose every granule's global gain
// is raised to its largest, as a flipped bit or a crafted frame can: decoded,
// it runs thousands of times above full scale. MPEG-1 Layer III as lame
// writes it; the tag frame ("Info" or "Xing") is left as it is.
juce::File mp3WithEveryGainRaised (const juce::File& folder)
{
    const auto wav = makeSoxFile (folder, "Loud.wav", 0.5, "square 220 square 330", {}, 44100);
    const auto file = folder.getChildFile ("Loud.mp3");
    juce::ChildProcess lame;
    EXPECT_TRUE (lame.start (juce::StringArray { "lame", "--quiet", "-m", "s", wav.getFullPathName(), file.getFullPathName() }));
    lame.waitForProcessToFinish (30000);

    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();
    static const int bitrates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    int framesRaised = 0;

    for (size_t at = 0; at + 40 < size;)
    {
        const auto bitrateIndex = b[at + 2] >> 4;

        if (b[at] != 0xff || (b[at + 1] & 0xfe) != 0xfa || bitrateIndex == 0 || bitrateIndex == 15 || ((b[at + 2] >> 2) & 3) != 0)
        {
            ++at; // not an MPEG-1 Layer III frame at 44.1 kHz: look further
            continue;
        }

        const auto frameBytes = (size_t) (144000 * bitrates[bitrateIndex] / 44100 + ((b[at + 2] >> 1) & 1));
        const auto channels = (b[at + 3] >> 6) == 3 ? 1 : 2;
        const std::string body (reinterpret_cast<const char*> (b + at), juce::jmin (frameBytes, size - at));

        if (body.find ("Info") == std::string::npos && body.find ("Xing") == std::string::npos)
        {
            // Side information after the 4-byte header (lame writes no CRC):
            // main data start (9 bits), private bits, scale-factor selection,
            // then 59 bits per granule and channel, the gain 21 bits in.
            const auto firstGain = 9 + (channels == 1 ? 5 : 3) + 4 * channels + 21;

            for (int granule = 0; granule < 2 * channels; ++granule)
                for (int bit = 0; bit < 8; ++bit)
                {
                    const auto position = (size_t) (firstGain + 59 * granule + bit);
                    b[at + 4 + position / 8] |= (juce::uint8) (0x80 >> (position % 8));
                }

            ++framesRaised;
        }

        at += frameBytes;
    }

    EXPECT_GT (framesRaised, 10);
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

// A float WAV at 44.1 kHz alternating between +1e30 and -1e30 every 50
// samples: held, a square wave at the bound.
juce::File floatWavBeyondTheBound (const juce::File& folder)
{
    Bytes frames;

    for (int i = 0; i < 44100 / 2; ++i)
        frames.floats ({ (i / 50) % 2 == 0 ? 1e30f : -1e30f });

    auto fmt = Bytes().le16 (3).le16 (1).le32 (44100).le32 (44100 * 4).le16 (4).le16 (32).get();
    const auto file = folder.getChildFile ("Beyond.wav");
    EXPECT_TRUE (file.replaceWithData (wavFile ({ riffChunk ("fmt ", fmt), riffChunk ("data", frames.get()) }).getData(),
                                       wavFile ({ riffChunk ("fmt ", fmt), riffChunk ("data", frames.get()) }).getSize()));
    return file;
}
} // namespace

// Damaged data of every decoded format is held at the same bound before the
// outputs, also where the file's rate differs from the device's: the rate
// converter rings past what it is given, and damaged MP3 data (held before
// it) reached +13.8 dBFS at the outputs.
TEST_F (HostileAudioFile, DamagedDataOfEveryFormatIsHeldAtTheSameBoundThroughTheRateConverter)
{
    const struct
    {
        const char* what;
        std::function<juce::File()> make;
    } cases[] = {
        { "an MP3 at 44.1 kHz with every gain raised", [&] { return mp3WithEveryGainRaised (folder); } },
        { "a float WAV at 44.1 kHz beyond the bound", [&] { return floatWavBeyondTheBound (folder); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto cue = cueFor (c.make());
        ASSERT_TRUE (cue->isLoaded()) << cue->getFileProblem();
        engine.playCue (cue.get());

        float peak = 0.0f;

        for (const auto& block : playBlocks (engine, 60))
            for (int output = 0; output < AudioCueEngine::numOutputs; ++output)
                peak = juce::jmax (peak, block.getMagnitude (output, 0, block.getNumSamples()));

        EXPECT_GT (peak, 1.0f) << "the damage is loud";
        EXPECT_LE (peak, DecodedFileSource::maxMagnitude);
        cue->stopPlayer();
    }
}

// An MP3 whose tag claims seven times the frames it holds (20.9 s over 3 s)
// plays for the 3 s it holds and then ends; it is not played on as silence
// for the length the tag claims.
TEST_F (HostileAudioFile, AnMp3ClaimingMoreFramesThanItHoldsPlaysForItsRealLength)
{
    const auto file = makeMp3File (folder, "Three.mp3", 3.0);
    const auto realLength = readWhole (file).getNumSamples() / 48000.0;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const std::string head (static_cast<const char*> (bytes.getData()), 200);
    const auto tag = head.find (head.find ("Info") != std::string::npos ? "Info" : "Xing");
    ASSERT_NE (tag, std::string::npos);
    auto* count = static_cast<juce::uint8*> (bytes.getData()) + tag + 8;
    const auto frames = juce::ByteOrder::bigEndianInt (count) * 7;
    const juce::uint8 written[] = { (juce::uint8) (frames >> 24), (juce::uint8) (frames >> 16), (juce::uint8) (frames >> 8), (juce::uint8) frames };
    std::memcpy (count, written, 4);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    auto cue = cueFor (file);
    ASSERT_TRUE (cue->isLoaded()) << cue->getFileProblem();
    engine.playCue (cue.get());

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (AudioCueEngine::numOutputs, 256);
    int blocksPlayed = 0;

    for (int i = 0; i < 20000 && ! cue->getPlayer()->isFinishing() && blocksPlayed < 48000 * 25 / 256; ++i)
    {
        const auto before = cue->getPlayerPositionSeconds();
        block.clear();
        engine.processBlock (block, midi);

        if (cue->getPlayerPositionSeconds() > before)
            ++blocksPlayed;
        else
            juce::Thread::sleep (1);
    }

    EXPECT_TRUE (cue->getPlayer()->isFinishing());
    EXPECT_NEAR (blocksPlayed * 256 / 48000.0, realLength, 0.1);
}
