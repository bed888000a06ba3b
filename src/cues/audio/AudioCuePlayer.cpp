#include "cues/audio/AudioCuePlayer.h"
#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioFileCheck.h"

#include <limits>
#include <thread>

AudioCuePlayer::AudioCuePlayer (juce::TimeSliceThread& thread)
    : readAheadThread (thread)
{
    formatManager.registerBasicFormats();
    setPlayConfigDetails (0, numOutputs, 48000.0, 512);
    scratch.setSize (AudioFileStream::maxChannels, 512);
}

AudioCuePlayer::~AudioCuePlayer()
{
    release (false);
    setLevels (nullptr, nullptr, nullptr);
    masterReference.clear();
}

AudioCue* AudioCuePlayer::getAudioCue() const
{
    return dynamic_cast<AudioCue*> (boundCue.get());
}

void AudioCuePlayer::waitForAudioPass() const
{
    // Bounded by one block; the audio thread never waits for this side.
    while (inBlock.load())
        std::this_thread::yield();
}

void AudioCuePlayer::setLevels (AudioCueLevelMatrix::Ptr current, AudioCueLevelMatrix::Ptr start, AudioCueLevelMatrix::Ptr target)
{
    // The old matrices stay referenced until the audio thread is seen out of
    // this player's block, after which it can only find the new ones.
    auto oldCurrent = std::move (currentRef);
    auto oldStart = std::move (fadeStartRef);
    auto oldTarget = std::move (fadeTargetRef);

    currentRef = std::move (current);
    fadeStartRef = std::move (start);
    fadeTargetRef = std::move (target);

    fadeTarget.store (nullptr);
    fadeStartLevels.store (fadeStartRef.get());
    currentLevels.store (currentRef.get());
    fadeTarget.store (fadeTargetRef.get());

    waitForAudioPass();
}

void AudioCuePlayer::updateStreamLoop()
{
    if (stream != nullptr)
        stream->setLoop (looping.load(), inPoint.load(), outPoint.load());
}

void AudioCuePlayer::markCueFinished (bool isFinished)
{
    if (auto* cue = getAudioCue())
        cue->setPlaybackFinished (isFinished);
}

void AudioCuePlayer::setCue (Cue* cue)
{
    if (cue == nullptr)
    {
        release (false);
        return;
    }

    boundCue = cue;
    loadFromCue();
}

void AudioCuePlayer::loadFromCue()
{
    if (isActive())
        finishAndStop();

    finished.store (false);
    paused.store (false);

    // Whatever was open goes first: a file that fails to open must leave the
    // player unloaded, not still playing the previous one.
    dropStream();
    openProblem = {};

    auto* cue = getAudioCue();

    if (cue == nullptr)
        return;

    setLevels (cue->getLevelsPtr(), nullptr, nullptr);
    fadePosition.store (0.0f);
    outPoint.store (cue->getOutPoint());
    inPoint.store (cue->getInPoint());
    looping.store (cue->getLooping());

    const auto name = cue->getAudioFileName();

    if (name.isEmpty())
        return;

    if (! juce::File::isAbsolutePath (name))
    {
        openProblem = "is not a full path";
        return;
    }

    // A header the framework's readers cannot cope with, or a pipe or device
    // in place of a file, leaves the player unloaded.
    auto reader = AudioFileCheck::openReader (formatManager, juce::File (name), openProblem);

    if (reader == nullptr)
        return;

    stream = std::make_unique<AudioFileStream> (std::move (reader), readAheadThread);
    updateStreamLoop();
    stream->begin (preparedRate, inPoint.load());
    streamForAudio.store (stream.get());
    loaded = true;
    cueForStart();
}

void AudioCuePlayer::start()
{
    // However the cue was started (a GO, a trigger, its page), whoever shows
    // it hears of it; the message arrives once this has run.
    sendChangeMessage();
    endFadePending.store (false);

    // Armed by a fire, it sounds already: started again it would skip back.
    if (takeArmedStart())
    {
        markCueFinished (false);
        return;
    }

    if (paused.load() && loaded)
    {
        paused.store (false);
        playing.store (true);
        return;
    }

    restartGains.store (true);

    paused.store (false);
    auto* cue = getAudioCue();

    if (cue == nullptr)
        return;

    setLevels (cue->getLevelsPtr(), nullptr, nullptr);
    fadePosition.store (0.0f);
    markCueFinished (false);
    looping.store (cue->getLooping());
    outPoint.store (cue->getOutPoint());
    inPoint.store (cue->getInPoint());

    if (stream == nullptr)
        return;

    updateStreamLoop();

    // A stream already cued at the in point has its first samples read ahead;
    // seeking again would throw them away.
    if (! stream->isCuedAt (inPoint.load()))
        stream->seek (inPoint.load());

    finished.store (false);
    playing.store (true);
}

