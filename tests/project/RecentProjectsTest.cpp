/*
 * Exercises the recent projects list together with the settings file behind it. That file is
 * shared by the whole process, so ProjectFolder deletes it before and after each test and has to
 * be built before the first RecentProjects, which takes its entries from it. An add reaches the
 * file without a separate save, so a second list built later sees the same entries.
 */
#include "storage/AppSettings.h"
#include "project/RecentProjects.h"

#include <gtest/gtest.h>

namespace
{
struct ProjectFolder
{
    ProjectFolder()
    {
        folder.createDirectory();
        getSettingsFolderFile (RecentProjects::fileName).deleteFile();
    }

    ~ProjectFolder()
    {
        folder.deleteRecursively();
        getSettingsFolderFile (RecentProjects::fileName).deleteFile();
    }

    // Creates the file if needed, so repeated calls give the same path, but a call after a
    // deletion brings the file back.
    juce::File project (int number) const
    {
        auto file = folder.getChildFile ("Show " + juce::String (number) + ".rack2");
        file.create();
        return file;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("recent-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), "");
};
} // namespace

TEST (RecentProjects, KeepsTheTenMostRecentAndMovesAReopenedOneToTheTop)
{
    ProjectFolder projects;
    RecentProjects recent;

    for (int i = 1; i <= 11; ++i)
        recent.add (projects.project (i));

    // Index i now holds Show 11 - i: Show 11 at 0, Show 2 at 9, and Show 1 has dropped out.
    ASSERT_EQ (recent.size(), 10);
    EXPECT_EQ (recent.getFile (0), projects.project (11));
    EXPECT_EQ (recent.getFile (9), projects.project (2));

    // The sixth entry reopened.
    const auto sixth = recent.getFile (5);
    // Index 5 is Show 6. Adding it again moves it instead of storing it twice, so the size stays
    // 10 and Show 11 slips to index 1.
    recent.add (sixth);
    EXPECT_EQ (recent.size(), 10);
    EXPECT_EQ (recent.getFile (0), sixth);
    EXPECT_EQ (recent.getFile (1), projects.project (11));
    EXPECT_EQ (recent.getFile (10), juce::File());
    EXPECT_EQ (recent.getFile (-1), juce::File());

    // The list survives the program, through its file.
    RecentProjects reread;
    ASSERT_EQ (reread.size(), 10);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (reread.getFile (i), recent.getFile (i));
}

TEST (RecentProjects, NamesLeaveOutProjectsThatAreGoneAndKeepBackslashesAndDots)
{
    ProjectFolder projects;
    RecentProjects recent;
    const auto odd = projects.folder.getChildFile ("Tour\\2024.v2.rack2");
    ASSERT_TRUE (odd.create());

    recent.add (projects.project (1));
    recent.add (projects.project (2));
    recent.add (odd);
    ASSERT_TRUE (projects.project (2).deleteFile());

    // On this system a backslash is part of the name, not a folder.
    EXPECT_EQ (recent.getNames(), juce::StringArray ("Tour\\2024.v2", "Show 1"));
    // Three were added; the deleted Show 2 no longer counts.
    EXPECT_EQ (recent.size(), 2);
}

TEST (RecentProjects, ADamagedListFileGivesAnEmptyListAndIsKeptAside)
{
    ProjectFolder projects;
    const auto aside = getSettingsFolderFile ("RecentProjects.refused.xml");
    const juce::ScopeGuard removeAside { [&] { aside.deleteFile(); } };
    // Cut off inside a tag, so it cannot be parsed as XML.
    ASSERT_TRUE (getSettingsFolderFile (RecentProjects::fileName).replaceWithText ("<RecentProjectsTree><ProjectFile"));

    RecentProjects recent;
    EXPECT_EQ (recent.size(), 0);

    recent.add (projects.project (1));
    // A fresh list reads the file again, which shows that the new entry was stored in place of the
    // damaged text.
    EXPECT_EQ (RecentProjects().getFile (0), projects.project (1));
    EXPECT_EQ (aside.loadFileAsString(), "<RecentProjectsTree><ProjectFile");
}
