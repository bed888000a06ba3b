#include "AppWindowRig.h"
#include "processors/plugins/PluginContainer.h"
#include "support/TestPlugins.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/panels/IOConfigurationWindow.h"
#include "ui/panels/edPluginAudioRouting.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// The "Audio" panel in the running main window: first in the left column,
// expanded, following the sidechain plug-in the user adds; a real click on a
// patch row opens its menu, and a real click on the bus button opens the bus
// configuration in a call-out that keeps the plug-in silent until it closes.
TEST (AudioPanelInTheApplication, PatchesTheSidechainPluginAndOpensItsBuses)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& panels = *rig.ui().getPanelManager();
    auto* manager = rig.ui().getPluginWindowManager();

    auto* audio = panels.audioPanel;
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (panels.getPanelById (100), audio);
    EXPECT_EQ (audio->getTitle(), juce::String ("Audio"));
    EXPECT_EQ (audio->getDockArea(), &panels.getLeftArea());
    EXPECT_EQ (panels.getLeftArea().getPanel (0), audio);
    EXPECT_FALSE (audio->isRolledUp());
    auto* panel = dynamic_cast<edPluginAudioRouting*> (audio->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->isEnabled());

    // The user adds the sidechain plug-in; its window opens and selects it.
    std::shared_ptr<PluginContainer> side;
    rig.data().addNewPlugin (side, testplugins::describe (testplugins::Kind::sidechain), true, nullptr);
    ASSERT_NE (side, nullptr);
    side->setName ("Side", true);
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager->isPluginWindowOpen (side.get()); }));
    manager->setSelectedProcessor (side.get());
    ASSERT_TRUE (ui::pumpUntil ([&] { return panel->getProcessor() == side.get(); }));
    manager->getPluginWindow (side.get())->setWindowPosition (rig.window->getScreenBounds().getCentre());
    ui::pumpMessages (300);
    EXPECT_TRUE (panel->isEnabled());
    EXPECT_TRUE (panel->getBusConfigButton().isShowing());
    auto& inputs = panel->getPatch().getInputList();
    ASSERT_EQ (inputs.getNumRows(), 4);
    EXPECT_EQ (inputs.getBusNameLabel (0)->getText(), juce::String ("Sidechain"));

    // A real click on the third row (the side-chain's first channel): the
    // harness picks hardware input 2 in the menu.
    auto& router = *rig.data().getAudioCore()->getRouter();
    const auto node = (std::uint32_t) side->getProcessorId();
    const auto item = AudioEngine::Router::makeMenuItemId (router.getNodeIndex (AudioEngine::hardwareInputNodeId) + 1, 1);
    ui::whenModal ([item] (juce::Component& menu) { menu.exitModalState (item); });
    const auto row = ui::screenCentreOf (*inputs.getRow (2));
    ui::clickAt (row.x, row.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return router.isConnected (AudioEngine::hardwareInputNodeId, 1, node, 2); }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return inputs.getRow (2)->getText() == "03 - " + router.getHardwareInputChannelName (1); }))
        << inputs.getRow (2)->getText();

    // A real click on the bus button: the plug-in's window closes and the
    // bus configuration opens at the pointer; the plug-in is silent meanwhile.
    const auto button = ui::screenCentreOf (panel->getBusConfigButton());
    ui::clickAt (button.x, button.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return findCallOut() != nullptr; }));
    auto* box = findCallOut();
    EXPECT_FALSE (manager->isPluginWindowOpen (side.get()));
    EXPECT_TRUE (side->isSuspended());
    auto* window = ui::findChild<IOConfigurationWindow> (*box);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getNumRows (true), 2);
    EXPECT_EQ (window->getRow (true, 1)->getNameLabel().getText(), juce::String ("Sidechain"));
    ui::pumpMessages (400);
    ASSERT_EQ (findCallOut(), box) << "the call-out closed by itself";

    const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("audio-panel.png");
    ASSERT_TRUE (ui::takeScreenshot (screenshot));
    const auto screen = juce::ImageFileFormat::loadFrom (screenshot);
    ASSERT_TRUE (screen.isValid());

    // The rows and the window's texts read on their backgrounds.
    const auto rowArea = inputs.getRow (0)->getScreenBounds();
    EXPECT_GE (ui::strongestContrast (screen, rowArea, UiColours::panelBackground), 4.5);
    juce::Label* info = nullptr;

    for (auto* child : window->getChildren())
        if (child->getName() == "infoLabel")
            info = dynamic_cast<juce::Label*> (child);

    ASSERT_NE (info, nullptr);
    EXPECT_TRUE (ui::labelTextFits (*info));
    EXPECT_GE (ui::strongestContrast (screen, info->getScreenBounds(), UiColours::dialogBackground), 4.5);
    EXPECT_TRUE (ui::labelTextFits (window->getRow (true, 0)->getNameLabel()));

    // Dismissed, the call-out resumes the plug-in.
    box->dismiss();
    EXPECT_TRUE (ui::pumpUntil ([&] { return findCallOut() == nullptr && ! side->isSuspended(); }));
}

