#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalSnapshotFilter;
class GsFilterTree;

// One aspect of a global snapshot's filter (a key), or a group of aspects
// (it then has the keys as sub-items). Green: recalled; pink: not recalled;
// orange: a group partly recalled.
class GsFilterTreeItem : public juce::TreeViewItem
{
public:
    GsFilterTreeItem (const juce::String& text, GsFilterTree* ownerTree, const juce::Identifier& key);

    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;

    // Left of this the click opens or closes the item instead of switching it.
    static constexpr int openCloseWidth = 20;

    // The colour of the item's state while the tree has a filter.
    juce::Colour getStateColour() const;

    const juce::String text;
    GsFilterTree* const ownerTree;
    const juce::Identifier key;
};

// The aspect categories of a global snapshot's filter, edited live: a click
// changes the filter at once. It does not listen to the filter; its owner
// repaints it after changes made elsewhere. Message thread only.
class GsFilterTree : public juce::TreeView
{
public:
    GsFilterTree();
    ~GsFilterTree() override;

    GlobalSnapshotFilter* getFilter() const noexcept { return filter; }
    void setFilter (GlobalSnapshotFilter* newFilter) { filter = newFilter; }

    // The item with that text, depth first, or null.
    GsFilterTreeItem* findItem (const juce::String& text) const;

private:
    GsFilterTreeItem rootItem { "root", this, "root" };
    GlobalSnapshotFilter* filter = nullptr; // the edited snapshot's, not owned

    JUCE_DECLARE_NON_COPYABLE (GsFilterTree)
};

namespace GsFilterColours
{
// A group whose keys are partly set.
inline const juce::Colour partly { 0xffffa500 };
// A group state no group has.
inline const juce::Colour unknown { 0xff212125 };
}

// Draws "-" for an open item and "+" for a closed one at the left of a row.
void paintFilterOpenCloseSign (juce::Graphics&, const juce::TreeViewItem&, int height, juce::Colour);
