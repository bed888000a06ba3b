/*
 * Saves projects through KsProject and reads the files back from disk, checking the header, the
 * order of sections and what a failed read or save leaves behind. Each test that saves builds its
 * own rig and writes to a temporary place, but the recent projects list outlives a rig, so checks
 * on it compare with an entry noted or added beforehand. The full-disk test mounts a small tmpfs
 * and is skipped where that is not allowed.
 */
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "project/files/FileFailure.h"
#include "project/KsProject.h"
#include "project/files/ProjectStream.h"
#include "project/files/ProjectVersion.h"
#include "storage/SafeValueTreeFile.h"
#include "support/TestPlugins.h"
#include "ProjectRig.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

namespace
{
juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;

    for (const auto& child : tree)
        types.add (child.getType().toString());

    return types;
}

// A free gain plug-in and a chain with another one.
struct StreamProjectRig
{
    StreamProjectRig()
    {
        // addPlugin hands the new plug-in back through its first argument. The chain has to exist
        // before the second call, which takes it as its last argument.
        data->addPlugin (freePlugin, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);
        chain = data->getAudioCore()->getChainManager()->createChain ("Chain");
        data->addPlugin (chainPlugin, testplugins::describe (testplugins::Kind::gain), 0, false, chain.get());
        chain->insertPlugin (chainPlugin, -1);
    }

    KsProject& project() { return *data->getProject(); }

    // Declared first, so destroyed last: the rig lets go of its chain and plug-ins before it lets
    // go of the data module.
    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<PluginContainer> freePlugin, chainPlugin;
    std::shared_ptr<ProcessorChain> chain;
};

using projecttest::AlertRecorder;
} // namespace

TEST (ProjectStream, VersionCodesAndTheCompatibilityGainDefault)
{
    // The gain default does not follow the order of versions: 2020.3.0 gives code 41 and false,
    // while the later 2020.4.2 gives 40 and true. In these rows codes 38 to 40 go with true, and
    // 37, 41 and 50 with false.
    const struct
    {
        const char* appVersion;
        int code;
        bool fixGainBug;
    } cases[] = {
        { "2019.4.1", 38, true },  { "2020.1.0", 39, true },  { "2020.2.1", 40, true },  { "2020.3.0", 41, false },
        { "2020.4.2", 40, true },  { "2022.2.2", 50, false }, { "2021.1", 37, false },   { "", 37, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (getProjectVersionCode (c.appVersion), c.code) << c.appVersion;
        EXPECT_EQ (getDefaultFixGainBug (c.appVersion), c.fixGainBug) << c.appVersion;
    }
}

TEST (ProjectStream, ASavedProjectHasItsHeaderAndSectionsInOrderWithChainPluginsOnlyInChains)
{
    StreamProjectRig rig;
    // Without this plug-in, the single entry expected under Plugins would say nothing about chain
    // plug-ins being left out.
    ASSERT_NE (rig.chainPlugin, nullptr);

    juce::TemporaryFile holder (".rack2");
    const auto file = holder.getFile();
    rig.project().setFixGainBug (true);
    rig.project().setDescription ("Monday show");
    // With true, false the file is written as a project: isTemplate is false, the project takes
    // the file's name and the file heads the recent list. The next test passes false, true to
    // write a template.
    ASSERT_TRUE (rig.project().doSaveProject (file, true, false));

    juce::String error;
    const auto tree = SafeValueTreeFile::read (file, error);
    ASSERT_TRUE (tree.hasType ("KestrumProjectFile")) << error;

    EXPECT_EQ (tree.getPropertyName (0).toString(), "ProjectFileVersion");
    // The stored type is checked apart from the value, because a juce::var holding the text "1"
    // would also convert to the number 1.
    EXPECT_TRUE (tree["ProjectFileVersion"].isInt());
    EXPECT_EQ ((int) tree["ProjectFileVersion"], 1);
    EXPECT_EQ (tree["appVersion"].toString(), "2022.2.2");
    EXPECT_EQ (tree["description"].toString(), "Monday show");
    EXPECT_TRUE (tree["isTemplate"].isBool());
    EXPECT_FALSE ((bool) tree["isTemplate"]);
    // The default for 2022.2.2 is false, so true here can only be the value set before the save.
    EXPECT_TRUE ((bool) tree["fixGainBug"]);

    // Comparing the arrays covers number, order and spelling, so an extra, absent or swapped
    // section fails. 13 is how many entries are taken from sectionTypes.
    EXPECT_EQ (childTypes (tree), juce::StringArray (ProjectStream::sectionTypes, 13));

    const auto plugins = tree.getChildWithName ("Plugins");
    // The rig holds two gain plug-ins; listing the chain's one here as well would give 2.
    ASSERT_EQ (plugins.getNumChildren(), 1);
    EXPECT_EQ ((int) plugins.getChild (0)["pluginUid"], rig.freePlugin->getProcessorId());
    EXPECT_EQ (tree.getChildWithName ("Chains").getNumChildren(), 1);

    // Without a user interface its section is still there, empty.
    EXPECT_EQ (tree.getChildWithName ("uiComp").getNumChildren(), 0);

    EXPECT_EQ (rig.project().getProjectName(), file.getFileNameWithoutExtension());
    EXPECT_EQ (rig.project().getRecentProjectFile (0), file);
}

TEST (ProjectStream, ReadingTheHeaderRefusesDamagedAndForeignFiles)
{
    StreamProjectRig rig;
    juce::TemporaryFile holder (".rack2");
    const auto file = holder.getFile();
    rig.project().setDescription ("Template text");
    // The recent list lives in the user's settings, so earlier tests in this
    // process may have left entries: only the template must not join it.
    const auto recentBefore = rig.project().getRecentProjectFile (0);
    ASSERT_TRUE (rig.project().doSaveProject (file, false, true));

    // The child is a marker. Reading copies the file's properties into the caller's tree, and a
    // count still at 1 shows that the child stayed and that no section of the file was added.
    juce::ValueTree header ("Header");
    header.appendChild (juce::ValueTree ("Kept"), nullptr);
    KsProject::readProjectTree (file, header);
    EXPECT_EQ (header["description"].toString(), "Template text");
    EXPECT_TRUE ((bool) header["isTemplate"]);
    EXPECT_EQ (header.getNumChildren(), 1);

    // A template never joins the recent projects, and the project stays untitled.
    EXPECT_EQ (rig.project().getProjectName(), "No Project");
    EXPECT_EQ (rig.project().getRecentProjectFile (0), recentBefore);
    EXPECT_NE (rig.project().getRecentProjectFile (0), file);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));

    juce::TemporaryFile damagedHolder (".rack2"), foreignHolder (".rack2");
    ASSERT_TRUE (damagedHolder.getFile().replaceWithData (bytes.getData(), bytes.getSize() / 2));
    juce::String writeError;
    // This file is well formed but has another root type. Its description "x" would replace
    // "before" if the header were filled ahead of that check.
    ASSERT_TRUE (SafeValueTreeFile::write (juce::ValueTree ("SomethingElse", { { "description", "x" } }),
                                           foreignHolder.getFile(), writeError));

    for (const auto& bad : { damagedHolder.getFile(), foreignHolder.getFile(), juce::File ("/nonexistent.rack2") })
    {
        juce::ValueTree untouched ("Header", { { "description", "before" } });
        KsProject::readProjectTree (bad, untouched);
        EXPECT_EQ (untouched["description"].toString(), "before") << bad.getFullPathName();

        // Made anew for each file, so a message from the previous one cannot satisfy the check
        // below.
        juce::String error;
        EXPECT_FALSE (ProjectStream::read (bad, error).isValid());
        EXPECT_FALSE (error.isEmpty());
    }
}

