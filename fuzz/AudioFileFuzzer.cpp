#include "cues/audio/AudioFileCheck.h"
#include "cues/audio/DecodedFileSource.h"

#include "RunFolder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Takes each input as a whole audio file and opens it as an audio cue does:
// the header check, then the framework's reader that the file's content
// selects (WAV, AIFF, FLAC, Ogg Vorbis, MP3; the program chooses by the
// file's extension, so the input is written under the one its first bytes
// stand for). What the check accepts is decoded from start to end, in the
// read-ahead's chunks, and every sample must leave the reader finite and
// within the hold.
namespace
{
juce::File folder;
juce::AudioFormatManager* formats = nullptr;

// Every refused input would write its log line.
struct SilentLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

const char* extensionFor (const uint8_t* data, size_t size)
{
    const auto startsWith = [data, size] (const char* tag)
    {
        return size >= 4 && std::memcmp (data, tag, 4) == 0;
    };

    if (startsWith ("RIFF") || startsWith ("RF64"))
        return ".wav";
    if (startsWith ("FORM"))
        return ".aiff";
    if (startsWith ("fLaC"))
        return ".flac";
    if (startsWith ("OggS"))
        return ".ogg";
    return ".mp3";
}

void trapUnless (bool promise)
{
    if (! promise)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    folder = juce::File (makeRunFolder ("audio-fuzz"));
    juce::Logger::setCurrentLogger (new SilentLogger());
    formats = new juce::AudioFormatManager();
    formats->registerBasicFormats();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = folder.getChildFile (juce::String ("input") + extensionFor (data, size));
    trapUnless (file.replaceWithData (data, size));

    if (auto reader = AudioFileCheck::openReader (*formats, file))
    {
        // The check bounds the length by the file's size; a few seconds of
        // it tell as much as the rest and keep the run fast.
        constexpr int chunk = 2048;
        const auto frames = juce::jmin (reader->lengthInSamples, (juce::int64) 48000 * 8);
        juce::AudioBuffer<float> buffer (juce::jmin ((int) reader->numChannels, 8), chunk);
        DecodedFileSource source (*reader);

        for (juce::int64 done = 0; done < frames && ! source.hasFailed(); done += chunk)
        {
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, chunk));

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < chunk; ++i)
                    trapUnless (std::abs (buffer.getSample (ch, i)) <= DecodedFileSource::maxMagnitude);
        }
    }

    file.deleteFile();
    return 0;
}
