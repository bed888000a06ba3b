#include "ProjectRig.h"
#include "LargeProjectFile.h"
#include "project/AutoSave.h"
#include "project/files/ProjectStream.h"
#include "storage/SafeXmlFile.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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

// A file of another kind is told by its first bytes and one over the size
// limit by its size, so either is refused without its body being read: read
// first, a gigabyte held the program for many seconds and its memory. The
// bytes the process reads are counted by the kernel.
namespace
{
juce::int64 bytesReadByThisProcess()
{
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/io").loadFileAsString()))
        if (line.startsWith ("rchar:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return -1;
}

// A sparse file of that size that starts with these bytes.
juce::File makeLargeFile (const juce::File& file, const juce::MemoryBlock& start, juce::int64 size)
{
    {
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && out.write (start.getData(), start.getSize()));
    }

    EXPECT_EQ (truncate (file.getFullPathName().toRawUTF8(), size), 0);
    return file;
}
} // namespace

TEST (HostileProjectFiles, ALargeFileIsRefusedByItsHeaderOrSizeWithoutReadingIt)
{
    ProjectRig rig;
    rig.addFreeGain();
    ASSERT_TRUE (rig.project().doSaveProject (rig.file ("Show.rack2"), true, false));

    juce::String toldToUser;
    ProjectDialogs::warn = [&] (const juce::String& title, const juce::String& message)
    {
        rig.user.asked.add ("warning: " + title);
        toldToUser = message;
    };

    const juce::String projectHeader (ProjectStream::rootType);
    const struct
    {
        const char* name;
        juce::MemoryBlock start;
        juce::int64 size;
        const char* message;
    } cases[] = {
        { "Nothing.rack2", {}, ProjectStream::maxFileBytes, "Not a valid project file" },
        { "Recording.rack2", juce::MemoryBlock ("RIFF\0\0\0\0WAVEfmt ", 16), 512 * 1024 * 1024, "Not a valid project file" },
        { "Huge.rack2", juce::MemoryBlock (projectHeader.toRawUTF8(), (size_t) projectHeader.length() + 1),
          ProjectStream::maxFileBytes + 1, "larger than 1024 MB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = makeLargeFile (rig.file (c.name), c.start, c.size);
        rig.user.asked.clear();

        const auto readBefore = bytesReadByThisProcess();
        rig.project().openProject (file);
        const auto read = bytesReadByThisProcess() - readBefore;

        EXPECT_LT (read, 1024 * 1024);
        EXPECT_EQ (rig.user.asked, juce::StringArray ("warning: Can't load project"));
        EXPECT_TRUE (toldToUser.contains (c.message)) << toldToUser;
        EXPECT_EQ (rig.numPlugins(), 1);
        EXPECT_EQ (rig.project().getProjectName(), "Show");
    }
}

// A file just below the size limit that starts like a project: a saved show
// followed by zeros, and the first sections of one cut off inside the next
// and then zeros. Each is walked and refused at the first thing wrong,
// without the rest of it being read: read whole, such a file
// held the program for seconds and took a gigabyte of memory. Opened from
// the recent list as well as by name, as a start or a hand-over opens it.
namespace
{
// A show of a free plug-in and a chain, saved as "Show.rack2": its bytes.
juce::MemoryBlock saveShow (ProjectRig& rig)
{
    rig.addFreeGain();
    rig.addGainInChain();
    const auto show = rig.file ("Show.rack2");
    juce::MemoryBlock saved;
    EXPECT_TRUE (rig.project().doSaveProject (show, true, false));
    EXPECT_TRUE (show.loadFileAsData (saved));
    return saved;
}
} // namespace

TEST (HostileProjectFiles, ALargeFileThatStartsLikeAProjectIsReadOnlyAsFarAsItsDamage)
{
    ProjectRig rig;
    const auto saved = saveShow (rig);
    ASSERT_GT (saved.getSize(), 0u);

    juce::String toldToUser;
    ProjectDialogs::warn = [&] (const juce::String& title, const juce::String& message)
    {
        rig.user.asked.add ("warning: " + title);
        toldToUser = message;
    };

    const juce::int64 aboutAGigabyte = 1000 * 1000 * 1000;
    static_assert (1000 * 1000 * 1000 < ProjectStream::maxFileBytes, "below the size limit");

    const struct
    {
        const char* name;
        juce::MemoryBlock start;
        bool fromRecentList;
    } cases[] = {
        { "Padded.rack2", saved, false },
        { "Cut.rack2", juce::MemoryBlock (saved.getData(), saved.getSize() * 2 / 3), false },
        { "CutRecent.rack2", juce::MemoryBlock (saved.getData(), saved.getSize() / 2), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = makeLargeFile (rig.file (c.name), c.start, aboutAGigabyte);
        rig.user.asked.clear();
        toldToUser.clear();

        const auto readBefore = bytesReadByThisProcess();

        if (c.fromRecentList)
        {
            rig.project().addToRecentProjects (file);
            rig.project().openRecentProject (0);
        }
        else
        {
            rig.project().openProject (file);
        }

        const auto read = bytesReadByThisProcess() - readBefore;

        EXPECT_LT (read, (juce::int64) saved.getSize() + 4 * 1024 * 1024);
        EXPECT_EQ (rig.user.asked, juce::StringArray ("warning: Can't load project"));
        EXPECT_TRUE (toldToUser.contains ("Not a valid project file")) << toldToUser;
        EXPECT_EQ (rig.numPlugins(), 2);
        EXPECT_EQ (rig.project().getProjectName(), "Show");
        file.deleteFile();
    }
}

// Read value by value into its tree, a sound project comes back as the
// framework's reader gives it, byte for byte once written again.
TEST (HostileProjectFiles, ASoundProjectIsReadAsTheTreeThatWasSaved)
{
    ProjectRig rig;
    const auto saved = saveShow (rig);

    juce::String error;
    const auto tree = ProjectStream::read (rig.file ("Show.rack2"), error);
    ASSERT_TRUE (tree.isValid()) << error;

    juce::MemoryOutputStream rewritten;
    tree.writeToStream (rewritten);
    EXPECT_EQ (rewritten.getMemoryBlock(), saved);
}

// A file of 944 MB, nearly all of it one binary value of zeros in a sound
// first section, whose second section has no name. Read section by section,
// the first one was read and built whole before the second was found
// damaged: the program read all of it and held it three times over (2.9 GB)
// for a minute. Now the whole file is checked first, stepping over the
// value's bytes: it is refused having read next to nothing, holding nothing,
// opened by name or from the recent list alike.
TEST (HostileProjectFiles, ALargeValueBeforeADamagedSectionIsNeitherReadNorHeld)
{
    ProjectRig rig;
    saveShow (rig);
    const auto file = makeProjectWithLargeSection (rig.file ("Damaged.rack2"), (juce::int64) 900 * 1024 * 1024, "");
    ASSERT_GT (file.getSize(), (juce::int64) 900 * 1024 * 1024);

    for (const auto fromRecentList : { false, true })
    {
        SCOPED_TRACE (fromRecentList ? "from the recent list" : "by name");
        rig.user.asked.clear();
        resetPeakMemory();
        const auto heldBefore = memoryNow();
        const auto readBefore = bytesRead();

        if (fromRecentList)
        {
            rig.project().addToRecentProjects (file);
            rig.project().openRecentProject (0);
        }
        else
        {
            rig.project().openProject (file);
        }

        EXPECT_LT (bytesRead() - readBefore, 1024 * 1024);
        EXPECT_LT (peakMemory() - heldBefore, 32 * 1024 * 1024);
        EXPECT_EQ (rig.user.asked, juce::StringArray ("warning: Can't load project"));
        EXPECT_EQ (rig.numPlugins(), 2);
        EXPECT_EQ (rig.project().getProjectName(), "Show");
    }
}

// A sound project with a large section loads holding that section once: read
// into the tree directly rather than into a block first, and kept by the
// audio core as loaded rather than as a copy (three copies before). A file
// this large tells how far its reading is.
TEST (HostileProjectFiles, ALargeSoundProjectLoadsHoldingItsSectionOnce)
{
    ProjectRig rig;
    const juce::int64 zeroBytes = 200 * 1024 * 1024;
    const auto file = makeProjectWithLargeSection (rig.file ("Recorded.rack2"), zeroBytes, "projectSettings");

    juce::Array<double> shown;
    const auto previous = ProjectDialogs::showProgressDone;
    ProjectDialogs::showProgressDone = [&] (const juce::String& step, double done)
    {
        EXPECT_EQ (step, "Reading project");
        shown.add (done);
    };

    resetPeakMemory();
    const auto heldBefore = memoryNow();
    rig.project().openProject (file);
    const auto peak = peakMemory() - heldBefore;
    ProjectDialogs::showProgressDone = previous;

    EXPECT_TRUE (rig.user.asked.isEmpty()) << rig.user.asked.joinIntoString (", ");
    ASSERT_EQ (rig.project().getProjectFile(), file);
    EXPECT_GT (peak, zeroBytes * 9 / 10) << "the value is held";
    EXPECT_LT (peak, zeroBytes + 48 * 1024 * 1024);

    ASSERT_GE (shown.size(), 10);
    EXPECT_EQ (shown.getLast(), 1.0);

    for (int i = 1; i < shown.size(); ++i)
        EXPECT_GT (shown[i], shown[i - 1]);
}

// A project whose wire view section holds millions of empty trees of a few
// bytes each. Read a few bytes at a time, with the window of the file moved
// for every name, a file of 40 MB took forty seconds to refuse when damaged
// at its end and two minutes and 2 GB to load when sound, holding the
// program all the while. Now the file is read through a buffer, and a file
// of more small items than the program would hold in a few times its size
// is refused by the walk that checks it, before anything is built: each is
// refused in well under a second, holding nothing.
TEST (HostileProjectFiles, AFileOfManySmallTreesIsCheckedQuicklyAndRefusedBeforeItIsBuilt)
{
    ProjectRig rig;
    saveShow (rig);

    juce::String toldToUser;
    ProjectDialogs::warn = [&] (const juce::String& title, const juce::String& message)
    {
        rig.user.asked.add ("warning: " + title);
        toldToUser = message;
    };

    const struct
    {
        const char* what;
        int numTrees;
        const char* treeType;
        const char* nextSection;
        const char* reason;
        const char* told; // what the user reads: the file's size, or damage
    } cases[] = {
        // 40 MB, one tree per 4 bytes: too many to hold, damaged or not.
        // The sound one was told as damaged.
        { "ten million trees, damaged after them", 10 * 1000 * 1000, "x", "", "too large to hold: it would take more than", "too large for the program to hold" },
        { "ten million trees, sound", 10 * 1000 * 1000, "x", "uiComp", "too large to hold: it would take more than", "too large for the program to hold" },
        // 40 MB, one tree per 8 bytes: few enough to hold, refused by the
        // damage at its end once all of it is checked.
        { "five million trees of longer names, damaged after them", 5 * 1000 * 1000, "Nodes", "", "damaged: a name is empty", "Not a valid project file" },
    };

    // Such a file of a few trees is a sound project.
    juce::String error;
    ASSERT_TRUE (ProjectStream::read (makeProjectWithManyTrees (rig.file ("Few.rack2"), 1000, "x", "uiComp"), error).isValid()) << error;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = makeProjectWithManyTrees (rig.file ("Wires.rack2"), c.numTrees, c.treeType, c.nextSection);
        rig.user.asked.clear();

        const auto cost = measure ([&] { rig.project().openProject (file); });

        EXPECT_LT (cost.seconds, 10.0);
        EXPECT_LT (cost.bytesRead, file.getSize() + 4 * 1024 * 1024);
        EXPECT_LT (cost.peakMemory, 64 * 1024 * 1024);
        EXPECT_EQ (rig.user.asked, juce::StringArray ("warning: Can't load project"));
        EXPECT_TRUE (toldToUser.contains (c.told)) << toldToUser;
        EXPECT_EQ (rig.numPlugins(), 2);

        EXPECT_FALSE (ProjectStream::read (file, error).isValid());
        EXPECT_TRUE (error.contains (c.reason)) << error;
        EXPECT_EQ (error.contains ("damaged"), juce::String (c.told).contains ("valid")) << error;
        file.deleteFile();
    }
}

// A large value in a section the program keeps as loaded for its next save
// (those a part of the user interface reads, which may not be there) was
// copied out of the loaded tree: held twice, 408 MB for a value of 200 MiB.
// The section is moved now, held once, and still saved again as loaded.
TEST (HostileProjectFiles, ALargeValueInAKeptSectionIsHeldOnceAndSavedAgain)
{
    const juce::int64 zeroBytes = 128 * 1024 * 1024;

    for (const auto* section : { "WireView", "Workspaces", "WindowManager", "uiComp" })
    {
        SCOPED_TRACE (section);
        ProjectRig rig;
        const auto file = makeProjectWithLargeSection (rig.file ("Large.rack2"), zeroBytes, "projectSettings", section);

        const auto cost = measure ([&] { rig.project().openProject (file); });

        EXPECT_TRUE (rig.user.asked.isEmpty()) << rig.user.asked.joinIntoString (", ");
        ASSERT_EQ (rig.project().getProjectFile(), file);
        EXPECT_LT (cost.seconds, 20.0);
        EXPECT_LT (cost.bytesRead, file.getSize() + 4 * 1024 * 1024);
        EXPECT_GT (cost.peakMemory, zeroBytes * 9 / 10) << "the value is held";
        EXPECT_LT (cost.peakMemory, zeroBytes + 48 * 1024 * 1024);

        const auto again = rig.file ("Again.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (again, false, false));
        EXPECT_TRUE (readProject (again).getChildWithName (section).hasProperty ("recording"));
        EXPECT_GT (again.getSize(), zeroBytes);
    }
}