// A save that runs out of disk space keeps the previous file and says so.
TEST (ProjectStream, ASaveOnAFullDiskKeepsThePreviousFileAndReportsIt)
{
    juce::TemporaryFile holder;
    const auto mountPoint = holder.getFile();
    ASSERT_TRUE (mountPoint.createDirectory());

    if (mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "legitimate skip: mounting a small tmpfs needs CAP_SYS_ADMIN (root, outside a container), which this run does not have";

    // Unmounts on every way out, including a failed ASSERT. Being declared after holder and before
    // the rig, it runs once the rig is gone and before holder deletes the mount point; MNT_DETACH
    // lets it succeed even if something there is still open.
    struct Unmount
    {
        ~Unmount() { umount2 (path.toRawUTF8(), MNT_DETACH); }
        juce::String path;
    } unmount { mountPoint.getFullPathName() };

    StreamProjectRig rig;
    AlertRecorder alerts;
    const auto file = mountPoint.getChildFile ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (file, true, false));

    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    // Fill the rest of the disk.
    {
        juce::FileOutputStream filler (mountPoint.getChildFile ("filler"));
        juce::HeapBlock<char> block (4096, true);

        // The flush in each round matters: a 4096-byte write may only reach the stream's buffer
        // and succeed, while flushing sends it to the disk and puts a failure into getStatus,
        // which ends the loop.
        while (filler.write (block, 4096) && filler.getStatus().wasOk())
            filler.flush();
    }

    // The first save left nothing unsaved and put its file on top of the recent list. Marking a
    // change and adding another file make it visible if the failing save wrongly clears the mark
    // or moves its own file up.
    rig.project().setChanged();
    juce::TemporaryFile elsewhere (".rack2");
    const auto other = elsewhere.getFile();
    rig.project().addToRecentProjects (other);

    EXPECT_FALSE (rig.project().doSaveProject (file, true, false));

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (alerts.titles, juce::StringArray ("Can't save project"));
    EXPECT_TRUE (rig.project().hasUnsavedChanges());
    EXPECT_EQ (rig.project().getRecentProjectFile (0), other);
    // The two files are Show.rack2 and filler.
    EXPECT_EQ (mountPoint.getNumberOfChildFiles (juce::File::findFiles), 2); // no temporary left behind
}
