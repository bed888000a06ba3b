/*
 * Runs the processing graph from the audio device's callback and keeps the transport its
 * processors read. Each block either runs the player or silences the outputs, then advances a
 * sample counter while playing. getPosition works out seconds, quarter notes and the bar's start
 * from that counter, the sample rate and the metre. Setters, taps and MIDI clock pulses all write
 * the metre through changeMetre. The rate comes from setSampleRate; the device callbacks here do
 * not supply it.
 */
#include "engine/graph/GraphProcessor.h"
#include "engine/RealtimeThread.h"
#include "engine/tempo/TempoRange.h"

#include <cmath>

#include <pthread.h>
#include <sched.h>

GraphProcessor::GraphProcessor() = default;

GraphProcessor::~GraphProcessor()
{
    // Stops the timer while the whole object still exists, before its members and bases are
    // destroyed.
    stopTimer();
}

void GraphProcessor::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                       float* const* outputChannelData, int numOutputChannels,
                                                       int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    realtime::markCurrentThreadRealtime();

    // Once per device start: the thread is the device's, and so is its
    // priority; one look tells the status display whether it runs real-time.
    if (audioThreadPolicy.load (std::memory_order_relaxed) < 0)
    {
        int policy = SCHED_OTHER;
        sched_param param {};

        // If the query fails the policy stays -1, so the next block tries again.
        if (pthread_getschedparam (pthread_self(), &policy, &param) == 0)
        {
            // The priority goes first: a reader that sees the new policy then also sees the
            // priority that belongs to it.
            audioThreadPriority.store (param.sched_priority);
            audioThreadPolicy.store (policy);
        }
    }

    // Muting skips the player altogether, so no processor runs. The outputs must then be cleared
    // here, or the device would play whatever its buffers hold.
    if (muted.load())
    {
        for (int ch = 0; ch < numOutputChannels; ++ch)
            if (outputChannelData[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[ch], numSamples);
    }
    else
    {
        juce::AudioProcessorPlayer::audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels,
                                                                     outputChannelData, numOutputChannels,
                                                                     numSamples, context);
    }

    // A muted engine keeps time: the transport runs on while the graph is quiet.
    if (playing.load())
        samplePosition.fetch_add (numSamples);
}

void GraphProcessor::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Back to -1 before the player starts, so that the first block of this start looks at its
    // thread again.
    audioThreadPolicy.store (-1);
    juce::AudioProcessorPlayer::audioDeviceAboutToStart (device);
}

bool GraphProcessor::isAudioThreadRealtime() const noexcept
{
    const auto policy = audioThreadPolicy.load();
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

// The lock covers the read as well as the write: two writers that each read the old metre would
// otherwise undo one another's field. The change works on a copy, so readers keep the old metre
// until the write. `change` must not call changeMetre itself, as the mutex is not recursive.
void GraphProcessor::changeMetre (const std::function<void (Metre&)>& change)
{
    const std::lock_guard<std::mutex> lock (metreWriterLock);
    auto m = metre.read();
    change (m);
    metre.write (m);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> GraphProcessor::getPosition() const
{
    // Metre and position are each read once, so all fields below are derived from the same values
    // even if a writer comes in between.
    const auto current = readMetre();
    const auto position = samplePosition.load();
    const auto seconds = (double) position / sampleRate.load();
    const auto ppq = current.tempo / 60.0 * seconds;

    // A bar lasts numerator x 4 / denominator quarter notes: 3 in 3/4, 3 in 6/8.
    const auto barLength = current.numerator > 0 && current.denominator > 0
                             ? (double) current.numerator * 4.0 / (double) current.denominator
                             : 4.0;

    PositionInfo info;
    info.setBpm (current.tempo);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { current.numerator, current.denominator });
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    info.setEditOriginTime (0.0);
    info.setPpqPosition (ppq);
    // Rounds down to whole bars. At 120 bpm and 44100 Hz, sample 220500 is 5 s or 10 quarter
    // notes; in 3/4 that is 3 full bars, so the last bar began at 9.
    info.setPpqPositionOfLastBarStart (std::trunc (ppq / barLength) * barLength);
    info.setIsPlaying (playing.load());
    info.setIsRecording (false);
    info.setIsLooping (false);
    info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 0.0, 0.0 });
    return info;
}

void GraphProcessor::play()
{
    playing.store (true);
    sendChangeMessage();
}

void GraphProcessor::stop()
{
    playing.store (false);
    sendChangeMessage();
}

void GraphProcessor::rewind()
{
    // While a MIDI clock is followed, the start is the clock offset instead of sample 0.
    samplePosition.store (midiClockActive.load() ? (std::int64_t) midiClockOffset.load() : 0);
    sendChangeMessage();
}

namespace
{
    // Every caller (a typed entry, a tempo cue, a loaded project, a snapshot)
    // ends here, so a tempo out of range never reaches the play head.
    bool isUsableTempo (double bpm) noexcept { return TempoRange::isUsable (bpm); }
}

// The setters call this after changeMetre has released its lock, so the callback may read or set
// the metre again without a deadlock.
void GraphProcessor::settingChanged()
{
    if (onSettingChanged != nullptr)
        onSettingChanged();
}

void GraphProcessor::setTempo (double bpm)
{
    if (isUsableTempo (bpm) && bpm != getTempo())
    {
        changeMetre ([bpm] (Metre& m) { m.tempo = bpm; });
        settingChanged();
    }

    // Sent even when the tempo was refused or unchanged, so listeners can show the value that is
    // really in force.
    sendChangeMessage();
}

