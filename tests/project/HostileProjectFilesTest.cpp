#include "ProjectRig.h"
#include "project/AutoSave.h"
#include "project/files/ProjectStream.h"
#include "project/files/SafeXmlFile.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>

using namespace projecttest;

// Paths that name no plain file: a pipe, whose open() waits for a writer
// that never comes, and a device that never ends (/dev/zero reports a size
// of 0). Whatever reads them must refuse them without opening them.
namespace
{
juce::File makePipe (const juce::File& file)
{
    EXPECT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    return file;
}
} // namespace

TEST (HostileProjectFiles, ReadersRefusePipesAndDevicesWithoutOpeningThem)
{
    ProjectRig rig;
    const juce::File things[] = { makePipe (rig.file ("Pipe.rack2")), juce::File ("/dev/zero") };

    const struct
    {
        const char* reader;
        std::function<bool (const juce::File&, juce::String&)> read;
    } readers[] = {
        { "value tree", [] (const juce::File& f, juce::String& e) { return SafeValueTreeFile::read (f, e).isValid(); } },
        { "project", [] (const juce::File& f, juce::String& e) { return ProjectStream::read (f, e).isValid(); } },
        { "XML", [] (const juce::File& f, juce::String& e) { return SafeXmlFile::read (f, e) != nullptr; } },
        { "XML value tree", [] (const juce::File& f, juce::String& e) { return SafeXmlFile::readValueTree (f, e).isValid(); } },
    };

    for (const auto& thing : things)
    {
        for (const auto& r : readers)
        {
            SCOPED_TRACE (std::string (r.reader) + " reader, " + thing.getFullPathName().toStdString());
            juce::String error;
            HangWatchdog watchdog (std::string ("reading ") + thing.getFullPathName().toStdString());
            EXPECT_FALSE (r.read (thing, error));
            EXPECT_TRUE (error.contains ("not a plain file")) << error;
        }
    }
}

TEST (HostileProjectFiles, APipeOrADeviceOpenedAsTheProjectIsRefusedAndNothingCloses)
{
    ProjectRig rig;
    rig.addFreeGain();
    ASSERT_TRUE (rig.project().doSaveProject (rig.file ("Show.rack2"), true, false));

    for (const auto& thing : { makePipe (rig.file ("Pipe.rack2")), juce::File ("/dev/zero") })
    {
        SCOPED_TRACE (thing.getFullPathName());
        rig.user.asked.clear();

        {
            HangWatchdog watchdog ("opening " + thing.getFullPathName().toStdString());
            rig.project().openProject (thing);
        }

        EXPECT_EQ (rig.user.asked, juce::StringArray ("warning: Can't load project"));
        EXPECT_EQ (rig.numPlugins(), 1);
        EXPECT_EQ (rig.project().getProjectName(), "Show");
    }
}

// A pipe named like the newest backup is no backup: the project opens as it
// is, without offering it.
TEST (HostileProjectFiles, APipeNamedAsTheNewestBackupIsNotOffered)
{
    ProjectRig rig;
    rig.addFreeGain();
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    ASSERT_TRUE (show.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    const auto backups = AutoSave::getBackupFolder (show);
    ASSERT_TRUE (backups.createDirectory());
    makePipe (backups.getChildFile (AutoSave::getBackupFileName (show, 9)));
    rig.user.yesNoAnswer = true; // would take the backup, if one were offered

    {
        HangWatchdog watchdog ("opening a project whose newest backup is a pipe");
        rig.project().openProject (show);
    }

    EXPECT_TRUE (rig.user.asked.isEmpty()) << rig.user.asked.joinIntoString (", ");
    EXPECT_EQ (rig.numPlugins(), 1);
    EXPECT_EQ (rig.project().getProjectFile(), show);
}
