/*
 * Tests the page that picks a plug-in, one of its snapshots, the chunk option and the fade time
 * for a cue. The rig makes plug-ins and snapshots before the cue and the page; the tests then work
 * the controls or set the cue directly and check the other side. A choice in a combo reaches the
 * cue at once, but the plug-in whose snapshot list the page listens to, read with
 * getWatchedPlugin(), changes only once messages are pumped. Tests that go on to add snapshots or
 * remove the plug-in therefore wait for it first.
 */
#include "SnapshotPagesRig.h"
#include "cues/processors/SnapshotCues.h"
#include "ui/cues/pages/snapshots/PluginSnapshotCueContent.h"
#include "processors/plugins/pluginSelection.h"
#include "ui/panels/PluginSnapshotComp.h"
#include "ui/plugins/PluginWindowManager.h"

// The plug-in snapshot cue's settings page over the VST3 gain test plug-in,
// free and inside a chain, each with snapshots of its own.
namespace
{
// Only the page is owned here. As the last member it is destroyed first, before the base class
// takes down the data module it was built on.
struct SettingsRig : SnapshotPagesRig
{
    SettingsRig()
    {
        free = addGain ("Gain Free", false);
        chained = addGain ("Gain Chained", true);
        loud = addSnapshot (*free, "Loud");
        quiet = addSnapshot (*free, "Quiet");
        soft = addSnapshot (*chained, "Soft");
        cue = addCue<PluginSnapshotCue>();
        // Delivers what the set-up queued before the page exists, so that no late message
        // refreshes the page in the middle of a test.
        ui::pumpMessages (20);
        page = std::make_unique<PluginSnapshotCueContent> (cue, data.get());
    }

    template <typename Type>
    Type& child (const juce::String& name)
    {
        // The cast makes a child with the right name but another type count as not found.
        auto* found = dynamic_cast<Type*> (childNamed (*page, name));
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    juce::ComboBox& plugins() { return child<juce::ComboBox> ("comboPlugin"); }
    juce::ComboBox& snapshots() { return child<juce::ComboBox> ("comboSnapshot"); }
    juce::ToggleButton& noChunks() { return child<juce::ToggleButton> ("chunkModeNoChunk"); }

    // Gives each entry as text=id, so that one comparison with item() covers the label, the id and
    // the order.
    static juce::StringArray items (juce::ComboBox& combo)
    {
        juce::StringArray texts;

        for (int i = 0; i < combo.getNumItems(); ++i)
            texts.add (combo.getItemText (i) + "=" + juce::String (combo.getItemId (i)));

        return texts;
    }

    // The entry ids are the project's own ids and not places in the list: a plug-in Gain Free with
    // processor id 7 gives "Gain Free=7".
    static juce::String item (const KsProcessorBase& p) { return p.getName() + "=" + juce::String (p.getProcessorId()); }
    static juce::String item (const SnapshotBase& s) { return s.getName() + "=" + juce::String ((int) s.getUid()); }

    PluginContainer *free = nullptr, *chained = nullptr;
    SnapshotBase *loud = nullptr, *quiet = nullptr, *soft = nullptr;
    PluginSnapshotCue* cue = nullptr;
    std::unique_ptr<PluginSnapshotCueContent> page;
};
} // namespace

TEST (PluginSnapshotCueContent, ANewCueShowsNoPluginNoSnapshotAndChunksLoaded)
{
    SettingsRig rig;
    auto& page = *rig.page;

    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (describeChildren (page),
               juce::StringArray ({ "labelFadeTime 0 0 150 24", "comboPlugin 2 25 238 24", "labelFadeTime 0 49 150 24",
                                    "comboSnapshot 2 74 238 24", "chunkLabel 248 2 150 22", "chunkModeNoChunk 248 26 150 24",
                                    "labelFadeTime 247 50 150 24", "editFadeTime 255 74 115 24" }));
    EXPECT_EQ (rig.plugins().getTooltip(), "Select Plugin To Recall");
    EXPECT_EQ (rig.snapshots().getTooltip(), "Select Snapshot To Recall");
    EXPECT_EQ (rig.noChunks().getButtonText(), "Don't Load Chunks");
    EXPECT_EQ (rig.noChunks().getTooltip(), "\"Chunks\" Are plugin data that can not be faded. With this button you can "
                                            "choose to not recall this data");

    for (auto* child : page.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_TRUE (ui::labelTextFits (*label)) << label->getText();
        }
    }

