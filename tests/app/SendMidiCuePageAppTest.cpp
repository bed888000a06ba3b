#include "AppWindowRig.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/midi/MidiSendCue.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "support/BuildPaths.h"
#include "support/TestMidiPorts.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/pages/messages/MidiSendCueEditor.h"

#include <gtest/gtest.h>

namespace
{
// Clicks the item at that position of the pop-up menu that opened last (its
// items are the menu window's children, in order).
bool clickMenuItemAt (int index)
{
    juce::Component* menu = nullptr;

    if (! ui::pumpUntil ([&] {
            menu = juce::Component::getCurrentlyModalComponent();
            return menu != nullptr && menu->isShowing() && menu->getNumChildComponents() > index;
        },
                         15000))
        return false;

    ui::pumpMessages (200); // the menu ignores clicks for a moment after it opens
    ui::clickCentreOf (*menu->getChildComponent (index));
    return ui::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 15000);
}
} // namespace

// A Send MIDI cue selected in its list's window shows its page in the running
// program: the format and the output are chosen with the pointer, and the page
// is pictured in the raw and the patch and bank formats.
TEST (SendMidiCuePageInTheApplication, FormatAndOutputChosenWithThePointer)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto ports = std::make_shared<TestMidiPorts>();
    ports->addOutput ("Stage");
    rig.data().getAudioCore()->useMidiPorts (ports);
    rig.data().getMidiHandler()->createDevicesForAllPorts();

    auto* list = rig.data().getCueListManager()->addCueList();
    list->setName ("Main Show");
    auto* cue = new MidiSendCue();
    cue->setName ("Synth patch");
    cue->setCueNumber ("1");
    cue->setMidiMessage (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100));
    list->insertCue (cue, 0, false);

    auto* window = rig.ui().getCueListWindowManager()->show (list);
    window->setBounds (60, 40, 900, 760);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }));
    auto& content = window->getContent();
    auto* row = content.getCueTree().findItemForCue (cue);
    ASSERT_NE (row, nullptr);
    row->setSelected (true, true);

    MidiSendCueEditor* page = nullptr;
    const auto pageShows = [&] {
        auto* editor = content.getEditorArea().getEditor();
        page = editor != nullptr ? dynamic_cast<MidiSendCueEditor*> (editor->getPage (0)) : nullptr;
        return page != nullptr && page->isShowing();
    };
    ASSERT_TRUE (ui::pumpUntil (pageShows, 15000)) << "selecting the cue shows its page";
    EXPECT_EQ (content.getEditorArea().getEditor()->getTabNames()[0], "Send Midi Message");

    // The format from the combo's menu, the output from the label's.
    ui::clickCentreOf (page->comboCommandType);
    ASSERT_TRUE (clickMenuItemAt (1));
    ASSERT_TRUE (ui::pumpUntil ([&] { return cue->getMessageFormat() == MidiSendCue::rawData; }));
    ASSERT_TRUE (ui::pumpUntil ([&] { return page->midiDataEditor.isShowing(); }));
    EXPECT_EQ (page->midiDataEditor.getText(), "92 3c 64");

    ui::clickCentreOf (page->labelMidiOutput);
    ASSERT_TRUE (clickMenuItemAt (1));
    ASSERT_TRUE (ui::pumpUntil ([&] { return page->labelMidiOutput.getText() == "Stage"; }));
    EXPECT_EQ (cue->getOutputId(), rig.data().getMidiHandler()->getOutputDeviceList()->getDevice (0)->getDeviceId());

    // On the screen once the page's darkened column shows beside its ground.
    const auto pageOrigin = page->getScreenPosition();
    const auto showsPage = [&] (const juce::Image& image) {
        const auto column = image.getPixelAt (pageOrigin.x + 150, pageOrigin.y + 160);
        const auto ground = image.getPixelAt (pageOrigin.x + 300, pageOrigin.y + 160);
        return column.getBrightness() < ground.getBrightness() - 0.02f;
    };
    const auto folder = juce::File (KESTRUM_SCREENSHOT_FOLDER);
    EXPECT_TRUE (ui::takeScreenshotShowing (folder.getChildFile ("cue-page-send-midi.png"), showsPage).isValid());

    ui::clickCentreOf (page->comboCommandType);
    ASSERT_TRUE (clickMenuItemAt (2));
    ASSERT_TRUE (ui::pumpUntil ([&] { return page->patchBankEditor.isShowing(); }));
    ASSERT_TRUE (ui::pumpUntil ([&] { return cue->getMessageAsHex() == "b2 00 00"; }));
    EXPECT_EQ (page->patchBankEditor.comboCh.getText(), "3");
    EXPECT_TRUE (ui::takeScreenshotShowing (folder.getChildFile ("cue-page-patch-bank.png"), showsPage).isValid());
}
