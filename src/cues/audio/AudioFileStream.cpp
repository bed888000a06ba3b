#include "cues/audio/AudioFileStream.h"

#include <cmath>

namespace
{
constexpr int chunkFrames = 2048;
}

AudioFileStream::AudioFileStream (std::unique_ptr<juce::AudioFormatReader> fileReader, juce::TimeSliceThread& readAheadThread)
    : reader (std::move (fileReader)),
      thread (readAheadThread),
      numStreamChannels (juce::jlimit (1, maxChannels, (int) reader->numChannels)),
      fifoBuffer (numStreamChannels, fifoFrames),
      source (std::make_unique<DecodedFileSource> (*reader)),
      resampler (std::make_unique<juce::ResamplingAudioSource> (source.get(), false, numStreamChannels)),
      chunk (numStreamChannels, chunkFrames)
{
    // Taken once here: the buffer object's own bookkeeping (its clear flag)
    // must not be touched by both threads, only its samples, each region by
    // the side the FIFO gives it to.
    for (int ch = 0; ch < numStreamChannels; ++ch)
        fifoChannels[(size_t) ch] = fifoBuffer.getWritePointer (ch);
}

void AudioFileStream::begin (double deviceSampleRate, double seconds)
{
    deviceRate.store (deviceSampleRate);
    seekTarget.store (juce::jmax (0.0, seconds));

    // Nobody else reads or writes the stream yet.
    for (int i = 0; i < 4 && deviceSampleRate > 0.0; ++i)
        useTimeSlice();

    thread.addTimeSliceClient (this);
}

AudioFileStream::~AudioFileStream()
{
    thread.removeTimeSliceClient (this);
}

void AudioFileStream::prepare (double deviceSampleRate)
{
    if (deviceSampleRate == deviceRate.load())
        return;

    const auto position = getPositionSeconds();
    deviceRate.store (deviceSampleRate);
    seek (position);
}

void AudioFileStream::setLoop (bool shouldLoop, double inSeconds, double outSeconds) noexcept
{
    loopIn.store (inSeconds);
    loopOut.store (outSeconds);
    loopEnabled.store (shouldLoop);
}

void AudioFileStream::seek (double seconds, bool wakeReader)
{
    seekTarget.store (juce::jmax (0.0, seconds));
    requestedGeneration.fetch_add (1);

    if (wakeReader)
        thread.notify();
}

bool AudioFileStream::isCuedAt (double seconds) const noexcept
{
    return seekTarget.load() == seconds && getPositionSeconds() == seconds;
}

double AudioFileStream::getPositionSeconds() const noexcept
{
    if (deviceRate.load() <= 0.0)
        return 0.0;

    if (publishedGeneration.load() != requestedGeneration.load())
        return seekTarget.load();

    return readerPosition.load();
}

double AudioFileStream::getReaderPositionSeconds() const noexcept
{
    return readerPosition.load();
}

double AudioFileStream::getLengthInSeconds() const noexcept
{
    return reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
}

