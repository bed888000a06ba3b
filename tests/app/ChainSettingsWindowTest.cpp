/*
 * One test drives the dialog through three stages that share a single running rig, its chain
 * manager and its router. Each stage builds a UserScript of named steps, each a condition and an
 * action, then triggers the dialog or menu and pumps messages until the script is done. The stages
 * must keep their order: the cancelled one leaves no chain, the next adds "Bass" with a
 * two-channel side chain, and the last edits that same chain and expects the side chain to be
 * still there. Results are read from the chain and router objects, not from the dialog.
 */
#include "AppWindowRig.h"
#include "UserScript.h"
#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "ui/routing/chains/ChainSettingsComp.h"

#include <gtest/gtest.h>

// The "Chain Settings" window as a user meets it in the running main window:
// opened by the add-chain key and by the chain menu, filled in with real key
// strokes and clicks on the real menus.
namespace
{
// Looks at direct children only, so a nested control has to be searched for from its own parent.
// Returns null when there are too few matches.
template <typename T>
T* nthChildNamed (juce::Component& root, const juce::String& name, int which = 0)
{
    // The countdown stands last in the condition, so only a child of the right type and name uses
    // it up. With which = 1, the first match compares 1 with 0 and leaves 0, and the second match
    // is returned.
    for (auto* c : root.getChildren())
        if (auto* found = dynamic_cast<T*> (c); found != nullptr && c->getName() == name && which-- == 0)
            return found;

    return nullptr;
}

// The keys go to whatever has the keyboard focus, as no window is named, so the scripts call this
// only after a step has seen the name editor focused.
void keys (const juce::StringArray& names)
{
    juce::StringArray command { "xdotool", "key", "--delay", "30" };
    command.addArray (names);
    ui::runTool (command);
}

// Both sliders carry the same name and differ only by child order: 0 is the side chain, 1 the aux
// bus. The string has to match the component's name exactly.
juce::Slider& slider (ChainSettingsComp& d, int which) { return *nthChildNamed<juce::Slider> (d, "sideChainSilder", which); }
} // namespace

