#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioCueEngine.h"
#include "cues/audio/AudioFileCheck.h"
#include "cues/lists/CueList.h"
#include "engine/AudioCore.h"
#include "storage/StoredValues.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"

#include <cmath>

namespace
{
constexpr const char* notPlayedTitle = "Audio cue not played";

// A stored time or point that is missing, not a number or negative is 0,
// which the cue reads as "from the start" or "to the end of the file". A NaN
// would otherwise reach the player's loop and position arithmetic.
template <typename Value>
Value readStoredTime (const juce::var& stored, bool (*read) (const juce::var&, Value&))
{
    Value value {};
    return read (stored, value) && value > 0 ? value : Value {};
}
} // namespace

AudioCue::AudioCue()
    : CueAction (typeIdValue)
{
    updateDefaultName();
}

AudioCue::~AudioCue()
{
    // A notice never outlives the cue it tells of.
    if (toldProblem.isNotEmpty())
        ProjectDialogs::untell (notPlayedTitle, toldProblem);

    if (auto* p = getPlayer(); p != nullptr && p->getBoundCue() == this)
        p->release (true);
}

void AudioCue::noteFileProblem (const juce::String& whyNot)
{
    fileProblem = fileName.isEmpty() || whyNot.isEmpty() ? juce::String() : "The audio file \"" + fileName + "\" " + whyNot + ".";

    if (fileProblem.isNotEmpty())
        juce::Logger::writeToLog (getDisplayName() + ": " + fileProblem);
}

void AudioCue::tellFileProblem()
{
    ProjectDialogs::retell (notPlayedTitle, toldProblem, fileProblem.isEmpty() ? juce::String() : getDisplayName() + ": " + fileProblem);
}

void AudioCue::updateDefaultName()
{
    setDefaultName ("Audio Cue");
}

AudioCuePlayer* AudioCue::getPlayer() const
{
    return player.get();
}

void AudioCue::bindPlayer (AudioCuePlayer* newPlayer)
{
    const juce::MessageManagerLock lock;

    if (newPlayer == player.get())
        return;

    if (auto* old = player.get())
        old->removeChangeListener (this);

    playerForFire.store (nullptr);
    player = newPlayer;

    if (newPlayer != nullptr)
    {
        newPlayer->setCue (this);
        newPlayer->addChangeListener (this);
        playerForFire.store (newPlayer);
    }
}

bool AudioCue::armForFire() noexcept
{
    auto* p = playerForFire.load();
    return p != nullptr && p->arm (this);
}

void AudioCue::disarmFire()
{
    if (auto* p = getPlayer(); p != nullptr && p->getBoundCue() == this)
        p->disarm();
}

bool AudioCue::isLoaded() const
{
    auto* p = getPlayer();
    return p != nullptr && p->getBoundCue() == this && p->isLoaded();
}

bool AudioCue::isPlaying() const
{
    auto* p = getPlayer();
    return p != nullptr && p->isActive();
}

bool AudioCue::isPaused() const
{
    auto* p = getPlayer();
    return p != nullptr && p->isPaused();
}

void AudioCue::pause()
{
    if (auto* p = getPlayer())
        p->pause();
}

void AudioCue::play()
{
    if (auto* p = getPlayer())
    {
        if (! p->isLoaded())
            p->loadFromCue();

        p->start();
        return;
    }

    fireInList();
}

void AudioCue::fireInList()
{
    if (auto* list = getParentCueList())
        list->fireCue (this, false);
}

void AudioCue::stopPlayer()
{
    if (auto* p = getPlayer())
        p->finishAndStop();
}

void AudioCue::setPlayerPosition (double seconds)
{
    if (auto* p = getPlayer())
        p->setPositionSeconds (seconds);
}

double AudioCue::getPlayerPositionSeconds() const
{
    auto* p = getPlayer();
    return p != nullptr ? p->getPositionSeconds() : 0.0;
}

void AudioCue::setFadePosition (float position)
{
    if (auto* p = getPlayer())
        p->setFadePosition (position);
}

void AudioCue::fadeToLevels (AudioCueLevelMatrix* target)
{
    if (auto* p = getPlayer())
        p->beginFadeTo (target);
}

void AudioCue::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

//==============================================================================
void AudioCue::setAudioFile (DataModule& dataModule, const juce::String& path)
{
    auto* core = dataModule.getAudioCore();
    applyFile (core != nullptr ? core->getAudioCueEngine() : nullptr, path);
}