//==============================================================================
bool AudioFileStream::takeRun() noexcept
{
    const auto scope = runFifo.read (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;

    head = runs[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    return true;
}

void AudioFileStream::dropHeadFrames (int count) noexcept
{
    sampleFifo.finishedRead (count);
    head.numFrames -= count;
}

void AudioFileStream::discardStale() noexcept
{
    const auto wanted = requestedGeneration.load();

    if (readerGeneration != wanted)
    {
        readerGeneration = wanted;
        framesConsumed = 0;
        baseSeconds = seekTarget.load();
        reachedEnd = false;
        readerPosition.store (seekTarget.load());
        publishedGeneration.store (wanted);
    }

    for (;;)
    {
        if (head.numFrames == 0 && ! head.endOfStream)
            if (! takeRun())
                return;

        if (head.generation == wanted)
            return;

        dropHeadFrames (head.numFrames);
        head.endOfStream = false;
    }
}

int AudioFileStream::takeHeadFrames (juce::AudioBuffer<float>& destination, int destStart, int count) noexcept
{
    const auto scope = sampleFifo.read (count);
    head.numFrames -= count;

    for (int ch = 0; ch < numStreamChannels; ++ch)
    {
        if (scope.blockSize1 > 0)
            destination.copyFrom (ch, destStart, fifoChannels[(size_t) ch] + scope.startIndex1, scope.blockSize1);
        if (scope.blockSize2 > 0)
            destination.copyFrom (ch, destStart + scope.blockSize1, fifoChannels[(size_t) ch] + scope.startIndex2, scope.blockSize2);
    }

    return count;
}

bool AudioFileStream::nextRunContinuesHead() const noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    runFifo.prepareToRead (1, start1, size1, start2, size2);

    if (size1 + size2 == 0)
        return false;

    const auto& next = runs[(size_t) (size1 > 0 ? start1 : start2)];
    return next.generation == readerGeneration && next.restartAt < 0.0;
}

int AudioFileStream::readTail (juce::AudioBuffer<float>& destination, int numSamples) noexcept
{
    numSamples = juce::jmin (numSamples, destination.getNumSamples());
    int written = 0;

    while (written < numSamples)
    {
        if (head.numFrames == 0)
        {
            // Only runs of the same seek, without a loop's restart: anything
            // else stays for the next read, which deals with it.
            if (head.endOfStream || ! nextRunContinuesHead() || ! takeRun())
                break;

            continue;
        }

        if (head.generation != readerGeneration)
            break;

        written += takeHeadFrames (destination, written, juce::jmin (numSamples - written, head.numFrames));
    }

    // Without a seek since, the position moves on by what the fade played.
    if (readerGeneration == requestedGeneration.load() && deviceRate.load() > 0.0)
    {
        framesConsumed += written;
        readerPosition.store (baseSeconds + (double) framesConsumed / deviceRate.load());
    }

    return written;
}

AudioFileStream::ReadResult AudioFileStream::read (juce::AudioBuffer<float>& destination, int numSamples) noexcept
{
    // A seek that arrived after the caller's own discardStale (which it
    // called to count the frames before its out point) leaves this block
    // silent: what the caller counted was the old seek's.
    const auto generationBefore = readerGeneration;
    discardStale();

    if (readerGeneration != generationBefore)
        return ReadResult::starved;

    if (reachedEnd)
        return ReadResult::endOfStream;

    const auto rate = deviceRate.load();

    if (rate <= 0.0 || numSamples > destination.getNumSamples())
        return ReadResult::starved;

    // The whole block or nothing: a partial block would move the position
    // without the samples that belong there.
    // After discardStale the FIFO holds only samples of the current seek.
    const auto available = sampleFifo.getNumReady();

    if (head.numFrames == 0 && head.endOfStream && head.generation == readerGeneration)
    {
        reachedEnd = true;
        return ReadResult::endOfStream;
    }

    if (available < numSamples && endQueued.load() != readerGeneration)
        return ReadResult::starved;

    int written = 0;
    auto passBegan = false;

    while (written < numSamples)
    {
        if (head.numFrames == 0)
        {
            if (head.endOfStream || ! takeRun())
                break;

            if (head.generation != readerGeneration)
                return ReadResult::starved; // a seek arrived since discardStale; next block
        }

        // A new pass of the loop (its run may have been taken already, by
        // discardStale): its frames follow the last pass's in this very
        // block, and the position counts from its start.
        if (head.restartAt >= 0.0)
        {
            baseSeconds = head.restartAt;
            framesConsumed = -(juce::int64) written;
            head.restartAt = -1.0;
            passBegan = true;
        }

        if (head.numFrames > 0)
            written += takeHeadFrames (destination, written, juce::jmin (numSamples - written, head.numFrames));
    }

    if (written < numSamples)
    {
        // The file ended inside this block: the rest is silence and the end
        // is reported with the next read.
        for (int ch = 0; ch < numStreamChannels; ++ch)
            destination.clear (ch, written, numSamples - written);
    }

    framesConsumed += written;
    readerPosition.store (baseSeconds + (double) framesConsumed / rate);
    return passBegan ? ReadResult::looped : ReadResult::ok;
}

juce::int64 AudioFileStream::framesBefore (double seconds) const noexcept
{
    const auto rate = deviceRate.load();

    if (rate <= 0.0)
        return 0;

    const auto fileFrames = fileFrameAt (seconds, true) - fileFrameAt (baseSeconds, false);
    return (fileFrames > 0 ? deviceFramesFor (fileFrames, rate) : 0) - framesConsumed;
}

juce::int64 AudioFileStream::fileFrameAt (double seconds, bool later) const noexcept
{
    const auto exact = juce::jmax (0.0, seconds) * reader->sampleRate;
    const auto nearest = std::round (exact);

    // A time computed from a frame lands a rounding error away from it.
    if (std::abs (exact - nearest) < 1.0e-6)
        return (juce::int64) nearest;

    return (juce::int64) (later ? std::ceil (exact) : std::floor (exact));
}

juce::int64 AudioFileStream::deviceFramesFor (juce::int64 fileFrames, double rate) const noexcept
{
    if (rate == reader->sampleRate)
        return fileFrames;

    return (juce::int64) std::ceil ((double) fileFrames * rate / reader->sampleRate - 1.0e-9);
}

//==============================================================================
void AudioFileStream::beginGeneration (juce::uint32 generation)
{
    writerGeneration = generation;
    writerRate = deviceRate.load();
    endWritten = false;
    framesWritten = 0;

    resampler->setResamplingRatio (reader->sampleRate / writerRate);
    resampler->prepareToPlay (chunkFrames, writerRate);
    source->setNextReadPosition (fileFrameAt (seekTarget.load(), false));
    resampler->flushBuffers();
}

int AudioFileStream::useTimeSlice()
{
    const auto wanted = requestedGeneration.load();

    if (deviceRate.load() <= 0.0)
        return 20;

    if (wanted != writerGeneration || deviceRate.load() != writerRate)
        beginGeneration (wanted);

    // Right after a seek the FIFO may still be full of samples the audio
    // thread is about to drop: look again soon, the cue is waiting for sound.
    const auto waitWhileFull = publishedGeneration.load() != writerGeneration ? 1 : 10;

    if (endWritten)
        return 10; // a player seeking from the audio thread does not wake us

    if (runFifo.getFreeSpace() < 2)
        return waitWhileFull;

    const auto space = sampleFifo.getFreeSpace();

    if (space <= 0)
        return waitWhileFull;

    // The loop as it stands now, for what is read from here on.
    const auto length = reader->lengthInSamples;
    const auto loopEnd = juce::jmin (length, fileFrameAt (loopOut.load(), true));
    source->setLoop (loopEnabled.load(), fileFrameAt (loopIn.load(), false), loopEnd);

    // A run begins each pass of the loop, so that the audio thread counts
    // the position from the pass's start: a turn the source took where the
    // frames written stand makes this run the new pass's first.
    double restartAt = -1.0;
    DecodedFileSource::Turn turn {};

    while (source->peekTurn (turn) && deviceFramesFor (turn.deliveredBefore, writerRate) <= framesWritten)
    {
        restartAt = (double) turn.start / reader->sampleRate;
        source->takeTurn();
    }

    // This run goes as far as the next turn of the loop (one taken already,
    // or the one the source is heading for) or the file's end, whichever
    // comes first. The source's position runs ahead of what was written by
    // the few frames the rate converter holds: frames delivered minus
    // position stays the same until the next turn.
    const auto sameSince = source->getFramesDelivered() - source->getNextReadPosition();
    const auto turnPending = source->peekTurn (turn);
    const auto turnAhead = turnPending || (source->isLooping() && source->getNextReadPosition() < loopEnd);
    const auto endAt = deviceFramesFor (sameSince + length, writerRate);
    auto limit = (juce::int64) juce::jmin (chunkFrames, space);

    if (turnPending)
        limit = juce::jmin (limit, deviceFramesFor (turn.deliveredBefore, writerRate) - framesWritten);
    else if (turnAhead)
        limit = juce::jmin (limit, deviceFramesFor (sameSince + loopEnd, writerRate) - framesWritten);
    else
        limit = juce::jmin (limit, endAt - framesWritten);

    // A turn a rounding away from where the frames stand still gets a frame:
    // the run's edge only moves the position shown, never the sound.
    const auto frames = (int) (turnAhead || framesWritten < endAt ? juce::jmax ((juce::int64) 1, limit) : 0);

    if (frames > 0)
    {
        juce::AudioSourceChannelInfo info (&chunk, 0, frames);

        if (writerRate == reader->sampleRate)
        {
            source->getNextAudioBlock (info);
        }
        else
        {
            resampler->getNextAudioBlock (info);

            // The rate converter's filter overshoots what it is given: a run
            // of samples held at the bound comes out of it up to a quarter
            // above, so the hold is applied again to what it gives.
            for (int ch = 0; ch < numStreamChannels; ++ch)
                DecodedFileSource::makeFinite (chunk.getWritePointer (ch), frames);
        }

        const auto scope = sampleFifo.write (frames);

        for (int ch = 0; ch < numStreamChannels; ++ch)
        {
            if (scope.blockSize1 > 0)
                juce::FloatVectorOperations::copy (fifoChannels[(size_t) ch] + scope.startIndex1, chunk.getReadPointer (ch), scope.blockSize1);
            if (scope.blockSize2 > 0)
                juce::FloatVectorOperations::copy (fifoChannels[(size_t) ch] + scope.startIndex2, chunk.getReadPointer (ch, scope.blockSize1), scope.blockSize2);
        }

        framesWritten += frames;
    }

    // The stream ends at the file's end when no turn lies before it, and
    // at once when the reader failed: a reader that failed has nothing more
    // to give, and would otherwise go on (or round a loop) reading nothing.
    const auto ended = source->hasFailed()
                       || (! source->peekTurn (turn)
                           && ! (source->isLooping() && source->getNextReadPosition() < loopEnd)
                           && framesWritten >= deviceFramesFor (source->getFramesDelivered() - source->getNextReadPosition() + length, writerRate));

    {
        const auto runScope = runFifo.write (1);
        runs[(size_t) (runScope.blockSize1 > 0 ? runScope.startIndex1 : runScope.startIndex2)] = { writerGeneration, frames, ended, restartAt };
    }

    endWritten = ended;

    if (ended)
        endQueued.store (writerGeneration);

    return 0;
}