TEST (MainComponent, ChainSettingsWindowAddsAndEditsChains)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& chains = *rig.data().getAudioCore()->getChainManager();
    auto& router = *rig.data().getAudioCore()->getRouter();
    // The names of channel 0 are read next and channels 0 and 1 are checked for connections later,
    // so the hardware node must have its inputs first.
    ASSERT_TRUE (ui::pumpUntil ([&] { return router.getHardwareInputProcessor()->getTotalNumOutputChannels() >= 2; }));
    const auto inputName = router.getHardwareInputChannelName (0);
    const auto outputName = router.getHardwareOutputChannelName (0);

    // Escape first: the window closes and no chain comes.
    {
        // Becomes null by itself when the window is deleted. It is declared before the script
        // because the steps hold it by reference.
        juce::Component::SafePointer<ChainSettingsComp> dialog;
        UserScript user ({
            { "the window opens", [&] { return (dialog = findChainSettingsWindow()) != nullptr; },
              [&] { ui::clickCentreOf (*nthChildNamed<juce::TextEditor> (*dialog, "nameEditor")); } },
            { "the name has the focus", [&] { return nthChildNamed<juce::TextEditor> (*dialog, "nameEditor")->hasKeyboardFocus (false); },
              [&] { keys ({ "ctrl+a", "E", "Escape" }); } },
        });

        ui::typeKeys (rig.ui(), { "ctrl+c" });
        // The script's last action only sends Escape, so the window's closing is waited for as
        // well.
        ASSERT_TRUE (ui::pumpUntil ([&] { return user.isDone() && findChainSettingsWindow() == nullptr; }, 40000));
        // Gives a chain added late the time to appear; without it the count of zero could be read
        // too early.
        ui::pumpMessages (100);
        EXPECT_EQ (chains.getNumChains(), 0);
    }

    // Add: a name, "Stereo" from the combo, a 2-channel side chain, the first
    // input and output from the channel menus, OK.
    {
        juce::Component::SafePointer<ChainSettingsComp> dialog;
        juce::Label* inputLabel = nullptr;
        juce::Label* outputLabel = nullptr;
        // A lambda, not a reference, because the dialog is still null here and exists only once
        // the first step has passed.
        auto combo = [&]() -> juce::ComboBox& { return *nthChildNamed<juce::ComboBox> (*dialog, "comboMainInput"); };
        auto clickItem = [] (const juce::String& text) { clickMenuItem (text); };
        const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("chain-settings.png");

        UserScript user ({
            { "the window opens", [&] { return (dialog = findChainSettingsWindow()) != nullptr; },
              [&]
              {
                  // The labels are children of the selector, not of the dialog, so the search
                  // starts there. The plain pointers are used only while this dialog is open.
                  inputLabel = nthChildNamed<juce::Label> (dialog->getMultipleChainsSelector(), "labelInput");
                  outputLabel = nthChildNamed<juce::Label> (dialog->getMultipleChainsSelector(), "labelOutput");
                  ui::clickCentreOf (*nthChildNamed<juce::TextEditor> (*dialog, "nameEditor"));
              } },
            { "the name has the focus", [&] { return nthChildNamed<juce::TextEditor> (*dialog, "nameEditor")->hasKeyboardFocus (false); },
              [&] { keys ({ "ctrl+a", "B", "a", "s", "s" }); } },
            { "the name is typed", [&] { return nthChildNamed<juce::TextEditor> (*dialog, "nameEditor")->getText() == "Bass"; },
              [&] { ui::clickCentreOf (combo()); } },
            { "the layout menu opens", [&] { return ui::findMenuItem ("Stereo") != nullptr; }, [&] { clickItem ("Stereo"); } },
            { "Stereo is chosen", [&] { return combo().getText() == "Stereo"; },
              [&] { ui::clickCentreOf (*ui::findButton (slider (*dialog, 0), "+")); } },
            { "the side chain goes to 1", [&] { return slider (*dialog, 0).getValue() == 1.0; },
              [&] { ui::clickCentreOf (*ui::findButton (slider (*dialog, 0), "+")); } },
            { "the side chain goes to 2", [&] { return slider (*dialog, 0).getValue() == 2.0; }, [&] { ui::clickCentreOf (*inputLabel); } },
            { "the input menu opens", [&] { return ui::findMenuItem (inputName) != nullptr; }, [&] { clickItem (inputName); } },
            { "the input is chosen", [&] { return inputLabel->getText() == inputName; }, [&] { ui::clickCentreOf (*outputLabel); } },
            { "the output menu opens", [&] { return ui::findMenuItem (outputName) != nullptr; }, [&] { clickItem (outputName); } },
            { "the output is chosen", [&] { return outputLabel->getText() == outputName; },
              [&]
              {
                  // The closed menu fades out first; the screen has no
                  // compositor to restore what lay under it.
                  ui::pumpUntil ([&] { return ui::findMenuItem (outputName) == nullptr; });
                  ui::pumpMessages (300);
                  // Redraws what the menu covered, and the pumping after it lets the paint reach
                  // the screen before the shot.
                  dialog->getTopLevelComponent()->repaint();
                  ui::pumpMessages (300);
                  // Taken before OK, which closes the dialog. A failure here is only recorded, so
                  // the script still goes on to click OK.
                  EXPECT_TRUE (ui::takeScreenshot (png));
                  ui::clickCentreOf (*ui::findButton (*dialog, "OK"));
              } },
        });

        ui::typeKeys (rig.ui(), { "ctrl+c" });
        ASSERT_TRUE (ui::pumpUntil ([&] { return user.isDone() && chains.getNumChains() == 1; }, 40000));
        // Stops here if a step failed, since the checks below rely on every choice having been
        // made.
        ASSERT_FALSE (user.hasFailed());

        auto& chain = *chains.getChain (0);
        EXPECT_EQ (chain.getName(), "Bass");
        EXPECT_EQ (chain.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
        EXPECT_EQ (chain.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
        // Bus 0 is the main input and bus 1 the side chain, whose two clicks on "+" give two
        // discrete channels.
        ASSERT_EQ (chain.getBusCount (true), 2);
        EXPECT_EQ (chain.getChannelLayoutOfBus (true, 1), juce::AudioChannelSet::discreteChannels (2));

        // The router knows the chain by its processor id, used here as the node id.
        const auto id = (std::uint32_t) chain.getProcessorId();

        // Only the first channel was picked in each menu; a stereo chain takes the following one
        // too, so 0 goes to 0 and 1 to 1 on both sides.
        for (int c : { 0, 1 })
        {
            EXPECT_TRUE (router.isConnected (AudioEngine::hardwareInputNodeId, c, id, c)) << c;
            EXPECT_TRUE (router.isConnected (id, c, AudioEngine::hardwareOutputNodeId, c)) << c;
        }

        // The picture of the dialog in add mode, filled in.
        const auto shot = juce::ImageFileFormat::loadFrom (png);
        // Checks that the file decodes as an image; its content is not compared.
        ASSERT_TRUE (shot.isValid());
    }

    // Edit through the chain menu's "Settings": a new name and an aux bus.
    {
        auto chain = chains.getChainPointer (0);
        juce::Component::SafePointer<ChainSettingsComp> dialog;

        UserScript user ({
            { "the chain menu opens", [&] { return ui::findMenuItem ("Settings") != nullptr; }, [&] { clickMenuItem ("Settings"); } },
            { "the window opens", [&] { return (dialog = findChainSettingsWindow()) != nullptr; },
              [&]
              {
                  // Editing offers no choice of hardware channels, so the selector used in the add
                  // stage must be hidden.
                  EXPECT_FALSE (dialog->getMultipleChainsSelector().isVisible());
                  ui::clickCentreOf (*nthChildNamed<juce::TextEditor> (*dialog, "nameEditor"));
              } },
            { "the name has the focus", [&] { return nthChildNamed<juce::TextEditor> (*dialog, "nameEditor")->hasKeyboardFocus (false); },
              [&] { keys ({ "ctrl+a", "L", "e", "a", "d" }); } },
            { "the name is typed", [&] { return nthChildNamed<juce::TextEditor> (*dialog, "nameEditor")->getText() == "Lead"; },
              [&] { ui::clickCentreOf (*ui::findButton (slider (*dialog, 1), "+")); } },
            { "the aux bus goes to 1", [&] { return slider (*dialog, 1).getValue() == 1.0; },
              [&] { ui::clickCentreOf (*ui::findButton (*dialog, "OK")); } },
        });

        chains.showChainMenu (chain.get(), nullptr);
        // The number of chains stays at 1 during an edit, so the closed window marks the end
        // instead.
        ASSERT_TRUE (ui::pumpUntil ([&] { return user.isDone() && findChainSettingsWindow() == nullptr; }, 40000));
        ASSERT_FALSE (user.hasFailed());

        // Read through the pointer taken before the edit, which shows that the chain was changed
        // in place and not replaced.
        EXPECT_EQ (chain->getName(), "Lead");
        ASSERT_EQ (chain->getBusCount (false), 2);
        EXPECT_EQ (chain->getChannelLayoutOfBus (false, 1), juce::AudioChannelSet::discreteChannels (1));
        // The side chain from the add stage must survive an edit that touched only the name and
        // the aux bus.
        EXPECT_EQ (chain->getChannelLayoutOfBus (true, 1), juce::AudioChannelSet::discreteChannels (2));
        EXPECT_EQ (chains.getNumChains(), 1);
    }
}
