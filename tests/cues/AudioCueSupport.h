#pragma once

#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioCueEngine.h"
#include "project/DataModule.h"
#include "support/TemporarySettings.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace audiocuetest
{
// A file made with sox (undithered) in a temporary folder: "synth" arguments
// give its channels (one generator and frequency per channel), then effects.
inline juce::File makeSoxFile (const juce::File& folder, const juce::String& name, double seconds,
                               const juce::String& generators, const juce::String& effects = {}, int rate = 48000)
{
    const auto file = folder.getChildFile (name);
    juce::StringArray args { "sox", "-D", "-n", "-r", juce::String (rate), "-b", "16" };
    const auto channels = juce::StringArray::fromTokens (generators, " ", "").size() / 2;
    args.addArray ({ "-c", juce::String (channels), file.getFullPathName(), "synth", juce::String (seconds) });
    args.addTokens (generators, " ", "");
    args.addTokens (effects, " ", "");
    args.removeEmptyStrings();

    juce::ChildProcess sox;
    EXPECT_TRUE (sox.start (args));
    sox.waitForProcessToFinish (30000);
    EXPECT_TRUE (file.existsAsFile()) << args.joinIntoString (" ");
    return file;
}

// An MP3 of a sox-made sine, encoded with lame (sox here writes no MP3), in
// constant bit rate with its frame count in the first frame's tag.
inline juce::File makeMp3File (const juce::File& folder, const juce::String& name, double seconds, const juce::String& generators = "sine 440")
{
    const auto wav = makeSoxFile (folder, name + ".wav", seconds, generators);
    const auto file = folder.getChildFile (name);
    juce::ChildProcess lame;
    EXPECT_TRUE (lame.start (juce::StringArray { "lame", "--quiet", wav.getFullPathName(), file.getFullPathName() }));
    lame.waitForProcessToFinish (30000);
    EXPECT_TRUE (file.existsAsFile()) << "lame could not encode " << name;
    return file;
}

// The file's samples as the format reader decodes them.
inline juce::AudioBuffer<float> readWhole (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return samples;
}

// Runs engine blocks, giving the read-ahead thread time between them, and
// keeps the blocks that carried sound (a starved block is silent and does not
// move the position). Stops once `wanted` blocks of sound were collected or
// the bound passes.
inline std::vector<juce::AudioBuffer<float>> playBlocks (AudioCueEngine& engine, int wanted, int blockSize = 256, int maxBlocks = 2000)
{
    std::vector<juce::AudioBuffer<float>> heard;
    juce::MidiBuffer midi;

    for (int i = 0; i < maxBlocks && (int) heard.size() < wanted; ++i)
    {
        juce::AudioBuffer<float> block (AudioCueEngine::numOutputs, blockSize);
        block.clear();
        engine.processBlock (block, midi);

        if (block.getMagnitude (0, blockSize) > 0.0f)
            heard.push_back (block);
        else
            juce::Thread::sleep (1);
    }

    return heard;
}

// An engine of its own, whose blocks the test runs, and a folder for files.
struct AudioCueFixture : public ::testing::Test
{
    void SetUp() override { engine.prepareToPlay (48000.0, 256); }

    // A cue of the file with its player bound (the file opened and read ahead).
    std::unique_ptr<AudioCue> cueFor (const juce::File& file)
    {
        auto cue = std::make_unique<AudioCue>();
        cue->setAudioFile (engine, file.getFullPathName());
        EXPECT_TRUE (engine.assignPlayer (cue.get()));
        return cue;
    }

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    AudioCueEngine engine { *data };
    juce::TemporaryFile folderFile;
    juce::File folder = (folderFile.getFile().createDirectory(), folderFile.getFile());
};
} // namespace audiocuetest
