/*
 * Checks the editor that chooses which aspects and processors a global snapshot leaves out, along
 * with its presets file and its dialog. Clicks on tree rows and buttons change the filter of the
 * snapshot being edited, and the tests read the result from that filter and from the row colours.
 * Presets travel through a file that an editor reads when it is constructed, so a test must write
 * the file first and make a new editor to see it. Menu choices are passed in as item ids, without
 * opening a menu.
 */
#include "GlobalSnapshotRig.h"
#include "ui/panels/snapshots/GlobalSnapshotFilterDialog.h"
#include "ui/panels/snapshots/GlobalSnapshotFilterEditor.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

namespace
{
using Keys = GlobalSnapshotFilter::Keys;

// One chain holding two plug-ins, and a snapshot whose filter starts empty. The presets file is
// removed before and after, because its path is static and presets left by one test would
// otherwise be loaded by the next.
struct FilterRig : GlobalSnapshotRig
{
    FilterRig()
    {
        GlobalSnapshotFilterEditor::getPresetsFile().deleteFile();
        vocals = addChain ("Vocals");
        lead = addPlugin ("Lead", vocals.get());
        harmony = addPlugin ("Harmony", vocals.get());
        // Added after the chain and its plug-ins, so the snapshot has data for them; a plug-in
        // added later has none in it.
        verse = addSnapshot ("Verse");
        // Every aspect recalled to start with.
        verse->getFilter().deselectAll (*data);
    }

    ~FilterRig() { GlobalSnapshotFilterEditor::getPresetsFile().deleteFile(); }

    // The found item is used unchecked, so the text must match an existing row exactly.
    juce::Colour colourOf (GlobalSnapshotFilterEditor& editor, const juce::String& text)
    {
        return editor.filterTree.findItem (text)->getStateColour();
    }

    // Calls the item's handler directly, so no window is needed. The default x of 60 is right of
    // the 20-pixel zone where a click opens a group instead of switching it.
    void click (GlobalSnapshotFilterEditor& editor, const juce::String& text, int x = 60)
    {
        editor.filterTree.findItem (text)->itemClicked (leftClickOn (editor.filterTree, x));
    }

    std::shared_ptr<ProcessorChain> vocals;
    std::shared_ptr<PluginContainer> lead, harmony;
    // Not owned here, unlike the processors above, which the rig shares.
    GlobalSnapshot* verse = nullptr;
};

// Lists the texts inside the named submenu. A submenu that is absent and one without items both
// give an empty array.
juce::StringArray subMenuItems (const juce::PopupMenu& menu, const juce::String& subMenuName)
{
    juce::StringArray names;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == subMenuName && it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                names.add (sub.getItem().text);

    return names;
}

// Finds the id that choosing the item would return, so tests need not know how ids are numbered.
// The first match wins; 0 means not found, the value a JUCE menu also gives when nothing is
// chosen.
int subMenuItemId (const juce::PopupMenu& menu, const juce::String& subMenuName, const juce::String& itemName)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == subMenuName && it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                if (sub.getItem().text == itemName)
                    return sub.getItem().itemID;

    return 0;
}

// The "GlobalSnapshotFilter" elements of the presets file, by name, as
// xmllint reads them.
juce::StringArray storedPresetNames()
{
    const auto file = GlobalSnapshotFilterEditor::getPresetsFile();
    // With --noout the tool prints nothing but errors, so empty output means the file is
    // well-formed.
    const auto lint = ui::runTool ({ "xmllint", "--noout", file.getFullPathName() });
    EXPECT_TRUE (lint.isEmpty()) << lint;
    juce::StringArray names;

    // Each entry is "tag:name". An element without a name, such as the default filter's, ends at
    // the colon; a file that cannot be parsed gives an empty list.
    if (auto xml = juce::XmlDocument::parse (file))
        for (auto* child : xml->getChildIterator())
            names.add (child->getTagName() + ":" + child->getStringAttribute ("name"));

    return names;
}
} // namespace

