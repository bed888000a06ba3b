#include "../project/ProjectRig.h"
#include "../project/LargeProjectFile.h"
#include "../support/UiTestHarness.h"
#include "ui/toolkit/looks/KestrumLook.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The pixels of one area of a screenshot, as one value to compare.
juce::String pictureOf (const juce::File& png, juce::Rectangle<int> area)
{
    const auto image = juce::ImageFileFormat::loadFrom (png);
    juce::MemoryOutputStream pixels;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            pixels.writeInt ((int) image.getPixelAt (x, y).getARGB());

    return juce::String::toHexString (pixels.getData(), (int) pixels.getDataSize(), 0);
}
} // namespace

// A load runs on the message thread from start to end; the progress window
// still shows each step's name and a moving bar as it goes.
TEST (ProjectProgressWindow, ShowsTheStepsAndAMovingBarWhileALoadKeepsTheMessageThreadBusy)
{
    KS_REQUIRE_DISPLAY();
    KestrumLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    {
        projecttest::ProjectRig rig;
        auto& chains = *rig.data->getAudioCore()->getChainManager();
        chains.askYesNo = [] (const juce::String&, const juce::String&) { return true; };

        for (int i = 0; i < 64; ++i)
        {
            auto chain = chains.createChain ("Chain " + juce::String (i + 1));
            std::shared_ptr<PluginContainer> plugin;
            rig.data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, chain.get());
            ASSERT_NE (plugin, nullptr);
            chain->insertPlugin (plugin, -1);
        }

        const auto file = rig.file ("Sixty-four chains.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (file, true, false));
        ASSERT_TRUE (rig.project().closeProject());

        // Screenshots from inside the load, at the first showings of its first
        // step names (each screenshot takes a while: three are enough).
        const auto showProgress = ProjectDialogs::showProgress;
        juce::StringArray steps;
        juce::Array<juce::File> shots;

        ProjectDialogs::showProgress = [&] (const juce::String& step)
        {
            showProgress (step);
            const auto firstOfItsName = ! steps.contains (step);
            steps.add (step);

            if (step.isNotEmpty() && shots.size() < 3 && firstOfItsName)
            {
                const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("project-load-" + juce::String (shots.size() + 1) + ".png");

                if (ui::takeScreenshot (png))
                    shots.add (png);
            }
        };

        rig.project().openProject (file);
        ProjectDialogs::showProgress = showProgress;
        EXPECT_EQ (rig.numChains(), 64);
        ASSERT_GE (shots.size(), 3) << steps.joinIntoString (", ");

        const auto window = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.withSizeKeepingCentre (400, 100);
        const auto statusLine = juce::Rectangle<int> (16, 16, 368, 24) + window.getPosition();
        const auto bar = juce::Rectangle<int> (16, 46, 368, 12) + window.getPosition();
        std::set<juce::String> statusPictures, barPictures;

        for (const auto& png : shots)
        {
            statusPictures.insert (pictureOf (png, statusLine));
            barPictures.insert (pictureOf (png, bar));
        }

        EXPECT_GE (statusPictures.size(), 2u) << "the step names change on the screen";
        EXPECT_GE (barPictures.size(), 2u) << "the bar moves";
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Reading a large file keeps the message thread busy too: the progress window
// is on the screen while it reads, its bar filled as far as the reading is.
TEST (ProjectProgressWindow, ShowsHowFarTheReadingOfALargeFileIs)
{
    KS_REQUIRE_DISPLAY();
    KestrumLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    {
        projecttest::ProjectRig rig;
        const auto file = projecttest::makeProjectWithLargeSection (rig.file ("Recorded.rack2"), 96 * 1024 * 1024, "projectSettings");

        // Screenshots from inside the reading, a quarter and three quarters through.
        const auto showProgressDone = ProjectDialogs::showProgressDone;
        juce::Array<juce::File> shots;

        ProjectDialogs::showProgressDone = [&] (const juce::String& step, double done)
        {
            showProgressDone (step, done);

            if (done >= (shots.isEmpty() ? 0.25 : 0.75) && shots.size() < 2)
            {
                const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("project-read-" + juce::String (shots.size() + 1) + ".png");

                if (ui::takeScreenshot (png))
                    shots.add (png);
            }
        };

        rig.project().openProject (file);
        ProjectDialogs::showProgressDone = showProgressDone;
        EXPECT_EQ (rig.project().getProjectFile(), file);
        ASSERT_EQ (shots.size(), 2);

        const auto window = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.withSizeKeepingCentre (400, 100);
        const auto bar = juce::Rectangle<int> (16, 46, 368, 12) + window.getPosition();
        const auto atQuarter = juce::ImageFileFormat::loadFrom (shots[0]);
        const auto atThreeQuarters = juce::ImageFileFormat::loadFrom (shots[1]);
        const auto pixel = [&] (const juce::Image& image, double along)
        { return image.getPixelAt (bar.getX() + juce::roundToInt (along * bar.getWidth()), bar.getCentreY()); };

        // The window's own grey beside the bar: it is on the screen.
        EXPECT_TRUE (ui::coloursMatch (atQuarter.getPixelAt (window.getX() + 8, bar.getCentreY()), juce::Colour (0xff3f3f3f)));
        EXPECT_TRUE (ui::coloursMatch (pixel (atQuarter, 0.1), pixel (atThreeQuarters, 0.1))) << "filled in both";
        EXPECT_FALSE (ui::coloursMatch (pixel (atQuarter, 0.65), pixel (atThreeQuarters, 0.65))) << "filled only later";
        EXPECT_FALSE (ui::coloursMatch (pixel (atQuarter, 0.1), pixel (atQuarter, 0.65))) << "filled up to a quarter";
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
