/*
 * Runs the audio device callback and answers as the play head, with a transport of its own. The
 * callback advances the sample position while playing; getPosition derives seconds, beats and bars
 * from it. Tempo and time signature are shared between threads under a sequence number: setters,
 * tapping and MIDI clock write through changeMetre, and readers go through readMetre, which
 * repeats until it has a matching set.
 */
#include "GraphProcessor.h"
#include "RealtimeThread.h"
#include "nodeplayer/SpinPause.h"

#include <cmath>

GraphProcessor::GraphProcessor() = default;

GraphProcessor::~GraphProcessor()
{
    // Stopped before the members go, so no timer callback meets a half-destroyed object.
    stopTimer();
}

void GraphProcessor::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                       float* const* outputChannelData, int numOutputChannels,
                                                       int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    realtime::markCurrentThreadRealtime();

    if (muted.load())
    {
        // The player is not called while muted, so the output must be zeroed here or the device
        // would play whatever the memory holds. Null channel pointers are skipped.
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

// An odd sequence means a writer is at work, so the reader spins. An even one that is unchanged
// after the three loads proves that they belong to the same write. No mutex is taken, so the audio
// thread never waits for metreWriterLock, only for the few stores between the two sequence
// changes.
GraphProcessor::Metre GraphProcessor::readMetre() const noexcept
{
    for (;;)
    {
        const auto before = metreSequence.load (std::memory_order_acquire);

        if ((before & 1u) != 0)
        {
            nodeplayer::spinPause();
            continue;
        }

        Metre m { tempo.load (std::memory_order_relaxed),
                  timeSigNumerator.load (std::memory_order_relaxed),
                  timeSigDenominator.load (std::memory_order_relaxed) };

        // Keeps the three loads ahead of the second look at the sequence; without it a mix of old
        // and new values could pass the check.
        std::atomic_thread_fence (std::memory_order_acquire);

        if (metreSequence.load (std::memory_order_relaxed) == before)
            return m;
    }
}

// Writers take turns on the mutex, so `change` edits the newest values and two setters on
// different threads cannot undo each other's field. `change` must not call changeMetre itself, as
// the mutex is not recursive.
void GraphProcessor::changeMetre (const std::function<void (Metre&)>& change)
{
    const std::lock_guard<std::mutex> lock (metreWriterLock);
    auto m = readMetre();
    change (m);
    const auto sequence = metreSequence.load (std::memory_order_relaxed);
    // The sequence goes, say, from 6 to 7, the values are stored, and it ends at 8. The release
    // fence stops the new values from showing up under the old even number; the final release
    // store makes them visible before the new one.
    metreSequence.store (sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    tempo.store (m.tempo, std::memory_order_relaxed);
    timeSigNumerator.store (m.numerator, std::memory_order_relaxed);
    timeSigDenominator.store (m.denominator, std::memory_order_relaxed);
    metreSequence.store (sequence + 2, std::memory_order_release);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> GraphProcessor::getPosition() const
{
    const auto metre = readMetre();
    const auto position = samplePosition.load();
    const auto seconds = (double) position / sampleRate.load();
    // The tempo counts quarter notes. At 48000 Hz and 120 bpm, position 240000 is 5 seconds and 10
    // quarters. The present tempo is applied to the whole position, so a tempo change moves the
    // beat position at once.
    const auto ppq = metre.tempo / 60.0 * seconds;

    // A bar lasts numerator x 4 / denominator quarter notes: 3 in 3/4, 3 in 6/8.
    const auto barLength = metre.numerator > 0 && metre.denominator > 0
                             ? (double) metre.numerator * 4.0 / (double) metre.denominator
                             : 4.0;

    PositionInfo info;
    info.setBpm (metre.tempo);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { metre.numerator, metre.denominator });
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    info.setEditOriginTime (0.0);
    info.setPpqPosition (ppq);
    // Whole bars passed times their length: 10 quarters in 3/4 are 3 whole bars, so the last bar
    // began at 9.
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
    // While MIDI clock is followed the starting point is its offset, the same place
    // setMidiClockActive jumps to.
    samplePosition.store (midiClockActive.load() ? (std::int64_t) midiClockOffset.load() : 0);
    sendChangeMessage();
}

void GraphProcessor::setTempo (double bpm)
{
    // A tempo of zero or less leaves the old one in force, but listeners are told either way.
    if (bpm > 0.0)
    {
        changeMetre ([bpm] (Metre& m) { m.tempo = bpm; });
    }

    sendChangeMessage();
}

void GraphProcessor::setTimeSignatureNumerator (int numerator)
{
    if (numerator > 0)
    {
        changeMetre ([numerator] (Metre& m) { m.numerator = numerator; });
    }

    sendChangeMessage();
}

void GraphProcessor::setTimeSignatureDenominator (int denominator)
{
    if (denominator > 0)
    {
        changeMetre ([denominator] (Metre& m) { m.denominator = denominator; });
    }

    sendChangeMessage();
}

void GraphProcessor::setTempoAndTimeSignature (double bpm, int numerator, int denominator)
{
    // A signature of n/0 (or a non-positive count) would reach every plug-in
    // through the play head, and some divide by it: the tempo is still taken,
    // the signature is not.
    const bool validSignature = numerator > 0 && denominator > 0;

    // A non-positive tempo drops the signature too. Otherwise a single changeMetre publishes
    // everything, so no reader sees the new tempo with the old signature.
    if (bpm > 0.0)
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
    }

    sendChangeMessage();
}

double GraphProcessor::getTempo() const noexcept { return readMetre().tempo; }
int GraphProcessor::getTimeSignatureNumerator() const noexcept { return readMetre().numerator; }
int GraphProcessor::getTimeSignatureDenominator() const noexcept { return readMetre().denominator; }

void GraphProcessor::setSampleRate (double rate)
{
    // getPosition and getTimeInSeconds divide by this rate, so zero must never be stored.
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

    // Only a positive result becomes the tempo; the caller gets the result unchanged in both
    // cases.
    if (result > 0.0)
    {
        changeMetre ([result] (Metre& m) { m.tempo = result; });
    }

    return result;
}

void GraphProcessor::setMidiClockActive (bool shouldBeActive)
{
    midiClockActive.store (shouldBeActive);
    clockFollower.requestGroupRestart();
    clockFollower.requestHistoryReset (MidiClockFollower::HistoryReset::fillWithDefaultTempo);

    // Switching on moves the transport to the clock offset; switching off leaves the position
    // where it is.
    if (shouldBeActive)
        samplePosition.store (midiClockOffset.load());

    sendChangeMessage();
}

void GraphProcessor::setMidiClockAverage (bool shouldAverage)
{
    midiClockAverage.store (shouldAverage);

    if (shouldAverage)
        clockFollower.requestHistoryReset (MidiClockFollower::HistoryReset::empty);
}

void GraphProcessor::resetTransport()
{
    stop();
    rewind();
    setMidiClockActive (false);
    setTempo (120.0);
    midiClockOffset.store (0);
    setTimeSignatureDenominator (4);
    setTimeSignatureNumerator (4);
    midiClockAverage.store (true);
    clockFollower.requestHistoryReset (MidiClockFollower::HistoryReset::empty);
}

void GraphProcessor::midiMessageReceived (MidiInputDevice*, const juce::MidiMessage& message)
{
    // An empty message is turned away because the status byte is read next. Nothing below happens
    // unless the clock is followed.
    if (! midiClockActive.load() || message.getRawDataSize() < 1)
        return;

    switch (message.getRawData()[0])
    {
        // Start and continue are treated alike: neither moves the position, both begin a new clock
        // group and set the transport running.
        case 0xfa:
        case 0xfb:
            clockFollower.restartGroup();
            play();
            break;

        case 0xfc:
            // Since the clock is active here, rewind goes to midiClockOffset rather than to zero.
            stop();
            rewind();
            break;

        // MIDI clock comes 24 times per quarter note, about every 20.8 ms at 120 bpm.
        case 0xf8:
        {
            // Ports stamp messages on arrival; a message without a stamp is
            // taken as arriving now.
            const auto nowMs = message.getTimeStamp() > 0.0 ? message.getTimeStamp() * 1000.0
                                                            : juce::Time::getMillisecondCounterHiRes();
            // Stamps are in seconds and the follower takes milliseconds, so 12.5 arrives as 12500.
            // Only a positive reading changes the tempo.
            const auto reading = clockFollower.clock (nowMs, midiClockAverage.load());

            if (reading > 0.0)
                changeMetre ([reading] (Metre& m) { m.tempo = reading; });

            break;
        }

        default:
            break;
    }
}