TEST (GlobalSnapshotFilterEditor, CategoriesShowAndSwitchTheFilterByKeyAndGroup)
{
    FilterRig rig;
    GlobalSnapshotFilterEditor editor (rig.verse, rig.data.get());
    auto& filter = rig.verse->getFilter();

    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 450, 500));
    EXPECT_EQ (editor.filterTree.getBounds(), juce::Rectangle<int> (4, 56, 220, 437));
    EXPECT_EQ (editor.processorTree.getBounds(), juce::Rectangle<int> (233, 56, 207, 437));
    EXPECT_EQ (editor.processorTree.getName(), "pluginFilter");

    // toggleOn marks an aspect that is recalled, attention one that is filtered out. A group takes
    // its colour from its members and turns orange when they differ.
    for (auto* text : { "Bypass & Processing", "Routing", "Audio Gain", "Signal Chains", "MIDI", "Plugin chunks" })
        EXPECT_EQ (rig.colourOf (editor, text), UiColours::toggleOn) << text;

    EXPECT_FALSE (editor.filterTree.findItem ("Routing")->isOpen());
    EXPECT_TRUE (editor.filterTree.findItem ("Signal Chains")->isOpen());
    EXPECT_TRUE (editor.filterTree.findItem ("MIDI")->isOpen());

    rig.click (editor, "Audio Routing");
    EXPECT_TRUE (filter.isFiltered (Keys::audioPatch));
    EXPECT_EQ (rig.colourOf (editor, "Audio Routing"), UiColours::attention);
    EXPECT_EQ (rig.colourOf (editor, "Routing"), juce::Colour (0xffffa500));
    // Clicking a mixed group clears it: Audio Routing goes back to being recalled instead of MIDI
    // Routing joining it.
    rig.click (editor, "Routing");
    EXPECT_EQ (rig.colourOf (editor, "Audio Routing"), UiColours::toggleOn);
    EXPECT_EQ (rig.colourOf (editor, "MIDI Routing"), UiColours::toggleOn);

    // Signal Chains counts the effect type, which has no item of its own.
    rig.click (editor, "Signal Chains");
    // The click filters both visible members, but the effect type stays recalled, so the group is
    // still mixed until that key is set directly below.
    EXPECT_TRUE (filter.isFiltered (Keys::chainSettings) && filter.isFiltered (Keys::chainOrder));
    EXPECT_EQ (rig.colourOf (editor, "Signal Chains"), juce::Colour (0xffffa500));
    filter.setFiltered (Keys::chainEffectType, true);
    EXPECT_EQ (rig.colourOf (editor, "Signal Chains"), UiColours::attention);

    // Left of 20 px a click opens the group and changes nothing.
    const auto before = filter.getState().toXmlString();
    rig.click (editor, "Routing", 10);
    EXPECT_TRUE (editor.filterTree.findItem ("Routing")->isOpen());
    EXPECT_EQ (filter.getState().toXmlString(), before);

    editor.allButton.triggerClick();
    ui::pumpMessages (30);
    EXPECT_EQ (rig.colourOf (editor, "Workspaces"), UiColours::attention);
    EXPECT_EQ (rig.colourOf (editor, "MIDI"), UiColours::attention);
    // The All button reaches the processors as well as the categories, and None clears both.
    EXPECT_TRUE (filter.isProcessorFiltered (rig.lead->getProcessorId()));
    editor.noneButton.triggerClick();
    ui::pumpMessages (30);
    EXPECT_EQ (rig.colourOf (editor, "Signal Chains"), UiColours::toggleOn);
    EXPECT_FALSE (filter.isProcessorFiltered (rig.vocals->getProcessorId()));
}