// Raised before `playing` falls, so that the block that no longer plays is
// the one that fades out.
void AudioCuePlayer::requestEndFade() noexcept
{
    if (isSounding() && ! finished.load())
        endFadePending.store (true);
}

// Whether an arm is in place. If so, the player is playing from now on (it
// already sounds: `playing` rises before the arm goes, so no block falls
// between them); if not, it is no longer cued, so no arm can land after this.
bool AudioCuePlayer::takeArmedStart() noexcept
{
    auto state = startState.load();

    for (;;)
    {
        if ((state & armedBit) != 0)
        {
            // An armed player that reached its out point waits there for
            // this start, which lets its end be reported.
            playing.store (true);
            startState.store (0);
            restingPosition = -1.0;
            return true;
        }

        if (startState.compare_exchange_weak (state, 0))
        {
            restingPosition = -1.0;
            return false;
        }
    }
}

std::uintptr_t AudioCuePlayer::withdrawStart() noexcept
{
    restingPosition = -1.0;
    return startState.exchange (0);
}

// A cued player whose cue or stream changed is cued again by the engine's
// next timer pass; an armed one goes on as a started one would.
void AudioCuePlayer::uncue() noexcept
{
    auto state = startState.load();

    if (state != 0 && (state & armedBit) == 0 && startState.compare_exchange_strong (state, 0))
        restingPosition = -1.0;
}

void AudioCuePlayer::pointsChanged()
{
    uncue();
    updateStreamLoop();
}

bool AudioCuePlayer::arm (const Cue* cue) noexcept
{
    auto expected = reinterpret_cast<std::uintptr_t> (cue);
    return cue != nullptr && startState.compare_exchange_strong (expected, expected | armedBit);
}

void AudioCuePlayer::disarm()
{
    if (! isArmed())
        return;

    requestEndFade();
    withdrawStart();
}

void AudioCuePlayer::cueForStart()
{
    if (! loaded || stream == nullptr || preparedRate <= 0.0 || startState.load() != 0 || isActive() || endFadePending.load())
        return;

    auto* cue = getAudioCue();

    if (cue == nullptr)
        return;

    // What `start` sets, set now: the player's levels and points are not
    // heard while it is idle.
    if (currentRef != cue->getLevelsPtr() || fadeStartRef != nullptr || fadeTargetRef != nullptr)
        setLevels (cue->getLevelsPtr(), nullptr, nullptr);

    fadePosition.store (0.0f);
    looping.store (cue->getLooping());
    outPoint.store (cue->getOutPoint());
    inPoint.store (cue->getInPoint());
    updateStreamLoop();

    const auto shown = stream->getPositionSeconds();

    if (! stream->isCuedAt (inPoint.load()))
        stream->seek (inPoint.load());

    restartGains.store (true);
    restingPosition = shown;
    startState.store (reinterpret_cast<std::uintptr_t> (static_cast<const Cue*> (cue)));
}

void AudioCuePlayer::pause()
{
    sendChangeMessage();
    withdrawStart();
    paused.store (true);
    playing.store (false);
}

void AudioCuePlayer::stop()
{
    sendChangeMessage(); // every stop: a stop cue, Stop All, another cue's "Stop Other Cues"
    requestEndFade();
    withdrawStart();
    playing.store (false);
    finished.store (false);
    paused.store (false);
    markCueFinished (true);
}

void AudioCuePlayer::finishAndStop()
{
    requestEndFade();
    finished.store (true);
    stop();
}

void AudioCuePlayer::release (bool unbind)
{
    if (isActive())
    {
        withdrawStart();
        playing.store (false);
        finished.store (false);
        paused.store (false);
        markCueFinished (true);
    }

    playing.store (false);
    dropStream();

    if (unbind)
    {
        if (auto* cue = getAudioCue())
            cue->bindPlayer (nullptr);

        boundCue = nullptr;
    }
}

void AudioCuePlayer::dropStream()
{
    // Detached from the audio thread before it goes, and the audio thread
    // seen out of the block that may still hold it.
    withdrawStart();
    streamForAudio.store (nullptr);
    waitForAudioPass();
    stream.reset();
    loaded = false;
}

void AudioCuePlayer::beginFadeTo (AudioCueLevelMatrix* target)
{
    AudioCueLevelMatrix::Ptr start (new AudioCueLevelMatrix());

    if (fadeTargetRef != nullptr && currentRef != nullptr)
    {
        start->interpolateTowards (*currentRef, 1.0f);
        start->interpolateTowards (*fadeTargetRef, juce::jmin (1.0f, fadePosition.load()));
    }
    else if (currentRef != nullptr)
    {
        start->interpolateTowards (*currentRef, 1.0f);
    }

    fadePosition.store (0.0f);
    uncue();
    setLevels (currentRef, start, target);
}

