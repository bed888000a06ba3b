#pragma once

#include "cues/audio/AudioCueLevelMatrix.h"
#include "cues/CueAction.h"

class AudioCuePlayer;
class AudioCueEngine;

// Plays one audio file through a player of the audio-cue engine, from an in
// point to an out point, optionally looping and optionally stopping every
// other player. Its levels are a matrix it owns and the player applies.
//
// Threads: message thread (`start` with the message-manager lock held). The
// player reports the end of play on the message thread.
class AudioCue : public CueAction,
                 private juce::ChangeListener
{
public:
    static constexpr int typeIdValue = 31;

    AudioCue();
    ~AudioCue() override;

    bool showsProgress() const override { return true; }
    juce::int64 getDurationMs() const override;
    bool hasFadeTime() const override { return false; }
    float getProgress() const override;
    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    void stop() override;
    bool tick (CueListManager*, DataModule*) override;
    // A bound player cued for this cue is started from its next block.
    bool armForFire() noexcept override;
    void disarmFire() override;
    void updateDefaultName() override;

    // Chooses the file; the cue takes the file's name. A file that cannot be
    // opened leaves the out point at 0 and the cue plays nothing.
    void setAudioFile (DataModule&, const juce::String& path);
    void setAudioFile (AudioCueEngine&, const juce::String& path);
    juce::String getAudioFileName() const { return fileName; }
    // Why the chosen file cannot play, for the cue list to show; empty when
    // it can (or none was chosen). Up to date once the file was measured
    // (getFileLength).
    juce::String getFileProblem() const { return fileProblem; }

    double getOutPoint();
    double getInPoint() const noexcept { return inPoint; }
    // Where play ends: the out point, or the file's end where the stored
    // out point is 0; 0 while the file's length is unknown.
    double getEffectiveOutPoint();
    // The file's length in seconds: the loaded player's, else as the file
    // showed when last measured; 0 for no file or one that cannot be read.
    double getFileLength();
    // The in point stays within [0, effective out point] and the out point
    // within [in point, file length], with or without a player.
    void setInPoint (double seconds);
    void setOutPoint (double seconds);
    bool getLooping() const noexcept { return looping; }
    void setLooping (bool);
    bool getStopOthers() const noexcept { return stopOthers; }
    void setStopOthers (bool);
    AudioCueLevelMatrix* getLevels() const noexcept { return levels.get(); }
    AudioCueLevelMatrix::Ptr getLevelsPtr() const noexcept { return levels; }
    int getNumChannels();

    AudioCuePlayer* getPlayer() const;
    void bindPlayer (AudioCuePlayer*);
    bool isLoaded() const;
    bool isPlaying() const;
    bool isPaused() const;
    void pause();
    // Preview from the cue's own page: a bound player starts (or resumes)
    // at once; without one the cue is fired through its list.
    void play();
    // Fires the cue through its list without moving the list's next cue.
    void fireInList();
    void stopPlayer();
    void setPlayerPosition (double seconds);
    double getPlayerPositionSeconds() const;
    void setFadePosition (float);
    void fadeToLevels (AudioCueLevelMatrix*);

    // The player's word on the action: started (false) or stopped (true).
    void setPlaybackFinished (bool isFinished) noexcept { setActionFinished (isFinished); }

private:
    // How near a stored out point lies to the file's end to stand for it: a
    // project stores the end as in point plus whole milliseconds.
    static constexpr double endTolerance = 0.002;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyFile (AudioCueEngine*, const juce::String& path);
    // whyNot follows the file's name ("does not exist"); empty: no problem.
    void noteFileProblem (const juce::String& whyNot);
    // A GO that plays nothing tells why in the notice window, once for each
    // cause; a GO that plays takes it back.
    void tellFileProblem();

    juce::String fileName, fileProblem;
    juce::String toldProblem; // the notice standing for this cue, message thread
    double fileLength = 0.0;
    bool fileMeasured = false; // fileLength holds for fileName
    juce::int64 durationMs = 0;
    double inPoint = 0.0, outPoint = 0.0;
    int numChannels = 1;
    bool stopOthers = false, looping = false;
    juce::WeakReference<AudioCuePlayer> player;
    // The bound player for a thread that fires the cue: set with `player` on
    // the message thread. Players live as long as the engine, and a player
    // bound to another cue meanwhile refuses the arm.
    std::atomic<AudioCuePlayer*> playerForFire { nullptr };
    AudioCueLevelMatrix::Ptr levels { new AudioCueLevelMatrix() };
};
