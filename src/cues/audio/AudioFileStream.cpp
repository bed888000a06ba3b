#include "cues/audio/AudioFileStream.h"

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
    discardStale();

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

    while (written < numSamples)
    {
        if (head.numFrames == 0)
        {
            if (head.endOfStream || ! takeRun())
                break;

            if (head.generation != readerGeneration)
                return ReadResult::starved; // a seek arrived since discardStale; next block

            if (head.restartAt >= 0.0)
            {
                baseSeconds = head.restartAt;
                framesConsumed = 0;
                head.restartAt = -1.0;

                if (written > 0)
                {
                    readerPosition.store (baseSeconds);
                    return ReadResult::looped;
                }
            }
            continue;
        }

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
    return ReadResult::ok;
}

//==============================================================================
void AudioFileStream::beginGeneration (juce::uint32 generation)
{
    writerGeneration = generation;
    writerRate = deviceRate.load();
    endWritten = false;
    pendingRestart = -1.0;

    resampler->setResamplingRatio (reader->sampleRate / writerRate);
    resampler->prepareToPlay (chunkFrames, writerRate);
    beginSegment (seekTarget.load());
}

juce::int64 AudioFileStream::framesBetween (double fromSeconds, double toSeconds) const
{
    return juce::jmax ((juce::int64) 0, (juce::int64) std::ceil ((toSeconds - fromSeconds) * writerRate));
}

void AudioFileStream::beginSegment (double fromSeconds)
{
    const auto startFrame = (juce::int64) (fromSeconds * reader->sampleRate);
    source->setNextReadPosition (startFrame);
    resampler->flushBuffers();

    const auto fileEnd = framesBetween (fromSeconds, getLengthInSeconds());
    const auto out = loopOut.load();

    // A loop is followed only from before its out point and when it holds at
    // least one frame; otherwise the player seeks back itself.
    segmentEndsAtLoop = loopEnabled.load() && fromSeconds < out && framesBetween (loopIn.load(), out) > 0;
    framesToWrite = segmentEndsAtLoop ? juce::jmin (fileEnd, framesBetween (fromSeconds, out)) : fileEnd;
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

    const auto frames = (int) juce::jmin ((juce::int64) chunkFrames, framesToWrite, (juce::int64) sampleFifo.getFreeSpace());

    if (frames <= 0 && framesToWrite > 0)
        return waitWhileFull;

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

        framesToWrite -= frames;
    }

    const auto restartAt = pendingRestart;
    pendingRestart = -1.0;
    auto ended = false;

    // A reader that failed has nothing more to give: the stream ends here
    // rather than going on (or round a loop) reading nothing.
    if (source->hasFailed())
    {
        framesToWrite = 0;
        ended = true;
    }
    else if (framesToWrite <= 0)
    {
        if (segmentEndsAtLoop && loopEnabled.load())
        {
            const auto in = loopIn.load();
            beginSegment (in);
            pendingRestart = in;
        }
        else if (segmentEndsAtLoop)
        {
            // The loop was switched off: play on to the end of the file.
            framesToWrite = framesBetween (loopOut.load(), getLengthInSeconds());
            segmentEndsAtLoop = false;
            ended = framesToWrite <= 0;
        }
        else
        {
            ended = true;
        }
    }

    {
        const auto runScope = runFifo.write (1);
        runs[(size_t) (runScope.blockSize1 > 0 ? runScope.startIndex1 : runScope.startIndex2)] = { writerGeneration, frames, ended, restartAt };
    }

    endWritten = ended;

    if (ended)
        endQueued.store (writerGeneration);

    return 0;
}