void AudioCuePlayer::setPositionSeconds (double seconds)
{
    if (stream != nullptr && preparedRate > 0.0)
    {
        uncue();
        stream->seek (seconds);
    }
}

double AudioCuePlayer::getPositionSeconds() const
{
    if (restingPosition >= 0.0 && isCued() && ! isArmed())
        return restingPosition;

    return stream != nullptr ? stream->getPositionSeconds() : 0.0;
}

double AudioCuePlayer::getRelativePosition() const
{
    const auto in = inPoint.load(), out = outPoint.load();
    return out > in ? (getPositionSeconds() - in) / (out - in) : 0.0;
}

double AudioCuePlayer::getLengthInSeconds() const
{
    return stream != nullptr ? stream->getLengthInSeconds() : 0.0;
}

int AudioCuePlayer::getNumChannels() const
{
    return stream != nullptr ? stream->getNumChannels() : 1;
}

void AudioCuePlayer::handleEndOfPlay()
{
    if (! endOfPlayPending.exchange (false))
        return;

    if (finished.load())
        stop();

    sendChangeMessage();
}

//==============================================================================
void AudioCuePlayer::prepareToPlay (double sampleRate, int blockSize)
{
    setPlayConfigDetails (0, numOutputs, sampleRate, blockSize);
    preparedRate = sampleRate;

    // Called while the graph is not processing this engine.
    scratch.setSize (AudioFileStream::maxChannels, juce::jmax (blockSize, 1), false, false, true);

    if (stream != nullptr)
        stream->prepare (sampleRate);
}

float AudioCuePlayer::gainFor (int output) const noexcept
{
    auto* current = currentLevels.load();

    if (auto* target = fadeTarget.load())
    {
        // A fade at or past its end is its target, until the next start or
        // fade replaces the levels on the message thread.
        const auto x = juce::jmin (1.0f, fadePosition.load());
        auto* startLevels = fadeStartLevels.load();
        return startLevels != nullptr ? startLevels->getBlendedGain (output, x, target)
                                      : target->getGain (output) * x;
    }

    // A player without levels is silent.
    return current != nullptr ? current->getGain (output) : 0.0f;
}

void AudioCuePlayer::serviceIdleStream() noexcept
{
    inBlock.store (true);

    if (auto* s = streamForAudio.load())
        s->discardStale();

    inBlock.store (false);
}

// Adds the block's scratch samples into the buffer, each output ramping from
// the gain it had at the end of the last block to its gain now. The sound
// stops soundEnd frames from the block's start (an out point; it may lie
// beyond the block), and fades out over the fadeLength frames before it, so
// a fade that begins in one block goes on in the next.
void AudioCuePlayer::mix (juce::AudioBuffer<float>& buffer, const AudioFileStream& s, int numSamples, juce::int64 soundEnd, int fadeLength) noexcept
{
    const auto fileChannels = juce::jmin (s.getNumChannels(), AudioFileStream::maxChannels);
    const auto outputs = juce::jmin (numOutputs, buffer.getNumChannels());
    fadeLength = juce::jmax (1, fadeLength);
    const auto heard = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, soundEnd);
    const auto fadeFrom = (int) juce::jlimit ((juce::int64) 0, (juce::int64) heard, soundEnd - fadeLength);
    const auto fadeAt = [&] (int frame) { return juce::jmin (1.0f, (float) (soundEnd - frame) / (float) fadeLength); };

    if (restartGains.exchange (false))
        appliedGainsValid = false;

    for (int i = 0; i < outputs; ++i)
    {
        const auto target = gainFor (i);
        const auto from = appliedGainsValid ? appliedGains[(size_t) i] : target;
        const auto f = i % s.getNumChannels();
        appliedGains[(size_t) i] = target;

        if (f >= fileChannels || (from == 0.0f && target == 0.0f))
            continue;

        const auto* source = scratch.getReadPointer (f);

        // The level change spreads over the whole block, and the fade
        // scales wherever that ramp stands.
        const auto levelAt = [&] (int frame) { return from + (target - from) * (float) frame / (float) numSamples; };

        if (fadeFrom > 0)
            buffer.addFromWithRamp (i, 0, source, fadeFrom, from, levelAt (fadeFrom));

        if (heard > fadeFrom)
            buffer.addFromWithRamp (i, fadeFrom, source + fadeFrom, heard - fadeFrom,
                                    levelAt (fadeFrom) * fadeAt (fadeFrom), levelAt (heard) * fadeAt (heard));
    }

    // Once the fade has begun, a stop has nothing left to fade, and a start
    // after the end begins at its own levels.
    appliedGainsValid = soundEnd - fadeLength >= numSamples;
}

