/*
 * Looks up the editor pages for three cue types by type id, builds each page through its table
 * entry, and compares tab name, concrete class, cue and size with the expected row.
 */
#include "SnapshotPagesRig.h"
#include "cues/TempoChangeCue.h"
#include "cues/processors/SnapshotCues.h"
#include "ui/cues/editor/CueEditorPages.h"
#include "ui/cues/pages/snapshots/GlobalsnapshotCueEditor.h"
#include "ui/cues/pages/snapshots/PluginSnapshotCueContent.h"
#include "ui/cues/pages/snapshots/PluginSnapshotFilterEditor.h"
#include "ui/cues/pages/snapshots/TempoCueContent.h"

#include <typeinfo>

// Each of these cue types finds its pages, in order, in the cue editor's table.
TEST (SnapshotCuePages, EachTypeFindsItsTabsInOrder)
{
    SnapshotPagesRig rig;

    struct Case
    {
        Cue* cue;
        juce::StringArray tabs;
        // Parallel to tabs: entry i is the class behind tab i. Both need the same length, because
        // only the tab count is compared with the table.
        std::vector<const std::type_info*> pages;
    };

    const Case cases[] = {
        { rig.addCue<PluginSnapshotCue>(), { "Plugin Snapshot Settings", "Snapshot Filter" },
          { &typeid (PluginSnapshotCueContent), &typeid (PluginSnapshotFilterEditor) } },
        { rig.addCue<GlobalSnapshotCue>(), { "Global Snapshot" }, { &typeid (GlobalsnapshotCueEditor) } },
        { rig.addCue<TempoChangeCue>(), { "Tempo Settings" }, { &typeid (TempoCueContent) } },
    };

    for (const auto& c : cases)
    {
        const auto pages = getCueEditorPages (c.cue->getTypeId());
        // Fatal, since the loop below indexes the expected row by the table's size.
        ASSERT_EQ (pages.size(), (size_t) c.tabs.size()) << c.cue->getTypeId();

        for (size_t i = 0; i < pages.size(); ++i)
        {
            EXPECT_EQ (pages[i].tabName, c.tabs[(int) i]);
            std::unique_ptr<CueEditorContentBase> page (pages[i].create (c.cue, rig.data.get()));
            // A null page must stop here, as typeid on a dereferenced null pointer throws.
            ASSERT_NE (page, nullptr);
            // Compares the dynamic type exactly, so a subclass of the expected page would fail.
            EXPECT_EQ (typeid (*page), *c.pages[i]) << pages[i].tabName;
            EXPECT_EQ (page->getCue(), c.cue);
            EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
        }
    }
}
