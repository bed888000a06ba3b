/*
 * Runs the cue list window inside the real application, with a JACK server behind it, and checks
 * that selecting a cue brings up the editor page of its type. The list is built in memory, then a
 * loop selects each cue, waits for its page and compares one pixel of a screenshot. The cues, the
 * window and the clicks all act on the rig's one project, so order matters: the gain cue's pass
 * saves the project and then edits it, the route cue's page stays open for the label check, and
 * closing comes last.
 */
#include "AppWindowRig.h"
#include "../ui/ChainStripRig.h" // childNamed
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/midi/MidiRouteCue.h"
#include "cues/processors/ProcessorStateCues.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "support/BuildPaths.h"
#include "support/TestPlugins.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/pages/processors/GainCueEditor.h"
#include "ui/cues/pages/processors/MidiRouteEditor.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

namespace
{
// The processor cue page shown in the window's editor once the cue's row is
// selected, or null.
template <typename Page>
Page* shownPage (CueListWindow& window)
{
    // Only the current tab counts. No editor, or a current page of another type, gives null, so
    // callers can poll this until the wanted page is there.
    auto* editor = window.getContent().getEditorArea().getEditor();
    return editor != nullptr ? dynamic_cast<Page*> (editor->getPage (editor->getCurrentTabIndex())) : nullptr;
}

std::shared_ptr<PluginContainer> addPlugin (DataModule& data, testplugins::Kind kind, const juce::String& name)
{
    data.getPluginManager()->getKnownPlugins().addType (testplugins::describe (kind));
    std::shared_ptr<PluginContainer> plugin;
    data.addNewPlugin (plugin, testplugins::describe (kind), true, nullptr);

    if (plugin != nullptr)
        plugin->setName (name, false);

    return plugin;
}
} // namespace

// A list's window in the running application with a gain cue, then a MIDI
// route cue selected: each shows its page below the tree, pictured; a click
// on the gain page's mute is an edit that closing the project asks to save.
TEST (ProcessorCuePagesInTheApplication, SelectedCuesShowTheirPages)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto vocal = addPlugin (rig.data(), testplugins::Kind::gain, "Vocal");
    auto lead = addPlugin (rig.data(), testplugins::Kind::midi, "Lead");
    auto arp = addPlugin (rig.data(), testplugins::Kind::midi, "Arp");
    // ASSERT macros return no value, so addPlugin, which returns a pointer, cannot use them. Its
    // null result on failure is caught here, before the first dereference.
    ASSERT_TRUE (vocal != nullptr && lead != nullptr && arp != nullptr);
    vocal->setInputGain (0.5f);

    auto* list = rig.data().getCueListManager()->addCueList();
    list->setName ("Main Show");
    auto* gainCue = new GainChangeCue();
    gainCue->setTargetProcessor (vocal.get());
    gainCue->setInputGain (0.5012f, false);
    gainCue->setOutputGain (1.0f, false);
    list->insertCue (gainCue, 0, false);
    auto* routeCue = new MidiRouteCue();
    routeCue->setTargetProcessor (lead.get());
    // The connection runs from arp to lead, the cue's target, so arp is the source and its name is
    // the one the input label must show at the end.
    routeCue->getMidiPatch().addConnection ((std::uint32_t) arp->getProcessorId(), AudioEngine::midiChannelIndex,
                                            (std::uint32_t) lead->getProcessorId(), AudioEngine::midiChannelIndex);
    routeCue->getMidiProperties().selectMidiChannel (3, true, false);
    list->insertCue (routeCue, 1, false);

    rig.window->setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea);
    ui::pumpMessages (300);
    auto* window = rig.ui().getCueListWindowManager()->show (list);
    window->setBounds (200, 60, 720, 900);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }));
    auto& tree = window->getContent().getCueTree();

    struct Shot
    {
        Cue* cue;
        const char* file;
        // A function and not a pointer, because the page does not exist until its cue is selected.
        std::function<juce::Component*()> page;
        juce::Point<int> probe; // a point of the page drawn in the colour below
        juce::Colour colour;
    };

    const Shot shots[] = {
        { gainCue, "cue-page-gain.png", [&] { return shownPage<GainCueEditor> (*window); }, { 160, 54 }, juce::Colour (0xff2e2e2e) },
        { routeCue, "cue-page-midi-routing.png", [&] { return shownPage<MidiRouteEditor> (*window); }, { 100, 57 }, UiColours::input },
    };

    for (const auto& shot : shots)
    {
        auto* item = tree.findItemForCue (shot.cue);
        ASSERT_NE (item, nullptr) << shot.file;
        item->setSelected (true, true);
        // In the second pass the gain page may still be up; the cast in shownPage turns it into
        // null, so the wait cannot end on the wrong page.
        ASSERT_TRUE (ui::pumpUntil ([&] { return shot.page() != nullptr && shot.page()->isShowing(); })) << shot.file;
        ui::pumpMessages (300);

        const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile (shot.file);
        const auto probe = shot.page()->localPointToGlobal (shot.probe);
        // A component can count as showing before its pixels reach the screen, so the picture is
        // accepted by colour. The probe is relative to the page: with the page at (210, 500), the
        // gain probe (160, 54) is read at (370, 554).
        const auto image = ui::takeScreenshotShowing (png, [&] (const juce::Image& screen) {
            return ui::coloursMatch (screen.getPixelAt (probe.x, probe.y), shot.colour, 8);
        });
        EXPECT_TRUE (image.isValid()) << shot.file;

        if (shot.cue == gainCue)
        {
            ui::pumpMessages (100);
            // Saving clears the changes left by the set-up, so the question asked on closing
            // cannot stem from adding the plug-ins and cues.
            ASSERT_TRUE (rig.project().doSaveProject (rig.folder.getChildFile ("show.rack2"), true, false));
            ui::pumpMessages (200);
            EXPECT_FALSE (rig.project().hasUnsavedChanges());
            auto* mute = childNamed<IconButton> (*shot.page(), "audioMuteButton");
            ASSERT_NE (mute, nullptr);
            const auto at = ui::screenCentreOf (*mute);
            ui::clickAt (at.x, at.y);
            ASSERT_TRUE (ui::pumpUntil ([&] { return gainCue->getAudioMute() && mute->getToggleState(); }));
        }
    }

    // The dereference relies on the route cue being the last entry in shots, as its page is then
    // still the current one.
    auto* input = childNamed<juce::Label> (*shownPage<MidiRouteEditor> (*window), "midiInputLabel");
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->getText(), "Arp MIDI Out");

    rig.user.closeAnswer = projecttest::Answer::cancel;
    // Emptied so that the exact comparison below sees the questions of this one call; the cancel
    // answer is what makes closeProject return false.
    rig.user.asked.clear();
    EXPECT_FALSE (rig.project().closeProject());
    EXPECT_EQ (rig.user.asked, juce::StringArray ("Save Project?"));
}
