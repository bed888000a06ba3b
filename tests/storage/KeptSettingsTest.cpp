#include "storage/AppSettings.h"
#include "storage/KeptSettings.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

// A quit keeps what it could not write beside what an earlier quit kept of
// other files, the newer text of a file over the older, and names both quits.
// A start that still cannot write the settings folder leaves all of it kept;
// the next one that can puts every file back and the kept folder goes.
TEST (KeptSettings, QuitsKeepBesideEachOtherAndAStartThatCanWriteTakesAllBack)
{
    const auto folder = getSettingsFolderFile ("settings.xml").getParentDirectory();
    const auto keys = folder.getChildFile ("KeyCommands.xml"), recent = folder.getChildFile ("RecentProjects.xml");
    ASSERT_TRUE (keys.replaceWithText ("old keys"));
    ASSERT_TRUE (recent.replaceWithText ("old list"));
    KeptSettings::getFolder().deleteRecursively();

    const auto failed = [] (const juce::File& file) { return file.getFullPathName() + " could not be written: Read-only file system"; };
    const juce::String first ("1 100 boot"), second ("2 200 boot");
    juce::String error;

    ASSERT_TRUE (KeptSettings::keep ({ { keys, "keys of the first run", failed (keys) }, { recent, "list of the first run", failed (recent) } },
                                     first, error))
        << error;
    ASSERT_TRUE (KeptSettings::keep ({ { recent, "list of the second run", failed (recent) } }, second, error)) << error;
    EXPECT_EQ (KeptSettings::findQuit (first), failed (keys));
    EXPECT_EQ (KeptSettings::findQuit (second), failed (recent));
    EXPECT_EQ (KeptSettings::findQuit ("3 300 boot"), "");

    {
        ReadOnlyFolder readOnly (folder);

        if (! readOnly.isReadOnly())
        {
            KeptSettings::getFolder().deleteRecursively();
            GTEST_SKIP() << "legitimate skip: a read-only bind mount needs CAP_SYS_ADMIN (root, outside a container), which this run does not have";
        }

        const auto still = KeptSettings::takeBack();
        EXPECT_TRUE (still.files.isEmpty());
        EXPECT_EQ (still.left, juce::StringArray ("KeyCommands.xml", "RecentProjects.xml"));
        EXPECT_TRUE (still.error.contains ("Read-only file system")) << still.error;
        EXPECT_EQ (KeptSettings::findQuit (second), failed (recent)) << "the quit no longer known";
    }

    EXPECT_EQ (keys.loadFileAsString(), "old keys");
    const auto back = KeptSettings::takeBack();
    EXPECT_EQ (back.files, juce::StringArray ("KeyCommands.xml", "RecentProjects.xml"));
    EXPECT_TRUE (back.left.isEmpty());
    EXPECT_EQ (keys.loadFileAsString(), "keys of the first run");
    EXPECT_EQ (recent.loadFileAsString(), "list of the second run");
    EXPECT_FALSE (KeptSettings::getFolder().exists());
    EXPECT_TRUE (KeptSettings::takeBack().files.isEmpty()) << "taken back twice";

    keys.deleteFile();
    recent.deleteFile();
}
