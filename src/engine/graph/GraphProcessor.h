#pragma once

#include "engine/tempo/MetreState.h"
#include "engine/tempo/MidiClockFollower.h"
#include "engine/midi/MidiListener.h"
#include "engine/tempo/TempoTapper.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <mutex>

// The audio device's one callback and the transport of the whole program: it
// plays the processing graph once per block, tells every processor the tempo,
// metre and position, and keeps the transport state.
//
// Threads: the transport is lock-free for its readers. The audio thread reads
// `muted` and `playing` and advances `samplePosition`; graph workers read the
// play head; the message thread and the MIDI clock (MIDI input thread) set
// tempo and metre through a sequence counter, so a reader sees tempo, numerator
// and denominator from the same change and never waits for a writer.
class GraphProcessor : public juce::AudioProcessorPlayer,
                       public juce::AudioPlayHead,
                       public TempoTapper,
                       public MidiListener
{
public:
    GraphProcessor();
    ~GraphProcessor() override;

    // juce::AudioIODeviceCallback (audio thread)
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;

    // Message thread, before the device's first block.
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;

    // How the device schedules its callback thread, as the callback found it
    // in its first block since the device started: the policy is -1 until
    // then (SCHED_FIFO or SCHED_RR is real-time). Any thread.
    int getAudioThreadPolicy() const noexcept { return audioThreadPolicy.load(); }
    int getAudioThreadPriority() const noexcept { return audioThreadPriority.load(); }
    bool isAudioThreadRealtime() const noexcept;

    // juce::AudioPlayHead (any thread)
    juce::Optional<PositionInfo> getPosition() const override;

    // MidiListener (MIDI input thread)
    void midiMessageReceived (MidiInputDevice* source, const juce::MidiMessage&) override;

    void setMuted (bool shouldBeMuted) noexcept { muted.store (shouldBeMuted); }
    bool isMuted() const noexcept { return muted.load(); }

    void play();
    void stop();
    void rewind();
    bool isPlaying() const noexcept { return playing.load(); }

    void setTempo (double bpm);
    void setTimeSignatureNumerator (int);
    void setTimeSignatureDenominator (int);
    void setTempoAndTimeSignature (double bpm, int numerator, int denominator);
    double getTempo() const noexcept;
    int getTimeSignatureNumerator() const noexcept;
    int getTimeSignatureDenominator() const noexcept;

    void setSampleRate (double);
    double getTimeInSeconds() const noexcept;
    std::int64_t getSamplePosition() const noexcept { return samplePosition.load(); }

    double tapTempo();
    double tapTempoAt (double nowMs); // the same with the tap's time given

    // MIDI clock following. Switching it on moves the position to the offset.
    void setMidiClockActive (bool);
    bool isMidiClockActive() const noexcept { return midiClockActive.load(); }
    void setMidiClockAverage (bool shouldAverage);
    bool isMidiClockAverage() const noexcept { return midiClockAverage.load(); }
    void setMidiClockOffset (int samples);
    int getMidiClockOffset() const noexcept { return midiClockOffset.load(); }
    void setMidiClockDeviceId (int id);
    int getMidiClockDeviceId() const noexcept { return midiClockDeviceId.load(); }

    // Called by every setter above that changes what a project keeps of the
    // transport (tempo, metre, the MIDI clock's settings), whoever called it;
    // not by what the tap and a followed MIDI clock set. Message thread.
    std::function<void()> onSettingChanged;

    // Back to 120 bpm in 4/4, stopped at the start, clock following off
    // (a project was closed).
    void resetTransport();

private:
    std::atomic<int> audioThreadPolicy { -1 }, audioThreadPriority { 0 }; // audio thread writes once per start
    using Metre = MetreState::Metre;

    Metre readMetre() const noexcept { return metre.read(); }
    void changeMetre (const std::function<void (Metre&)>&);
    void settingChanged();

    std::atomic<bool> muted { false };
    std::atomic<std::int64_t> samplePosition { 0 };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<bool> playing { false };

    // Tempo and metre: written under `metreWriterLock` (message and MIDI input
    // threads only), read without waiting from any thread.
    std::mutex metreWriterLock;
    MetreState metre { { 120.0, 4, 4 } };

    std::atomic<bool> midiClockActive { false };
    std::atomic<bool> midiClockAverage { false };
    std::atomic<int> midiClockDeviceId { -1 };
    std::atomic<int> midiClockOffset { 0 };
    MidiClockFollower clockFollower;

    JUCE_DECLARE_NON_COPYABLE (GraphProcessor)
};
