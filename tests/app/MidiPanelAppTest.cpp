#include "AppWindowRig.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "engine/mididevices/MidiOutputDeviceList.h"
#include "processors/midi/MidiProperties.h"
#include "processors/plugins/PluginContainer.h"
#include "support/TestMidiPorts.h"
#include "support/TestPlugins.h"
#include "ui/dock/DockAreaComponent.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/panels/MidiFilterEditor.h"
#include "ui/panels/edPluginMidiRouting.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

namespace
{
template <typename T>
T* named (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && child->getName() == name)
            return found;

        if (auto* found = named<T> (*child, name))
            return found;
    }

    return nullptr;
}

} // namespace

// The MIDI panel in the running main window: docked second in the left
// column, rolled up; opened, it follows the plug-in just added, its tabs are
// switched on with the real pointer, and "Edit" opens the filter editor.
TEST (MidiPanelInTheApplication, DockedRolledUpAndEditsTheSelectedPlugin)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& panels = *rig.ui().getPanelManager();

    auto* midiPanel = panels.midiPanel;
    ASSERT_NE (midiPanel, nullptr);
    EXPECT_EQ (panels.getPanelById (110), midiPanel);
    EXPECT_EQ (midiPanel->getTitle(), juce::String ("MIDI"));
    EXPECT_EQ (midiPanel->getDockArea(), &panels.getLeftArea());
    EXPECT_TRUE (midiPanel->isRolledUp());

    // Under the audio panel where that is part of the program, else first;
    // always above the plug-in snapshots.
    auto& left = panels.getLeftArea();
    const int expectedIndex = panels.audioPanel != nullptr ? 1 : 0;
    ASSERT_GT (left.getNumPanels(), expectedIndex + 1);
    EXPECT_EQ (left.getPanel (expectedIndex), midiPanel);
    EXPECT_EQ (left.getPanel (expectedIndex + 1), panels.pluginSnapshotsPanel);

    auto* content = dynamic_cast<edPluginMidiRouting*> (midiPanel->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_FALSE (content->isEnabled());

    // MIDI ports of the suite's own stand for the hardware.
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addInput ("Keys");
    ports->addOutput ("Synth");
    rig.data().getAudioCore()->useMidiPorts (ports);
    rig.data().getMidiHandler()->createDevicesForAllPorts();

    std::shared_ptr<PluginContainer> lead;
    rig.data().addNewPlugin (lead, testplugins::describe (testplugins::Kind::midi), true, nullptr);
    ASSERT_NE (lead, nullptr);
    lead->setName ("Lead", true);
    ASSERT_TRUE (ui::pumpUntil ([&] { return content->getProcessor() == lead.get(); }));

    // The plug-in's window stands aside, off the left column.
    if (auto* manager = rig.ui().getPluginWindowManager(); manager->isPluginWindowOpen (lead.get()))
        manager->getPluginWindow (lead.get())->setWindowPosition (rig.window->getScreenBounds().getCentre() + juce::Point<int> (0, 150));

    const auto id = lead->getProcessorId();
    content->handleInputMenuResult (rig.data().getMidiHandler()->getInputDeviceList()->getDevice (0)->getDeviceId(), {});
    content->handleOutputMenuResult (rig.data().getMidiHandler()->getOutputDeviceList()->getDevice (0)->getDeviceId(), {});
    content->handleChannelMenuResult (1, {});
    lead->getMidiProperties().getFilter().addRule ([] { MidiFilterRule r; r.messageType = 3; r.filterMode = 1; r.rangeStart = 1; r.rangeEnd = 64; return r; }(), true);

    midiPanel->setRolledUp (false);
    ui::pumpMessages (300);
    ASSERT_TRUE (content->isShowing());
    EXPECT_TRUE (content->isEnabled());
    EXPECT_EQ (named<juce::Label> (*content, "midiInputLabel")->getText(), "Keys");
    EXPECT_EQ (named<juce::Label> (*content, "midiOutputLabel")->getText(), "Synth");
    EXPECT_EQ (named<juce::Label> (*content, "ChLabel")->getText(), "1");
    EXPECT_TRUE (rig.data().getAudioCore()->getRouter()->isConnected (10, AudioEngine::midiChannelIndex, (std::uint32_t) id,
                                                                     AudioEngine::midiChannelIndex));

    // The user switches on the three sections.
    for (auto* name : { "modifiersButton", "keyZoneButton", "filterButton" })
    {
        auto* toggle = named<juce::Button> (*content, name);
        ASSERT_NE (toggle, nullptr) << name;
        ui::clickCentreOf (*toggle);
        EXPECT_TRUE (ui::pumpUntil ([&] { return toggle->getToggleState(); })) << name;
    }

    auto& props = lead->getMidiProperties();
    EXPECT_TRUE (props.getModifiers().isEnabled() && props.getKeyZone().isEnabled() && props.getFilter().isEnabled());
    EXPECT_EQ (named<juce::Label> (*content, "filterContent")->getText(), "Filter has 1 Items");

    // "Edit" opens the filter editor as a dialog over the main window; the
    // user adds a rule, and the screenshot shows both.
    const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("midi-panel.png");
    screenshot.deleteFile();
    bool dialogSeen = false;
    ui::whenModal ([&] (juce::Component& modal) {
        dialogSeen = true;
        EXPECT_EQ (modal.getName(), "Midi Filter Editor");
        auto* editor = ui::findChild<MidiFilterEditor> (modal);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getBounds().getWidth(), 600);
        ui::findButton (*editor, "Add New")->triggerClick();
        // It opens over the tab that opened it; it stands aside so that the
        // screenshot shows the tabs as well.
        modal.setTopLeftPosition (rig.window->getScreenX() + 380, rig.window->getScreenY() + 120);
        ui::pumpMessages (200);
        modal.repaint();
        ui::pumpMessages (500);
        EXPECT_TRUE (ui::takeScreenshot (screenshot));
        ui::pressButton (modal, "Ok");
    });
    ui::clickCentreOf (*named<juce::Button> (*content, "editFilterButton"));
    EXPECT_TRUE (ui::pumpUntil ([&] { return dialogSeen && juce::Component::getCurrentlyModalComponent() == nullptr; }, 20000));
    EXPECT_EQ (props.getFilter().getNumRules(), 2);
    EXPECT_TRUE (ui::pumpUntil ([&] { return named<juce::Label> (*content, "filterContent")->getText() == "Filter has 2 Items"; }));

    const auto screen = juce::ImageFileFormat::loadFrom (screenshot);
    ASSERT_TRUE (screen.isValid());

    // The panel's texts stand out from the dark panel.
    const auto inputLabel = named<juce::Label> (*content, "midiInputLabel")->getScreenBounds();
    EXPECT_GE (ui::strongestContrast (screen, inputLabel, UiColours::dialogBackground), 4.5);

    // The plug-in leaves: the panel lets go at once.
    rig.data().removePluginContainer (lead, false);
    EXPECT_EQ (content->getProcessor(), nullptr);
    EXPECT_FALSE (content->isEnabled());
    rig.data().getMidiHandler()->removeAllInputDevices();
    rig.data().getMidiHandler()->removeAllOutputDevices();
}