// Text the framework reads as NaN or infinity, typed into a gain read-out of
// the running window, used to take the knob to silence (NaN) or to +12 dB;
// it is no number, and like any other it gives 0 dB.
TEST (AudioPanelInTheApplication, NonFiniteTextTypedIntoAGainReadOutGivesUnity)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& panels = *rig.ui().getPanelManager();
    auto* manager = rig.ui().getPluginWindowManager();
    auto* panel = dynamic_cast<edPluginAudioRouting*> (panels.audioPanel->getContentComponent());
    ASSERT_NE (panel, nullptr);

    std::shared_ptr<PluginContainer> gain;
    rig.data().addNewPlugin (gain, testplugins::describe (testplugins::Kind::gain), true, nullptr);
    ASSERT_NE (gain, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager->isPluginWindowOpen (gain.get()); }));
    manager->closePluginWindow (gain.get());
    manager->setSelectedProcessor (gain.get());
    ASSERT_TRUE (ui::pumpUntil ([&] { return panel->getProcessor() == gain.get() && panel->isShowing(); }));

    for (const auto* typed : { "nan", "-nan", "inf", "-inf", "1e999" })
    {
        SCOPED_TRACE (typed);
        gain->setInputGain (2.0f, true);
        auto& readOut = panel->getGainReadOut (true);
        ASSERT_TRUE (ui::pumpUntil ([&] { return readOut.getText() == "6.02dB"; })) << readOut.getText();

        // The window may still be settling where the first look found the
        // read-out: a hand that missed double-clicks again where it now is.
        juce::String spots;
        bool editing = false;

        for (int attempt = 0; attempt < 3 && ! editing; ++attempt)
        {
            const auto spot = ui::screenCentreOf (readOut);
            spots << spot.toString() << "; ";
            ui::clickAt (spot.x, spot.y, 1, 2);
            editing = ui::pumpUntil ([&] { return readOut.getCurrentTextEditor() != nullptr; }, 2000);
        }

        ASSERT_TRUE (editing) << "double-clicked at " << spots;
        juce::StringArray keys { "ctrl+a" };

        for (auto c : juce::String (typed))
            keys.add (c == '-' ? juce::String ("minus") : juce::String::charToString (c));

        keys.add ("Return");
        ui::typeKeys (readOut, keys);
        ASSERT_TRUE (ui::pumpUntil ([&] { return readOut.getCurrentTextEditor() == nullptr; }));

        EXPECT_EQ (gain->getInputGain(), 1.0f);
        EXPECT_EQ (panel->getGainKnob (true).getValue(), 1.0);
        EXPECT_EQ (readOut.getText(), juce::String ("0.00dB"));
    }
}
