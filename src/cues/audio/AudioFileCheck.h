#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// What an audio file's header claims is checked before the framework's readers
// are trusted with it. Those readers believe their headers: a channel count or
// sample size they cannot hold makes them loop for ever on reads that deliver
// nothing, 16-bit data marked as floating point comes out as arbitrary floats,
// a chunk size near 2^32 overflows their arithmetic, and a length of 2^62
// samples goes straight into the player's positions. So the chunks of WAV
// (RIFF and RF64) and AIFF files are walked here first, without allocating
// anything from what they say, and every reader's claims are held against
// the size of the file before a sample is read.
//
// Message thread (the player opens its files there); the checks are plain
// functions of the bytes and may run anywhere.
namespace AudioFileCheck
{
constexpr int maxChannels = 64;
// The highest file rate accepted. The rate converter's buffers grow with
// file rate / device rate: a damaged header claiming gigahertz would have it
// allocate gigabytes.
constexpr double maxSampleRate = 768000.0;
// No compressed format the framework reads packs more frames into one byte
// of file (a FLAC frame of 65535 samples of silence still takes about ten);
// a longer claim is a damaged or crafted header.
constexpr juce::int64 maxFramesPerByte = 8192;
// The framework counts 1152 sample frames for every MP3 frame, and the
// smallest MP3 frame takes 24 bytes: a length beyond 48 per byte comes from a
// damaged or crafted frame count in the file's tag.
constexpr juce::int64 maxMp3FramesPerByte = 48;

// Opens the file for reading when it is a plain file and its header passes;
// null otherwise. Pipes and devices are refused without being opened.
std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormatManager&, const juce::File&);

// The same, and when it fails, what failed in words that follow the file's
// name ("does not exist", "is a folder, not an audio file", "cannot be
// opened: Permission denied", "cannot be read: it claims 999 channels"), as
// the file stands now.
std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormatManager&, const juce::File&, juce::String& whyNot);

// The chunks of a WAV or AIFF stream: empty when sound (or when the stream is
// neither, which is for the other formats' readers to judge), else what is
// wrong. The stream's total length stands for the file's size.
juce::String checkHeader (juce::InputStream&);

// What an open reader claims, against the size of its file.
juce::String checkReader (const juce::AudioFormatReader&, juce::int64 fileSize);

// The framework's readers decode nothing when they open a file: a damaged
// frame (a FLAC frame of fewer channels than its stream's header claims, an
// MP3 whose every frame is dropped as damaged) would show only once the cue
// plays. So the first frames are decoded before the file is accepted, and a
// read that fails there refuses it.
constexpr int framesDecodedFirst = 1152;
juce::String checkFirstFrames (juce::AudioFormatReader&);
} // namespace AudioFileCheck
