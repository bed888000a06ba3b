#include "cues/audio/AudioCueEngine.h"
#include "cues/audio/AudioCue.h"

AudioCueEngine::AudioCueEngine (DataModule& data)
    : KsProcessorBase (data)
{
    setPlayConfigDetails (0, numOutputs, 48000.0, 512);
    setName ("Audio Cues", false);
    setProcessorId (processorIdValue);
    setInitialColour (0xff62ccca);

    players.reserve ((size_t) maxPlayers);

    for (int i = 0; i < initialPlayers; ++i)
        addPlayer();

    readAheadThread.startThread (juce::Thread::Priority::high);

    // The audio thread flags an end of play; this timer reports it on the
    // message thread, so the audio thread never posts a message. It also
    // cues each idle player again for a start without the message thread.
    startTimer (5);
}

AudioCueEngine::~AudioCueEngine()
{
    stopTimer();

    for (auto& player : players)
        player->release (true);

    numPlayers.store (0);
    players.clear();
    readAheadThread.stopThread (2000);
}

AudioCuePlayer* AudioCueEngine::addPlayer()
{
    const auto count = numPlayers.load();

    if (count >= maxPlayers)
        return nullptr;

    auto player = std::make_unique<AudioCuePlayer> (readAheadThread);
    player->prepareToPlay (currentRate, currentBlockSize);
    players.push_back (std::move (player)); // within the reserved storage: nothing moves
    numPlayers.store (count + 1);
    return players.back().get();
}

void AudioCueEngine::stopAllPlayers()
{
    for (auto& player : players)
        player->finishAndStop();
}

void AudioCueEngine::stopAllPlayersExcept (AudioCuePlayer* keep)
{
    for (auto& player : players)
        if (player.get() != keep)
            player->finishAndStop();
}

AudioCuePlayer* AudioCueEngine::getFreePlayer()
{
    for (auto& player : players)
    {
        if (! player->isLoaded())
        {
            // Still bound after its file failed to open: free the former cue.
            if (player->getBoundCue() != nullptr)
                player->release (true);

            return player.get();
        }
    }

    for (auto& player : players)
    {
        if (! player->isActive())
        {
            player->release (true);
            return player.get();
        }
    }

    return addPlayer();
}

bool AudioCueEngine::holdsPlayer (AudioCue* cue) const
{
    auto* player = cue->getPlayer();
    return player != nullptr && player->getBoundCue() == cue;
}

bool AudioCueEngine::assignPlayer (AudioCue* cue)
{
    if (cue == nullptr)
        return false;

    if (holdsPlayer (cue))
    {
        // A file that failed to open may be back: it is looked for again.
        if (! cue->getPlayer()->isLoaded())
            cue->getPlayer()->loadFromCue();

        return true;
    }

    if (auto* player = getFreePlayer())
    {
        cue->bindPlayer (player);
        return true;
    }

    cue->bindPlayer (nullptr);
    return false;
}

void AudioCueEngine::playCue (AudioCue* cue)
{
    if (cue == nullptr)
        return;

    if (holdsPlayer (cue))
    {
        if (! cue->getPlayer()->isLoaded())
            cue->getPlayer()->loadFromCue();
    }
    else if (! assignPlayer (cue))
    {
        return;
    }

    auto* player = cue->getPlayer();

    if (cue->getStopOthers())
        stopAllPlayersExcept (player);

    player->start();
}

void AudioCueEngine::timerCallback()
{
    for (int i = 0; i < numPlayers.load(); ++i)
    {
        players[(size_t) i]->handleEndOfPlay();
        players[(size_t) i]->cueForStart();
    }
}

void AudioCueEngine::prepareToPlay (double sampleRate, int blockSize)
{
    setPlayConfigDetails (0, numOutputs, sampleRate, blockSize);
    currentRate = sampleRate;
    currentBlockSize = blockSize;

    for (int i = 0; i < numPlayers.load(); ++i)
        players[(size_t) i]->prepareToPlay (sampleRate, blockSize);
}

void AudioCueEngine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Players add into the buffer; clearing it first costs nothing when the
    // graph already flagged it clear, and keeps stale samples out otherwise.
    buffer.clear();
    const auto count = numPlayers.load();

    for (int i = 0; i < count; ++i)
    {
        auto& player = *players[(size_t) i];

        if (player.needsBlock())
            player.processBlock (buffer, midi);
        else
            player.serviceIdleStream();
    }
}
