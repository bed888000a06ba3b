// Saves on a full disk, stood in for by a file-size limit on this process.
// The limit holds for every file the process writes while it is set, and the
// signal it raises is ignored here: that is why these tests have a binary of
// their own.
#include "ProjectRig.h"
#include "project/AutoSave.h"
#include "control/midi/MidiControl.h"
#include "control/midi/MidiController.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

using namespace projecttest;

namespace
{
// Files written while it lives stop growing at the given size; the write
// that would go beyond fails or comes back short, as on a full disk.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        EXPECT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    }

    ~ScopedFileSizeLimit() { setrlimit (RLIMIT_FSIZE, &previous); }

private:
    rlimit previous {};
};

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Four plug-ins with their states: far more than the limit.
void buildRig (ProjectRig& rig)
{
    for (int i = 0; i < 4; ++i)
        rig.addFreeGain();
}
} // namespace

TEST (FullDisk, ASaveThatDoesNotFitLeavesTheFileAsItWasAndSaysSo)
{
    const struct
    {
        const char* what;
        const char* alert;
        std::function<bool (ProjectRig&, const juce::File&)> save;
    } cases[] = {
        { "save", "Can't save project", [] (ProjectRig& rig, const juce::File&) { return rig.project().saveProject(); } },
        { "save as", "Can't save project",
          [] (ProjectRig& rig, const juce::File& file)
          {
              rig.user.fileToSave = file;
              return rig.project().saveProjectAs();
          } },
        { "controller file", "Save Controller",
          [] (ProjectRig& rig, const juce::File& file)
          {
              MidiController controller (*rig.data);

              for (int i = 0; i < 64; ++i)
                  controller.addControl (new MidiControl (controller));

              return controller.saveToFile (file);
          } },
    };

    for (const auto& c : cases)
    {
        ProjectRig rig;
        AlertRecorder alerts;
        buildRig (rig);
        const auto file = rig.file ("Show.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (file, true, false));

        // What stands there is a good file of its own kind, larger than the limit.
        ASSERT_TRUE (c.save (rig, file)) << c.what;
        const auto before = contentOf (file);
        ASSERT_GT (before.getSize(), 2048u) << c.what;
        rig.project().setChanged();

        bool saved = true;
        {
            ScopedFileSizeLimit fullDisk (1024);
            saved = c.save (rig, file);
        }

        EXPECT_FALSE (saved) << c.what;
        EXPECT_EQ (alerts.titles, juce::StringArray (c.alert)) << c.what;
        EXPECT_TRUE (contentOf (file) == before) << c.what << ": the file is " << file.getSize() << " bytes now";
        EXPECT_TRUE (rig.project().hasUnsavedChanges()) << c.what;
        EXPECT_EQ (rig.folder.findChildFiles (juce::File::findFiles, false).size(), 1) << c.what << ": a temporary file was left";
    }
}

// Told in the notice window, which holds up nothing (a box would take the
// keys from the GO), once until a backup works; then the notice is taken back
// and the backups it said were kept are still there.
TEST (FullDisk, AFailedBackupKeepsTheEarlierOnesAndIsToldOnceUntilOneWorks)
{
    ProjectRig rig;
    AlertRecorder alerts;
    NoticeRecorder notices;
    rig.settings.get().setValue ("autoSaveCount", 2);
    buildRig (rig);
    const auto file = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (file, true, false));

    auto& autoSave = rig.project().getAutoSave();
    autoSave.setSuspended (false);
    ASSERT_TRUE (autoSave.writeBackup());
    ASSERT_TRUE (autoSave.writeBackup());

    const auto folder = AutoSave::getBackupFolder (file);
    auto backup = [&] (int n) { return folder.getChildFile (AutoSave::getBackupFileName (file, n)); };
    const auto first = contentOf (backup (1)), second = contentOf (backup (2));

    {
        ScopedFileSizeLimit fullDisk (1024);

        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE (autoSave.writeBackup()) << "interval " << i;
    }

    EXPECT_TRUE (contentOf (backup (1)) == first);
    EXPECT_TRUE (contentOf (backup (2)) == second);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 2);
    ASSERT_EQ (notices.told.size(), 1) << notices.told.joinIntoString ("\n");
    EXPECT_TRUE (notices.told[0].startsWith ("Auto-save failed: ")) << notices.told[0];
    EXPECT_TRUE (notices.withdrawn.isEmpty());
    EXPECT_TRUE (alerts.titles.isEmpty()) << "a box: " << alerts.titles.joinIntoString (", ");

    // Once a backup works again, the notice goes and the next failure is news
    // again. The rotation keeps the newest backups there are, as the notice
    // said, whatever numbers the failed intervals used.
    EXPECT_TRUE (autoSave.writeBackup());
    EXPECT_EQ (notices.withdrawn, notices.told);
    EXPECT_TRUE (contentOf (backup (2)) == second);
    EXPECT_TRUE (backup (6).existsAsFile());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 2);
    {
        ScopedFileSizeLimit fullDisk (1024);
        EXPECT_FALSE (autoSave.writeBackup());
        EXPECT_FALSE (autoSave.writeBackup());
    }

    EXPECT_EQ (notices.told.size(), 2);
    EXPECT_TRUE (alerts.titles.isEmpty());
}