TEST (GlobalSnapshotFilterEditor, AChainCarriesItsPluginsAndTheSnapshotFollowsTheRowPressed)
{
    FilterRig rig;
    // Without a parent chain, this plug-in becomes a row at the top level beside Vocals. That
    // makes two root rows, with Lead and Harmony below the chain.
    auto later = rig.addPlugin ("Later", nullptr);
    GlobalSnapshotFilterEditor editor (rig.verse, rig.data.get());
    auto& filter = rig.verse->getFilter();

    auto& root = editor.processorTree.getRootProcessorItem();
    ASSERT_EQ (root.getNumSubItems(), 2);
    auto* chainRow = root.findItemFor (rig.vocals.get());
    ASSERT_NE (chainRow, nullptr);
    ASSERT_EQ (chainRow->getNumSubItems(), 2);

    // Mixed plug-ins: one click gives the chain and both plug-ins the
    // opposite of the chain's state.
    filter.setProcessorFiltered (rig.harmony->getProcessorId(), true);
    // The chain itself is not filtered while Harmony is, so this click filters all three; the next
    // one clears all three.
    chainRow->itemClicked (leftClickOn (editor.processorTree, 60));

    for (auto* p : { (KsProcessorBase*) rig.vocals.get(), (KsProcessorBase*) rig.lead.get(), (KsProcessorBase*) rig.harmony.get() })
        EXPECT_TRUE (filter.isProcessorFiltered (p->getProcessorId())) << p->getName();

    chainRow->itemClicked (leftClickOn (editor.processorTree, 60));
    EXPECT_FALSE (filter.isProcessorFiltered (rig.harmony->getProcessorId()));

    // Another row's filter shows at once; without a snapshot nothing changes.
    auto* chorus = rig.addSnapshot ("Chorus");
    chorus->getFilter().setFiltered (Keys::workspace, true);
    editor.setSnapshot (chorus);
    EXPECT_EQ (rig.colourOf (editor, "Workspaces"), UiColours::attention);
    editor.setSnapshot (nullptr);
    EXPECT_FALSE (editor.isEnabled());
    // The handler is called directly, so disabling the editor does not stop it; the row itself has
    // to do nothing without a snapshot. The button's triggered click, in contrast, is dropped by
    // JUCE while its parent is disabled.
    rig.click (editor, "Workspaces");
    editor.allButton.triggerClick();
    ui::pumpMessages (30);
    EXPECT_FALSE (filter.isFiltered (Keys::workspace));
    EXPECT_TRUE (chorus->getFilter().isFiltered (Keys::workspace));

    // The editor drawn: the later plug-in has no data in the verse snapshot.
    editor.setSnapshot (rig.verse);
    filter.setFiltered (Keys::audioMute, true);
    // The picture is written out to be looked at; no pixel of it is checked. The two expectations
    // after it confirm the state it is meant to show.
    ui::saveImage (ui::paintComponent (editor), "global-snapshot-filter-editor.png");
    EXPECT_FALSE (rig.verse->containsProcessor (later.get()));
    EXPECT_TRUE (rig.verse->containsProcessor (rig.lead.get()));
}