// With the filter off the panel still lays the filter tab out whole: its
// summary and "Edit" stay there after the editor, opened and closed with the
// real pointer, has gone, and "Edit" opens it again.
TEST (MidiPanelInTheApplication, TheFilterTabKeepsItsSummaryAndEditAfterTheEditorClosesWithTheFilterOff)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto* midiPanel = rig.ui().getPanelManager()->midiPanel;
    ASSERT_NE (midiPanel, nullptr);
    auto* content = dynamic_cast<edPluginMidiRouting*> (midiPanel->getContentComponent());
    ASSERT_NE (content, nullptr);

    std::shared_ptr<PluginContainer> lead;
    rig.data().addNewPlugin (lead, testplugins::describe (testplugins::Kind::midi), true, nullptr);
    ASSERT_NE (lead, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return content->getProcessor() == lead.get(); }));

    if (auto* manager = rig.ui().getPluginWindowManager(); manager->isPluginWindowOpen (lead.get()))
        manager->getPluginWindow (lead.get())->setWindowPosition (rig.window->getScreenBounds().getCentre() + juce::Point<int> (0, 150));

    midiPanel->setRolledUp (false);
    ui::pumpMessages (300);
    ASSERT_FALSE (lead->getMidiProperties().getFilter().isEnabled());

    auto* edit = named<juce::Button> (*content, "editFilterButton");
    auto* summary = named<juce::Label> (*content, "filterContent");
    ASSERT_TRUE (edit != nullptr && summary != nullptr);
    auto* tab = edit->getParentComponent();
    const auto laidOut = tab->getBounds();

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE (round);

        for (auto* part : { (juce::Component*) edit, (juce::Component*) summary })
            EXPECT_TRUE (tab->getLocalBounds().contains (part->getBounds())) << part->getName() << " inside the tab";

        bool dialogSeen = false;
        ui::whenModal ([&] (juce::Component& modal) {
            dialogSeen = true;
            EXPECT_EQ (modal.getName(), "Midi Filter Editor");
            ui::pressButton (modal, "Ok");
        });
        ui::clickCentreOf (*edit);
        ASSERT_TRUE (ui::pumpUntil ([&] { return dialogSeen && juce::Component::getCurrentlyModalComponent() == nullptr; }, 20000));
        ui::pumpMessages (300);
        EXPECT_EQ (tab->getBounds(), laidOut);
        EXPECT_FALSE (lead->getMidiProperties().getFilter().isEnabled());
    }

    const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("midi-filter-tab-off.png");
    ASSERT_TRUE (ui::takeScreenshot (screenshot));
    const auto screen = juce::ImageFileFormat::loadFrom (screenshot);
    ASSERT_TRUE (screen.isValid());
    EXPECT_GE (ui::strongestContrast (screen, summary->getScreenBounds(), UiColours::dialogBackground), 4.5) << "the summary is drawn";

    rig.data().removePluginContainer (lead, false);
}