void GraphProcessor::setTimeSignatureNumerator (int numerator)
{
    if (numerator > 0 && numerator != getTimeSignatureNumerator())
    {
        changeMetre ([numerator] (Metre& m) { m.numerator = numerator; });
        settingChanged();
    }

    sendChangeMessage();
}

void GraphProcessor::setTimeSignatureDenominator (int denominator)
{
    if (denominator > 0 && denominator != getTimeSignatureDenominator())
    {
        changeMetre ([denominator] (Metre& m) { m.denominator = denominator; });
        settingChanged();
    }

    sendChangeMessage();
}

// Changes tempo and signature in one write, so no reader sees the new tempo with the old
// signature. A usable tempo with 3/0 sets the tempo and keeps the signature; an unusable tempo
// leaves both as they were.
void GraphProcessor::setTempoAndTimeSignature (double bpm, int numerator, int denominator)
{
    // A signature of n/0 (or a non-positive count) would reach every plug-in
    // through the play head, and some divide by it: the tempo is still taken,
    // the signature is not.
    const bool validSignature = numerator > 0 && denominator > 0;
    const auto before = readMetre();

    if (isUsableTempo (bpm))
    {
        changeMetre ([&] (Metre& m)
        {
            m.tempo = bpm;

            if (validSignature)
            {
                m.numerator = numerator;
                m.denominator = denominator;
            }
        });

        const auto after = readMetre();

        // Setting the values already in force, or a refused signature with the same tempo, does
        // not count as a change.
        if (after.tempo != before.tempo || after.numerator != before.numerator || after.denominator != before.denominator)
            settingChanged();
    }

    sendChangeMessage();
}

double GraphProcessor::getTempo() const noexcept { return readMetre().tempo; }
int GraphProcessor::getTimeSignatureNumerator() const noexcept { return readMetre().numerator; }
int GraphProcessor::getTimeSignatureDenominator() const noexcept { return readMetre().denominator; }

void GraphProcessor::setSampleRate (double rate)
{
    // Both time calculations divide by the rate, so zero and negative values are dropped and the
    // last good rate stays.
    if (rate > 0.0)
        sampleRate.store (rate);
}

double GraphProcessor::getTimeInSeconds() const noexcept
{
    return (double) samplePosition.load() / sampleRate.load();
}

double GraphProcessor::tapTempo()
{
    return tapTempoAt (juce::Time::getMillisecondCounterHiRes());
}

double GraphProcessor::tapTempoAt (double nowMs)
{
    const auto result = tapAt (nowMs);

    // Zero means the tap gave no tempo yet; the metre is left alone and the caller gets the zero.
    if (result > 0.0)
    {
        changeMetre ([result] (Metre& m) { m.tempo = result; });
    }

    return result;
}

void GraphProcessor::setMidiClockActive (bool shouldBeActive)
{
    // exchange returns the previous value, so the callback runs only on a real switch. The
    // requests below are made on every call, even when the state stays the same.
    if (midiClockActive.exchange (shouldBeActive) != shouldBeActive)
        settingChanged();

    clockFollower.requestGroupRestart();
    clockFollower.requestHistoryReset (MidiClockFollower::HistoryReset::fillWithDefaultTempo);

    if (shouldBeActive)
        samplePosition.store (midiClockOffset.load());

    sendChangeMessage();
}

void GraphProcessor::setMidiClockAverage (bool shouldAverage)
{
    if (midiClockAverage.exchange (shouldAverage) != shouldAverage)
        settingChanged();

    // Averaging starts from an empty history; switching it off leaves the history as it is.
    if (shouldAverage)
        clockFollower.requestHistoryReset (MidiClockFollower::HistoryReset::empty);
}

// Does not move the position: the new offset applies at the next rewind under the clock or when
// following is switched on.
void GraphProcessor::setMidiClockOffset (int samples)
{
    if (midiClockOffset.exchange (samples) != samples)
        settingChanged();
}

void GraphProcessor::setMidiClockDeviceId (int id)
{
    if (midiClockDeviceId.exchange (id) != id)
        settingChanged();
}

void GraphProcessor::resetTransport()
{
    stop();
    rewind();
    setMidiClockActive (false);
    setTempo (120.0);
    // Stored directly, as is the averaging flag below, so these two do not call settingChanged;
    // the setters around them do for each value that changes.
    midiClockOffset.store (0);
    setTimeSignatureDenominator (4);
    setTimeSignatureNumerator (4);
    midiClockAverage.store (true);
    clockFollower.requestHistoryReset (MidiClockFollower::HistoryReset::empty);
}

void GraphProcessor::midiMessageReceived (MidiInputDevice*, const juce::MidiMessage& message)
{
    // The size check must come before the switch, which reads the first byte.
    if (! midiClockActive.load() || message.getRawDataSize() < 1)
        return;

    switch (message.getRawData()[0])
    {
        // MIDI Start and Continue are treated alike: a new group of clock pulses begins and the
        // transport runs from where it stands.
        case 0xfa:
        case 0xfb:
            clockFollower.restartGroup();
            play();
            break;

        // MIDI Stop also rewinds, which here means to the clock offset, as the clock is active.
        case 0xfc:
            stop();
            rewind();
            break;

        case 0xf8:
        {
            // Ports stamp messages on arrival; a message without a stamp is
            // taken as arriving now.
            const auto nowMs = message.getTimeStamp() > 0.0 ? message.getTimeStamp() * 1000.0
                                                            : juce::Time::getMillisecondCounterHiRes();
            const auto reading = clockFollower.clock (nowMs, midiClockAverage.load());

            // A pulse that yields no reading keeps the current tempo.
            if (reading > 0.0)
                changeMetre ([reading] (Metre& m) { m.tempo = reading; });

            break;
        }

        default:
            break;
    }
}