TEST (GlobalSnapshotFilterEditor, PresetsAreKeptInTheirFileInOrder)
{
    FilterRig rig;
    auto& filter = rig.verse->getFilter();
    GlobalSnapshotFilterEditor editor (rig.verse, rig.data.get());
    auto menu = editor.createPresetsMenu();
    EXPECT_TRUE (subMenuItems (menu, "Load Preset").isEmpty());
    EXPECT_TRUE (subMenuItems (menu, "Delete Preset").isEmpty());

    filter.setFiltered (Keys::tempoSync, true);
    // Copies the current filter into the list's default filter and writes the file at once, as an
    // element without a name.
    editor.presetsMenuItemChosen (GlobalSnapshotFilterEditor::useAsDefaultId);
    EXPECT_TRUE (rig.list().getDefaultFilter().isFiltered (Keys::tempoSync));
    EXPECT_EQ (storedPresetNames(), juce::StringArray ("GlobalSnapshotFilter:"));

    filter.setProcessorFiltered (rig.lead->getProcessorId(), true);
    // Queues the answer to the next name prompt, while "asked" records the title of each prompt.
    // Once the queue is empty, a prompt counts as cancelled.
    rig.names.add ("A");
    editor.presetsMenuItemChosen (GlobalSnapshotFilterEditor::saveNewPresetId);
    // Cleared before "B" is saved, so that the filter is empty when "A" is loaded later and its
    // settings can only come from the preset.
    filter.deselectAll (*rig.data);
    rig.names.add ("B");
    editor.presetsMenuItemChosen (GlobalSnapshotFilterEditor::saveNewPresetId);
    EXPECT_EQ (rig.asked, juce::StringArray ({ "Filter Preset", "Filter Preset" }));
    EXPECT_EQ (storedPresetNames(), juce::StringArray ({ "GlobalSnapshotFilter:", "GlobalSnapshotFilter:A", "GlobalSnapshotFilter:B" }));

    // Cancel changes nothing, in memory or on disk.
    const auto stored = GlobalSnapshotFilterEditor::getPresetsFile().loadFileAsString();
    editor.presetsMenuItemChosen (GlobalSnapshotFilterEditor::saveNewPresetId);
    // The default filter is kept apart: the file holds three elements but only two presets.
    EXPECT_EQ (editor.getPresets().size(), 2);
    EXPECT_EQ (GlobalSnapshotFilterEditor::getPresetsFile().loadFileAsString(), stored);

    // Loading "A" brings back its aspects and its processors.
    menu = editor.createPresetsMenu();
    EXPECT_EQ (subMenuItems (menu, "Load Preset"), juce::StringArray ({ "A", "B" }));
    editor.presetsMenuItemChosen (subMenuItemId (menu, "Load Preset", "A"));
    EXPECT_TRUE (filter.isFiltered (Keys::tempoSync));
    EXPECT_TRUE (filter.isProcessorFiltered (rig.lead->getProcessorId()));
    EXPECT_EQ (rig.colourOf (editor, "Tempo & Sync"), UiColours::attention);

    // The ids of the menu built above still hold, since loading a preset does not change the list.
    editor.presetsMenuItemChosen (subMenuItemId (menu, "Delete Preset", "A"));
    EXPECT_EQ (storedPresetNames(), juce::StringArray ({ "GlobalSnapshotFilter:", "GlobalSnapshotFilter:B" }));

    // A new editor reads them back, the default filter included.
    rig.list().getDefaultFilter().setFiltered (Keys::tempoSync, false);
    GlobalSnapshotFilterEditor again (nullptr, rig.data.get());
    ASSERT_EQ (again.getPresets().size(), 1);
    EXPECT_EQ (again.getPresets()[0]->getName(), "B");
    EXPECT_TRUE (rig.list().getDefaultFilter().isFiltered (Keys::tempoSync));
    // Without a snapshot the menu does nothing.
    again.presetsMenuItemChosen (GlobalSnapshotFilterEditor::firstDeletePresetId);
    EXPECT_EQ (again.getPresets().size(), 1);
}

// A damaged file is kept aside, where the next save of the presets does not
// reach it.
TEST (GlobalSnapshotFilterEditor, ADamagedOrMissingPresetsFileChangesNothing)
{
    FilterRig rig;
    const auto file = GlobalSnapshotFilterEditor::getPresetsFile();
    const auto aside = file.getSiblingFile ("filterPresets.refused.xml");
    // The default filter as it stands before any file is read; no refused file may alter it.
    const auto defaultBefore = rig.list().getDefaultFilter().getState().toXmlString();

    for (const auto* text : { "", "<GlobalSnapshotFilterPresets><GlobalSnapshotFilter name=\"A\">",
                              "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", "not xml at all" })
    {
        // The empty text stands for a missing file; the others are an unclosed root, a DOCTYPE
        // with an entity, and plain text.
        if (*text == 0)
            file.deleteFile();
        else
            file.replaceWithText (text);

        GlobalSnapshotFilterEditor editor (rig.verse, rig.data.get());
        EXPECT_TRUE (editor.getPresets().isEmpty()) << text;
        EXPECT_EQ (rig.list().getDefaultFilter().getState().toXmlString(), defaultBefore) << text;

        // Saving must still work after a refused file, and the refused text must survive it in the
        // sibling file.
        EXPECT_TRUE (editor.writePresets());
        EXPECT_EQ (aside.exists(), *text != 0) << text;
        // Holds for the missing file too, since JUCE reads a file that does not exist as an empty
        // string.
        EXPECT_EQ (aside.loadFileAsString(), text);
        // Removed so that each round sees only the copy it made itself.
        aside.deleteFile();
    }

    // A root with one element sets the default filter and gives no presets; a
    // preset without a name is called "Filter".
    file.replaceWithText ("<X><GlobalSnapshotFilter><SnapshotFilter><GlobalFilter viewSet=\"1\"/><PluginFilter/></SnapshotFilter>"
                          "</GlobalSnapshotFilter></X>");
    {
        GlobalSnapshotFilterEditor editor (rig.verse, rig.data.get());
        EXPECT_TRUE (editor.getPresets().isEmpty());
        // The attribute viewSet="1" inside GlobalFilter arrives as the filtered key of the default
        // filter.
        EXPECT_TRUE (rig.list().getDefaultFilter().isFiltered (Keys::viewSet));
    }
}

