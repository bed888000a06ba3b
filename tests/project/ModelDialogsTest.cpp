/*
 * Runs a table of model actions, such as removing a plug-in or opening a project, and checks which
 * dialog titles they raise and what they leave behind. Each case gets a fresh ProjectRig whose
 * yes/no answer is set to no. The action runs first, then the titles collected in rig.user.asked
 * are compared in order with the expected ones, and finally a predicate looks at the counts of
 * plug-ins, chains or cue lists. The helper prepares the file for the case that opens a project.
 */
#include "ProjectRig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace projecttest;

namespace
{
// A saved project whose first free plug-in names a plug-in no system has.
juce::File saveWithPluginNotInstalled (ProjectRig& rig)
{
    rig.addFreeGain();
    rig.addFreeGain();
    const auto file = rig.file ("Missing.rack2");
    EXPECT_TRUE (rig.project().doSaveProject (file, true, false));

    juce::String error;
    auto tree = SafeValueTreeFile::read (file, error);
    // A juce::ValueTree is a handle to shared data, so the properties set through this child end
    // up in the tree written below.
    auto missing = tree.getChildWithName ("Plugins").getChild (0);
    missing.setProperty ("pluginTypeId", "VST3-Nowhere-1234abcd-5678", nullptr);
    missing.setProperty ("pluginTypeName", "Nowhere", nullptr);
    EXPECT_TRUE (SafeValueTreeFile::write (tree, file, error)) << error;
    return file;
}
} // namespace

// Every question and message of the model reaches the user through the
// project's dialog hooks: with the hooks answered by a script, none of these
// opens a window of its own (which, without a window manager, ends the test
// process) and the declined questions change nothing.
TEST (ModelDialogs, QuestionsAndMessagesOfTheModelGoThroughTheHooks)
{
    const struct
    {
        const char* what;
        std::function<void (ProjectRig&)> act;
        juce::StringArray expected;
        std::function<bool (ProjectRig&)> unchanged;
    } cases[] = {
        { "removing a plug-in, declined",
          [] (ProjectRig& rig) { rig.data->removePlugin (rig.addFreeGain().get(), true); },
          { "Remove plugin?" },
          [] (ProjectRig& rig) { return rig.numPlugins() == 1; } },
        { "removing a chain, declined",
          [] (ProjectRig& rig)
          {
              rig.addGainInChain();
              rig.data->getAudioCore()->getChainManager()->removeChain (rig.chain.get());
          },
          { "Remove the signal chain Chain?" },
          [] (ProjectRig& rig) { return rig.numChains() == 1 && rig.numPlugins() == 1; } },
        { "a plug-in that cannot be instantiated",
          [] (ProjectRig& rig)
          {
              // The description is that of the real test plug-in with its path pointed at a file
              // that was not created, so the lookup gets as far as loading and fails there.
              auto description = testplugins::describe (testplugins::Kind::gain);
              description.fileOrIdentifier = rig.file ("Gone.vst3").getFullPathName();
              std::shared_ptr<PluginContainer> plugin;
              rig.data->addPlugin (plugin, description, 0, true, nullptr);
          },
          { "notice: Error loading plugin" },
          [] (ProjectRig& rig) { return rig.numPlugins() == 0; } },
        { "a project naming a plug-in that is not installed",
          [] (ProjectRig& rig)
          {
              const auto file = saveWithPluginNotInstalled (rig);
              ASSERT_TRUE (rig.project().closeProject());
              // Drops what the helper's save and the close may have asked, so the expected list
              // holds the titles of the open alone. One of the two saved plug-ins then loads,
              // hence the count of 1.
              rig.user.asked.clear();
              rig.project().openProject (file);
          },
          { "Plugin not found", "notice: Plugin missing" },
          [] (ProjectRig& rig) { return rig.numPlugins() == 1 && rig.project().isPluginMissing(); } },
        { "deleting a cue list, declined",
          [] (ProjectRig& rig)
          {
              auto* manager = rig.data->getCueListManager();
              manager->addCueList();
              manager->deleteCueList (0);
          },
          { "Do you want to delete the selected cue list?" },
          [] (ProjectRig& rig) { return rig.data->getCueListManager()->getNumCueLists() == 1; } },
    };

    for (const auto& c : cases)
    {
        ProjectRig rig;
        rig.user.yesNoAnswer = false;
        c.act (rig);

        juce::StringArray asked;

        // Titles beginning with "notice: Can't" are left out of the comparison; others, such as
        // "notice: Plugin missing", stay in and must match in order.
        for (const auto& title : rig.user.asked)
            if (! title.startsWith ("notice: Can't"))
                asked.add (title);

        EXPECT_EQ (asked, c.expected) << c.what;
        EXPECT_TRUE (c.unchanged (rig)) << c.what;
    }
}