    EXPECT_EQ (rig.plugins().getSelectedId(), 0);
    EXPECT_EQ (rig.plugins().getText(), "");
    EXPECT_EQ (rig.snapshots().getNumItems(), 0);
    EXPECT_EQ (rig.snapshots().getTextWhenNoChoicesAvailable(), "(no choices)");
    // The button is worded as a refusal, so its state is the opposite of getLoadChunks(): a new
    // cue loads chunks and the button is off.
    EXPECT_FALSE (rig.noChunks().getToggleState());
    EXPECT_EQ (rig.child<juce::TextEditor> ("editFadeTime").getText(), "00:00:00");
    // With no plug-in chosen there is no snapshot list to listen to.
    EXPECT_EQ (page.getWatchedPlugin(), nullptr);
}

// The plug-in combo lists the plug-ins, chained ones too, and no chain;
// choosing one lists its snapshots, choosing a snapshot stores it and names
// the cue, and another plug-in keeps the cue's snapshot id, showing none.
TEST (PluginSnapshotCueContent, ChoosingAPluginThenASnapshotStoresThem)
{
    SettingsRig rig;
    EXPECT_EQ (SettingsRig::items (rig.plugins()), juce::StringArray (SettingsRig::item (*rig.free), SettingsRig::item (*rig.chained)));
    // The chain is a processor with an id of its own; -1 means the combo holds no entry with that
    // id.
    EXPECT_EQ (rig.plugins().indexOfItemId (rig.chain->getProcessorId()), -1);

    // The synchronous notification runs the page's handler inside this call, so the cue and the
    // refilled snapshot combo can be checked without pumping messages.
    rig.plugins().setSelectedId (rig.free->getProcessorId(), juce::sendNotificationSync);
    EXPECT_EQ (rig.cue->getPluginId(), rig.free->getProcessorId());
    EXPECT_EQ (SettingsRig::items (rig.snapshots()), juce::StringArray (SettingsRig::item (*rig.loud), SettingsRig::item (*rig.quiet)));
    EXPECT_EQ (rig.snapshots().getSelectedId(), 0);

    rig.snapshots().setSelectedId ((int) rig.quiet->getUid(), juce::sendNotificationSync);
    EXPECT_EQ (rig.cue->getSnapshotId(), (juce::int32) rig.quiet->getUid());
    EXPECT_EQ (rig.cue->getDefaultName(), "Recall Quiet on Gain Free");
    EXPECT_TRUE (rig.project().hasUnsavedChanges());
    // The page starts watching the plug-in only when the cue's change message arrives, and that
    // refresh fills the combos again, which must not lose the selection.
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.page->getWatchedPlugin() == rig.free; }));
    EXPECT_EQ (rig.snapshots().getText(), "Quiet") << "the refresh keeps the choice";

    rig.plugins().setSelectedId (rig.chained->getProcessorId(), juce::sendNotificationSync);
    EXPECT_EQ (rig.cue->getPluginId(), rig.chained->getProcessorId());
    // The cue still holds the id of Quiet, which belongs to the other plug-in. The refilled combo
    // has no entry with that id and so shows a blank.
    EXPECT_EQ (rig.cue->getSnapshotId(), (juce::int32) rig.quiet->getUid());
    EXPECT_EQ (SettingsRig::items (rig.snapshots()), juce::StringArray (SettingsRig::item (*rig.soft)));
    EXPECT_EQ (rig.snapshots().getSelectedId(), 0);
    EXPECT_EQ (rig.snapshots().getText(), "");

    // The page now follows the chained plug-in's list, and that one only.
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.page->getWatchedPlugin() == rig.chained; }));
    rig.addSnapshot (*rig.free, "Ignored");
    rig.addSnapshot (*rig.chained, "Added");
    // Soft and Added make 2; a snapshot taken over from the free plug-in would make the count 3.
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.snapshots().getNumItems() == 2; }));
    // Added was made after Soft but stands first, because the entries are in name order.
    EXPECT_EQ (rig.snapshots().getItemText (0), "Added");
}

