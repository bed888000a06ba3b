#pragma once

#include <juce_events/juce_events.h>

class KsProject;

// Writes numbered backup copies of the open project into the folder
// "AutoBackup" beside its file at a fixed interval, when it changed since the
// last backup or save, keeping the most recent few. A project that has never been saved has nowhere to put them and gets
// none. It follows "autoSaveEnable", "autoSaveInterval" and "autoSaveCount"
// as they change in the settings. Message thread only: the timer, the
// project's calls and the settings' change messages all run there.
class AutoSave : private juce::Timer,
                 private juce::ChangeListener
{
public:
    explicit AutoSave (KsProject*);
    ~AutoSave() override;

    // "autoSaveEnable": false stops the timer; true starts it with
    // "autoSaveInterval" minutes and re-reads "autoSaveCount".
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled; }

    // Restarts the timer with the current settings when enabled; a change of
    // "autoSaveInterval" or "autoSaveCount" in the settings calls it.
    void settingsChanged();

    // Whether the timer runs, and its interval (0 when it does not).
    int getIntervalMs() const noexcept { return isTimerRunning() ? getTimerInterval() : 0; }
    int getBackupCount() const noexcept { return backupCount; }

    // The project suspends auto-save while it closes, so no backup is taken
    // of a half-empty rig.
    void setSuspended (bool shouldBeSuspended);

    // The number of the next backup; each project carries it in its file.
    void setCounter (int next) noexcept { counter = next; }
    int getCounter() const noexcept { return counter; }

    // The project calls it once a file has loaded (its counter read), and with
    // none when it closes. Backups of that file newer than it were left by a
    // run that ended without saving (a crash, or a quit that kept them) and
    // the user did not load them: they are kept until the project is saved
    // (which makes them older than the file), and this run numbers its own
    // beyond every backup of the file, so it never writes over them.
    void projectOpened (const juce::File& projectFile);

    // What the timer does at each interval: the next backup, when the show
    // changed since the last backup or save. A run that changes nothing
    // writes none, so the backups a crash left stay the newest, and "Load
    // From Backup?" still brings back that work after a second crash. False
    // when nothing was written.
    bool backUpIfChanged();

    // Writes the next backup now, changed or not. False when nothing was
    // written (suspended, no project file, failed save). A failure is logged
    // each time and told once in the notice window, which holds nothing up,
    // until a backup is written again; then the notice is taken back.
    bool writeBackup();

    static juce::File getBackupFolder (const juce::File& projectFile);
    static juce::String getBackupFileName (const juce::File& projectFile, int n);

    // The backups of a project file are found by name in its backup folder,
    // whatever their numbers: the counter of a file being opened is not known
    // before it is read, and the numbers of an earlier run may lie above it.
    // The newest is the latest written, not the highest number. A file is
    // known by its real path, whatever link led to it.
    static bool hasNewerBackup (const juce::File& projectFile);
    static juce::File getNewestBackup (const juce::File& projectFile);

    // Deletes the backups newer than the file, the user having given up the
    // changes they hold; those kept from an earlier run stay.
    void deleteNewerBackups (const juce::File& projectFile);

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void restartTimer();
    bool backUp (bool onlyChanges);
    void rotate (const juce::File& projectFile, const juce::File& written);
    void backupFailed (const juce::String& error);
    bool isKeptFromEarlierRun (const juce::File& backup, const juce::File& projectFile) const;

    // The three settings as last seen: other settings change far more often
    // (the load marker, at each load), and restarting the timer for them
    // would put the next backup off each time.
    struct Seen
    {
        bool enable = false;
        int interval = 0, count = 0;
        static Seen read();
        bool operator== (const Seen& o) const noexcept { return enable == o.enable && interval == o.interval && count == o.count; }
    };

    Seen seen;

    bool enabled = false;
    int backupCount = 3;
    KsProject* const project;
    int counter = 1;
    bool suspended = false;
    // The notice of a failed backup while it shows: none has worked since.
    juce::String toldFailure;
    // The backups an earlier run left of keptFor, newer than it when it was
    // opened.
    juce::File keptFor;
    juce::Array<juce::File> kept;
    // The last backup this run wrote of lastBackupOf, and its stream.
    juce::File lastBackupOf, lastBackup;
    juce::ValueTree lastStream;

    JUCE_DECLARE_NON_COPYABLE (AutoSave)
};