void AudioCue::setAudioFile (AudioCueEngine& engine, const juce::String& path)
{
    applyFile (&engine, path);
}

void AudioCue::applyFile (AudioCueEngine* engine, const juce::String& path)
{
    // An out point at the old file's end was never moved by the user: it
    // follows the new file to its end. One the user set stays, within the
    // new file's length.
    if (outPoint > 0.0 && fileName.isNotEmpty())
        if (const auto oldLength = getFileLength(); oldLength > 0.0 && std::abs (outPoint - oldLength) < endTolerance)
            outPoint = 0.0;

    if (auto* p = getPlayer(); p != nullptr && p->getBoundCue() == this)
        p->release (true);

    fileName = path;
    fileMeasured = false;
    fileLength = 0.0;
    fileProblem = {};

    if (engine != nullptr)
        engine->assignPlayer (this);

    getFileLength(); // notes why the file cannot play, if it cannot

    // The file's own name, without folder and extension, read the way this
    // platform writes paths.
    setName (juce::File::isAbsolutePath (path) ? juce::File (path).getFileNameWithoutExtension()
                                               : path.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false));
    getDurationMs();

    if (auto* p = getPlayer())
        numChannels = p->getNumChannels();

    sendChangeMessage();

    if (auto* p = getPlayer())
    {
        const auto length = p->getLengthInSeconds();

        if (length > 0.0)
            outPoint = juce::jmin (length, outPoint);

        p->release (true);
    }
}

double AudioCue::getOutPoint()
{
    auto* p = getPlayer();

    if (p == nullptr || ! p->isLoaded())
        return outPoint;

    const auto length = p->getLengthInSeconds();

    if (outPoint == 0.0)
    {
        outPoint = length;
        return length;
    }

    return juce::jmin (length, outPoint);
}

juce::int64 AudioCue::getDurationMs() const
{
    auto& self = const_cast<AudioCue&> (*this); // settles the out point against the file length

    if (auto* p = getPlayer(); p != nullptr && p->isLoaded() && p->getLengthInSeconds() < outPoint)
        self.outPoint = p->getLengthInSeconds();

    self.durationMs = (juce::int64) ((self.getOutPoint() - inPoint) * 1000.0);
    return durationMs;
}

float AudioCue::getProgress() const
{
    auto* p = getPlayer();
    return p != nullptr ? (float) p->getRelativePosition() : 0.0f;
}

void AudioCue::setInPoint (double seconds)
{
    const auto end = getEffectiveOutPoint();
    inPoint = std::isfinite (seconds) ? juce::jlimit (0.0, juce::jmax (0.0, end), seconds) : 0.0;

    if (auto* p = getPlayer())
        p->setInPoint (inPoint);
}

void AudioCue::setOutPoint (double seconds)
{
    if (! std::isfinite (seconds))
        return;

    // A stored 0 reads as the file's end, so the lowest out point at the
    // file's start is one millisecond: dragged fully left the end stays left.
    const auto lowest = juce::jmax (inPoint, 0.001);
    const auto length = getFileLength();
    outPoint = length > 0.0 ? juce::jlimit (juce::jmin (lowest, length), length, seconds) : juce::jmax (lowest, seconds);

    if (auto* p = getPlayer())
        p->setOutPoint (outPoint);
}

double AudioCue::getEffectiveOutPoint()
{
    if (isLoaded())
        return getOutPoint();

    const auto length = getFileLength();

    if (outPoint <= 0.0)
        return length;

    return length > 0.0 ? juce::jmin (length, outPoint) : outPoint;
}

double AudioCue::getFileLength()
{
    if (isLoaded())
    {
        fileLength = getPlayer()->getLengthInSeconds();
        fileMeasured = true;
        fileProblem = {};

        if (toldProblem.isNotEmpty())
            tellFileProblem(); // the file opens after all

        return fileLength;
    }

    // A player bound to this cue whose open failed tells why as it stands
    // since its last try.
    if (auto* p = getPlayer(); p != nullptr && p->getBoundCue() == this && p->getOpenProblem().isNotEmpty())
    {
        fileMeasured = true;
        fileLength = 0.0;

        if (fileProblem.isEmpty() || ! fileProblem.endsWith (" " + p->getOpenProblem() + "."))
            noteFileProblem (p->getOpenProblem());

        return fileLength;
    }

    // Measured once per file, through the same checks as the player, so a
    // pipe or a damaged header cannot hold the message thread.
    if (! fileMeasured)
    {
        fileMeasured = true;
        fileLength = 0.0;

        juce::String whyNot;

        if (! juce::File::isAbsolutePath (fileName))
        {
            whyNot = "is not a full path";
        }
        else
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();

            if (auto reader = AudioFileCheck::openReader (formats, juce::File (fileName), whyNot))
                fileLength = (double) reader->lengthInSamples / reader->sampleRate;
        }

        if (fileLength <= 0.0 && whyNot.isEmpty())
            whyNot = "holds no sound";

        noteFileProblem (fileLength > 0.0 ? juce::String() : whyNot);
    }

    return fileLength;
}