// Past 900 presets the load items must not reach the delete items.
TEST (GlobalSnapshotFilterEditor, LoadingAnyOfManyPresetsNeverDeletesOne)
{
    FilterRig rig;
    juce::ValueTree file ("GlobalSnapshotFilterPresets");
    GlobalSnapshotFilter preset;
    // A setting that shows whether a preset was really loaded, as the snapshot's own copy is
    // cleared further down.
    preset.setFiltered (Keys::midiMute, true);

    // The first element is taken as the default filter, so names start at i - 1: "P-1" is the
    // default, and "P0" to "P900" are the 901 presets.
    for (int i = 0; i < 902; ++i)
    {
        juce::ValueTree element ("GlobalSnapshotFilter");
        preset.setName ("P" + juce::String (i - 1));
        preset.saveToValueTree (element);
        file.appendChild (element, nullptr);
    }

    ASSERT_TRUE (GlobalSnapshotFilterEditor::getPresetsFile().replaceWithText (file.toXmlString()));
    GlobalSnapshotFilterEditor editor (rig.verse, rig.data.get());

    ASSERT_EQ (editor.getPresets().size(), 901);
    rig.verse->getFilter().setFiltered (Keys::midiMute, false);
    const auto menu = editor.createPresetsMenu();

    // The first preset and the two around the 900 mark, where an overlap of ids would begin.
    for (auto* name : { "P0", "P899", "P900" })
    {
        editor.presetsMenuItemChosen (subMenuItemId (menu, "Load Preset", name));
        // A load id taken for a delete id would shrink the list to 900.
        EXPECT_EQ (editor.getPresets().size(), 901) << name;
    }

    EXPECT_TRUE (rig.verse->getFilter().isFiltered (Keys::midiMute));
    editor.presetsMenuItemChosen (subMenuItemId (menu, "Delete Preset", "P900"));
    EXPECT_EQ (editor.getPresets().size(), 900);
    // "P900" was the last preset, so "P899" must now end the list; any other end would mean that a
    // different one was removed.
    EXPECT_EQ (editor.getPresets().getLast()->getName(), "P899");
}

TEST (GlobalSnapshotFilterDialog, HidesOnCloseAndEscapeAndNeverGoes)
{
    KS_REQUIRE_DISPLAY();
    FilterRig rig;
    GlobalSnapshotFilterDialog dialog (rig.data.get());
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (dialog.getName(), "Global Snapshot Filter");
    EXPECT_EQ (dialog.getContentComponent()->getBounds().getWidth(), 450);
    EXPECT_EQ (dialog.getContentComponent()->getHeight(), 500);

    dialog.getEditor().setSnapshot (rig.verse);
    dialog.showOnDesktop();
    EXPECT_TRUE (dialog.isOnDesktop());
    // Called directly, as the title bar's close button would do.
    dialog.closeButtonPressed();
    EXPECT_FALSE (dialog.isVisible());

    dialog.showOnDesktop();
    // Gives the window time to appear and take the focus before a key is sent to it.
    ui::pumpMessages (100);
    ui::typeKeys (dialog, { "Escape" });
    // The key arrives through the message loop, so the dialog is polled instead of being checked
    // at once.
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! dialog.isVisible(); }));
    // The editor and its snapshot outlive both ways of closing, so the dialog can be shown again
    // as it was.
    EXPECT_EQ (dialog.getEditor().getSnapshot(), rig.verse);
}