// A snapshot made in the plug-in snapshots panel refills the snapshot combo at
// once, keeping the cue's choice.
TEST (PluginSnapshotCueContent, ASnapshotMadeInThePanelRefillsTheCombo)
{
    SettingsRig rig;
    // The choice is made on the cue and not in the combos, so the page has to pick it up from the
    // cue's change message.
    rig.cue->setTargetProcessor (rig.free);
    rig.cue->setSnapshot (rig.quiet);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.snapshots().getNumItems() == 2 && rig.page->getWatchedPlugin() == rig.free; }));

    PluginWindowManager windows (*rig.data);
    windows.addViewSet (false);
    windows.recallViewSet (0);
    PluginSnapshotComp panel (&windows, rig.data.get());
    windows.setSelectedProcessor (rig.free);
    // Delivers the pending selection change now, so that the panel knows the free plug-in before
    // its create button is pressed.
    rig.data->getProcessorSelection()->dispatchPendingMessages();

    // askName is shared by all users of the dialogs, so the previous function is kept and put back
    // after the click; otherwise later callers would be given Medium as well.
    const auto savedAskName = SnapshotDialogs::askName;
    SnapshotDialogs::askName = [] (const juce::String&, const juce::String&, juce::String& name)
    {
        name = "Medium";
        return true;
    };
    auto* create = ui::findButton (panel, "createbutton");
    ASSERT_NE (create, nullptr);
    panel.buttonClicked (create);
    SnapshotDialogs::askName = savedAskName;

    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.snapshots().getNumItems() == 3; }));
    // By name, Medium falls between Loud and Quiet and so gets index 1.
    EXPECT_EQ (rig.snapshots().getItemText (1), "Medium");
    EXPECT_EQ (rig.snapshots().getText(), "Quiet");
}

// Every click flips the cue's option, also when the button showed the other
// state; the fade field stores what parseCueTime reads.
TEST (PluginSnapshotCueContent, EveryChunkClickFlipsTheOptionAndTheFadeIsStored)
{
    SettingsRig rig;
    auto& toggle = rig.noChunks();
    // What getLoadChunks() gives after each click, starting from true.
    const bool expected[] = { false, true, false };

    for (const bool loads : expected)
    {
        // triggerClick() only posts the click, so both the cue and the button have to be waited
        // for.
        toggle.triggerClick();
        ASSERT_TRUE (ui::pumpUntil ([&] { return rig.cue->getLoadChunks() == loads; })) << loads;
        ASSERT_TRUE (ui::pumpUntil ([&] { return toggle.getToggleState() == ! loads; })) << loads;
    }

    toggle.setToggleState (true, juce::dontSendNotification); // out of step with the cue
    toggle.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.cue->getLoadChunks() == true; }));

    auto& fade = rig.child<juce::TextEditor> ("editFadeTime");
    // The text 2 is read as seconds: the cue stores 2000 milliseconds and the field is rewritten
    // as 00:02:00, with the seconds in the middle.
    fade.setText ("2", true);
    rig.page->textEditorReturnKeyPressed (fade);
    EXPECT_EQ (rig.cue->getFadeTime(), 2000);
    EXPECT_EQ (fade.getText(), "00:02:00");
}

// A plug-in removed while the page shows: the page shows no plug-in and no
// snapshot at its next refresh and lets go of the plug-in's list untouched.
TEST (PluginSnapshotCueContent, ARemovedPluginLeavesNoChoiceAndNoListening)
{
    SettingsRig rig;
    rig.cue->setTargetProcessor (rig.free);
    rig.cue->setSnapshot (rig.loud);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.page->getWatchedPlugin() == rig.free; }));

    rig.data->removePlugin (rig.free, false);
    // The rig's pointer must not be used after the removal. The page has to stop watching the
    // plug-in by itself, as refresh() is called only later.
    rig.free = nullptr;
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.page->getWatchedPlugin() == nullptr; }));

    rig.page->refresh();
    EXPECT_EQ (rig.plugins().getSelectedId(), 0);
    // The chained plug-in is the one left.
    EXPECT_EQ (rig.plugins().getNumItems(), 1);
    EXPECT_EQ (rig.snapshots().getNumItems(), 0);
    // Destroys the page inside the test, after its plug-in has gone, so that its destructor is
    // exercised in that state too.
    rig.page.reset();
}