void AudioCue::setLooping (bool shouldLoop)
{
    looping = shouldLoop;

    if (auto* p = getPlayer())
        p->setLooping (shouldLoop);

    sendChangeMessage();
}

void AudioCue::setStopOthers (bool shouldStopOthers)
{
    stopOthers = shouldStopOthers;
    sendChangeMessage();
}

int AudioCue::getNumChannels()
{
    if (auto* p = getPlayer())
        numChannels = p->getNumChannels();

    return numChannels;
}

//==============================================================================
void AudioCue::stop()
{
    if (auto* p = getPlayer())
    {
        p->finishAndStop();
        p->setPositionSeconds (0.0);
    }

    Cue::stop();
}

bool AudioCue::tick (CueListManager* manager, DataModule* dataModule)
{
    CueAction::tick (manager, dataModule); // counts the step for the list's repaint

    auto* engine = dataModule != nullptr && dataModule->getAudioCore() != nullptr
                       ? dataModule->getAudioCore()->getAudioCueEngine()
                       : nullptr;

    const auto hadPlayer = getPlayer() != nullptr;

    if (! hadPlayer && (engine == nullptr || ! engine->assignPlayer (this)))
        return true; // nothing plays when the pool is exhausted

    auto* p = getPlayer();

    // A file that failed to open before may be back (a drive that came late,
    // a share that returned): each GO opens it anew, and one that still
    // fails is told by what fails now. It finishes in its first step.
    if (! p->isLoaded() && hadPlayer && p->getBoundCue() == this)
        p->loadFromCue();

    if (! p->isLoaded())
    {
        fileMeasured = true;
        fileLength = 0.0;
        noteFileProblem (p->getOpenProblem().isNotEmpty() ? p->getOpenProblem() : juce::String ("cannot be opened"));
        tellFileProblem();
        sendChangeMessage();
        return true;
    }

    if (fileProblem.isNotEmpty() || toldProblem.isNotEmpty())
    {
        getFileLength(); // the file plays: its problem and its notice go
        sendChangeMessage();
    }

    if (! p->isPaused() && ! p->isFinishing() && ! p->isPlaying() && ! isActionFinished())
    {
        // A player bound earlier plays even where no engine is reachable;
        // only the engine can stop the others.
        if (engine != nullptr)
            engine->playCue (this);
        else
            play();
    }

    if (p->isPaused() || p->isFinishing())
        return false;

    return getPlayer() == nullptr || ! p->isPlaying();
}

//==============================================================================
Cue* AudioCue::clone() const { return cloneAs<AudioCue>(); }

void AudioCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    tree.setProperty ("AudioFileName", fileName, nullptr);
    tree.setProperty ("AudioFileDuration", durationMs, nullptr);
    tree.setProperty ("AudioInPoint", inPoint, nullptr);
    tree.setProperty ("AudioOutPoint", outPoint, nullptr);
    tree.setProperty ("StopOthers", stopOthers, nullptr);
    tree.setProperty ("Looping", looping, nullptr);

    juce::ValueTree levelTree ("AudioCueLevels");
    levels->saveState (levelTree);
    tree.appendChild (levelTree, nullptr);
}

void AudioCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId);
    fileName = tree["AudioFileName"].toString();
    fileMeasured = false;
    durationMs = readStoredTime<juce::int64> (tree["AudioFileDuration"], storedValues::readInteger);
    inPoint = readStoredTime<double> (tree["AudioInPoint"], storedValues::readNumber);
    outPoint = readStoredTime<double> (tree["AudioOutPoint"], storedValues::readNumber);
    stopOthers = (bool) tree.getProperty ("StopOthers", false);
    looping = (bool) tree.getProperty ("Looping", false);

    auto levelTree = tree.getChildWithName ("AudioCueLevels");

    if (levelTree.isValid())
        levels->loadState (levelTree);

    if (outPoint == 0.0)
        outPoint = inPoint + (double) durationMs / 1000.0;
}