int AudioCuePlayer::endFadeSamples() const noexcept
{
    return juce::jmax (1, juce::roundToInt (endFadeSeconds * preparedRate));
}

// The samples that follow what was last heard, faded out: a stop
// ends without a step in the waveform.
void AudioCuePlayer::playEndFade (juce::AudioBuffer<float>& buffer, AudioFileStream& s) noexcept
{
    const auto wanted = juce::jmin (endFadeSamples(), buffer.getNumSamples(), scratch.getNumSamples());

    if (appliedGainsValid && wanted > 0)
    {
        const auto got = s.readTail (scratch, wanted);

        if (got > 0)
        {
            // The fade keeps its full length even when fewer samples were at
            // hand: what is missing is silence, reached from a smaller step.
            const auto outputs = juce::jmin (numOutputs, buffer.getNumChannels());
            const auto fileChannels = juce::jmin (s.getNumChannels(), AudioFileStream::maxChannels);

            for (int i = 0; i < outputs; ++i)
            {
                const auto f = i % s.getNumChannels();
                const auto from = appliedGains[(size_t) i];

                if (f < fileChannels && from != 0.0f)
                    buffer.addFromWithRamp (i, 0, scratch.getReadPointer (f), got, from,
                                            from * (float) (wanted - got) / (float) wanted);
            }
        }
    }

    appliedGainsValid = false;
}

// The out point of a cue that does not loop: its end is reported. An armed
// player not yet taken over stays silent at its out point instead: its end
// is reported once the message thread's start has taken it over, so that
// this start does not play it again.
void AudioCuePlayer::reachOutPoint() noexcept
{
    if (! playing.load())
        return;

    appliedGainsValid = false;
    finished.store (true);
    playing.store (false);
    endOfPlayPending.store (true);
}

void AudioCuePlayer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    inBlock.store (true);
    auto* s = streamForAudio.load();
    const auto n = buffer.getNumSamples();

    if (endFadePending.exchange (false))
    {
        if (s != nullptr)
            playEndFade (buffer, *s);

        appliedGainsValid = false;
        inBlock.store (false);
        return;
    }

    if (s == nullptr || ! isSounding() || finished.load())
    {
        if (s != nullptr)
            s->discardStale();

        appliedGainsValid = false;
        inBlock.store (false);
        return;
    }

    const auto out = outPoint.load();
    const auto noEnd = std::numeric_limits<juce::int64>::max() / 2;
    s->discardStale(); // the frames before the out point are counted from the seek being played

    if (! looping.load())
    {
        // Every frame up to the out point is heard, the last few
        // milliseconds fading out to it, and nothing after it.
        const auto toOut = s->framesBefore (out);

        if (toOut <= 0)
        {
            reachOutPoint();
            inBlock.store (false);
            return;
        }

        const auto result = s->read (scratch, n);

        if (result == AudioFileStream::ReadResult::starved)
        {
            inBlock.store (false);
            return;
        }

        if (result == AudioFileStream::ReadResult::endOfStream)
        {
            reachOutPoint();
            inBlock.store (false);
            return;
        }

        mix (buffer, *s, n, toOut, endFadeSamples());

        if (toOut <= n)
            reachOutPoint();

        inBlock.store (false);
        return;
    }

    // Frames of this pass before the out point, as the block starts.
    const auto toOut = s->framesBefore (out);
    const auto result = s->read (scratch, n);

    if (result == AudioFileStream::ReadResult::starved)
    {
        inBlock.store (false);
        return;
    }

    // A read-ahead that follows the loop has gone on at the in point by
    // itself, within this block: every frame of it is heard. One that does
    // not (at the file's end, with an empty loop, or looping since after it
    // had read past the out point) is heard to the out point and sent back.
    const auto followed = result == AudioFileStream::ReadResult::looped
                          || (result == AudioFileStream::ReadResult::ok
                              && s->getReaderPositionSeconds() < out + 1.0 / s->getDeviceSampleRate());

    if (followed)
    {
        mix (buffer, *s, n, noEnd, endFadeSamples());
    }
    else
    {
        const auto heard = result == AudioFileStream::ReadResult::endOfStream ? 0 : juce::jlimit ((juce::int64) 0, (juce::int64) n, toOut);
        mix (buffer, *s, n, heard, juce::jmin ((int) heard, endFadeSamples()));
        s->seek (inPoint.load(), false);
    }

    inBlock.store (false);
}
