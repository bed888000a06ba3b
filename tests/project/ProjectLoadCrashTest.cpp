#include "ProjectRig.h"
#include "project/files/ProjectStream.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace projecttest;

namespace
{
// Adds an entry for the plug-in to the project file, behind the ones it has.
void appendPluginEntry (const juce::File& file, const juce::PluginDescription& description)
{
    juce::String error;
    auto root = ProjectStream::read (file, error);
    ASSERT_TRUE (root.isValid()) << error;

    auto plugins = root.getChildWithName ("Plugins");
    auto entry = plugins.getChild (0).createCopy();
    entry.setProperty ("pluginTypeId", description.createIdentifierString(), nullptr);
    entry.setProperty ("pluginTypeName", description.name, nullptr);
    entry.setProperty ("pluginName", "Crasher", nullptr);
    entry.setProperty ("pluginUid", (juce::int64) entry["pluginUid"] + 1000, nullptr);
    plugins.appendChild (entry, nullptr);

    ASSERT_TRUE (SafeValueTreeFile::write (root, file, error)) << error;
}
} // namespace

// A plug-in that takes the program down while a project loads leaves its
// step behind; the next load offers to skip it and the rest of the project
// comes back.
TEST (ProjectLoadCrash, TheCrashingPluginsStepIsSkippedAtTheNextLoad)
{
    // The dying load runs in a fresh process that runs this test again from
    // the start; it takes this process's home, so that the trace it leaves
    // in the settings folder is found here.
    if (const auto* parentHome = std::getenv ("KESTRUM_DEATH_TEST_HOME"))
    {
        setenv ("HOME", parentHome, 1);
        setenv ("XDG_CONFIG_HOME", parentHome, 1);
    }
    else
    {
        setenv ("KESTRUM_DEATH_TEST_HOME", std::getenv ("HOME"), 1);
    }

    ProjectRig rig;
    const auto crasher = testplugins::describeWithoutScanning (testplugins::Kind::crasher);
    rig.data->getPluginManager()->getKnownPlugins().addType (crasher);
    rig.addFreeGain();

    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    appendPluginEntry (show, crasher);

    const auto stepFile = getSettingsFolderFile (ProjectLoadLogger::fileName);
    stepFile.deleteFile();

    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (rig.project().closeProject (show), "");

    const auto trace = juce::XmlDocument::parse (stepFile);
    ASSERT_NE (trace, nullptr);
    EXPECT_EQ (trace->getStringAttribute ("lastAction"), "plugin Kestrum Test Crasher");
    EXPECT_TRUE (createSettingsStore()->getBoolValue ("PROJECTLOADING")) << "the next start-up learns that a load died";

    rig.user.yesNoAnswer = true;
    rig.user.asked.clear();
    ASSERT_TRUE (rig.project().closeProject (show));

    EXPECT_EQ (rig.user.asked, juce::StringArray ("Potential problem?"));
    EXPECT_EQ (rig.numPlugins(), 1);
    EXPECT_EQ (rig.project().getProjectFile(), show);
    EXPECT_FALSE (stepFile.exists());
    EXPECT_FALSE (rig.settings.get().getBoolValue ("PROJECTLOADING"));
}
