#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "project/ProjectLoadLogger.h"
#include "support/TemporarySettings.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

// A load that died during a step leaves "ProjectLoad.xml" naming it; the next
// load offers to skip exactly that step.
TEST (ProjectLoadLogger, TheStepThatCrashedIsOfferedOnceAndSkippedForEveryPluginOfItsType)
{
    const auto gainStep = "plugin " + testplugins::describe (testplugins::Kind::gain).descriptiveName;

    const struct
    {
        juce::String crashedStep;
        bool silent;
        bool answer;
        int expectQuestions;
        int expectPlugins;
    } cases[] = {
        { gainStep, false, true, 1, 0 },  // "Yes" once skips both plug-ins of that type
        { gainStep, false, false, 2, 2 }, // "No" loads it, and the next one of the type asks again
        { gainStep, true, false, 0, 0 },  // silent loads skip without asking
        { "Cuelists", false, true, 0, 2 }, // a step that is only recorded is never offered
        { {}, false, true, 0, 2 },         // no trace of a crash
    };

    for (const auto& c : cases)
    {
        TemporarySettings settings;
        settings.get().setValue ("silentProjectLoad", c.silent);
        DataModule::Ptr data { new DataModule (false) };
        data->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));

        for (int i = 0; i < 2; ++i)
        {
            std::shared_ptr<PluginContainer> plugin;
            data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);
        }

        juce::TemporaryFile holder (".rack2");
        ASSERT_TRUE (data->getProject()->doSaveProject (holder.getFile(), true, false));
        ASSERT_TRUE (data->getProject()->closeProject());

        const auto stepFile = getSettingsFolderFile (ProjectLoadLogger::fileName);
        stepFile.deleteFile();

        if (c.crashedStep.isNotEmpty())
        {
            juce::XmlElement trace ("root");
            trace.setAttribute ("lastAction", c.crashedStep);
            ASSERT_TRUE (trace.writeTo (stepFile));
        }

        juce::StringArray asked;
        const auto previous = ProjectDialogs::askYesNo;
        ProjectDialogs::askYesNo = [&] (const juce::String& title, const juce::String&)
        {
            asked.add (title);
            return c.answer;
        };

        data->getProject()->openProject (holder.getFile());
        ProjectDialogs::askYesNo = previous;

        EXPECT_EQ (asked.size(), c.expectQuestions) << c.crashedStep;
        EXPECT_TRUE (asked.isEmpty() || asked[0] == "Potential problem?");
        EXPECT_EQ (data->getPluginManager()->getNumPlugins(), c.expectPlugins) << c.crashedStep;
        EXPECT_FALSE (stepFile.exists()) << "a completed load leaves no trace";
    }
}

TEST (ProjectLoadLogger, RecordsOnlyWhileALoadRuns)
{
    TemporarySettings settings;
    const auto stepFile = getSettingsFolderFile (ProjectLoadLogger::fileName);
    stepFile.deleteFile();
    ProjectLoadLogger logger;

    logger.setLastAction ("Workspaces");
    EXPECT_FALSE (stepFile.exists());

    EXPECT_EQ (logger.begin(), juce::String());
    logger.setLastAction ("Cuelists");
    EXPECT_EQ (juce::XmlDocument::parse (stepFile)->getStringAttribute ("lastAction"), "Cuelists");

    // Each step replaces the last one whole, whatever its name holds, and
    // leaves nothing else beside the file.
    const auto oddStep = juce::String::fromUTF8 ("plugin Gain & \"Drive\" <\xc3\xa9t\xc3\xa9>");
    logger.setLastAction (oddStep);
    EXPECT_EQ (juce::XmlDocument::parse (stepFile)->getStringAttribute ("lastAction"), oddStep);
    EXPECT_EQ (stepFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, stepFile.getFileName() + "*").size(), 1);

    // The program dies here; the next load finds the step.
    ProjectLoadLogger nextRun;
    EXPECT_EQ (nextRun.begin(), oddStep);
    nextRun.finish();
    EXPECT_FALSE (stepFile.exists());
}
