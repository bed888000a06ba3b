/*
 * Builds a tree of filter categories from a fixed table and lets the user switch them by clicking.
 * Items fetch the filter from their owner tree whenever they paint or are clicked, so a new filter
 * serves them all without rebuilding the tree. An item with sub-items acts as a group and passes
 * its key to the filter as the group's name; the others read and set their own key. With no filter
 * set, rows draw no text or colour, but groups still open and close.
 */
#include "ui/panels/snapshots/GsFilterTree.h"

#include "processors/snapshots/GlobalSnapshotFilter.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
struct Category
{
    const char* text;
    const char* parent; // null: at the top
    const char* key;    // a key, or a group's name
    bool openAtStart;
};

// A parent must stand above its children, because the constructor looks it up among the items
// already added and relies on finding it. It is named by its text, not its key: "Signal Chains",
// not "SignalChains". Texts should stay unique, as a search stops at the first match.
const Category categories[] = {
    { "Bypass & Processing", nullptr, "bypassProcessing", false },
    { "Plugin Settings", nullptr, "pluginSettings", false },
    { "Routing", nullptr, "Routing", false },
    { "Audio Routing", "Routing", "audioPatch", false },
    { "MIDI Routing", "Routing", "midiPatch", false },
    { "Audio Gain", nullptr, "pluginGain", false },
    { "Audio Mute", nullptr, "audioMute", false },
    { "Midi Mute", nullptr, "midiMute", false },
    { "Signal Chains", nullptr, "SignalChains", true },
    { "Chain Settings", "Signal Chains", "chainSettings", false },
    { "Plugin Order", "Signal Chains", "chainOrder", false },
    { "MIDI", nullptr, "MIDI", true },
    { "Modifiers", "MIDI", "midiModifers", false },
    { "Key Zones", "MIDI", "midiKeyZone", false },
    { "Filter", "MIDI", "midiFilter", false },
    { "Controller Maps", nullptr, "controllerMap", false },
    { "Workspaces", nullptr, "workspace", false },
    { "View Sets", nullptr, "viewSet", false },
    { "Tempo & Sync", nullptr, "tempoSync", false },
    { "Plugin chunks", nullptr, "pluginProgramChunk", false },
};

// Compares an item before its children and finishes one branch before the next. For "Key Zones" it
// passes Routing and Signal Chains with their children, then enters MIDI and finds the item after
// Modifiers. The starting item itself is not compared, so findItem cannot return the root.
GsFilterTreeItem* findBelow (const juce::TreeViewItem& parent, const juce::String& text)
{
    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        auto* item = dynamic_cast<GsFilterTreeItem*> (parent.getSubItem (i));

        if (item != nullptr && item->text == text)
            return item;

        if (item != nullptr)
            if (auto* found = findBelow (*item, text))
                return found;
    }

    return nullptr;
}
} // namespace

void paintFilterOpenCloseSign (juce::Graphics& g, const juce::TreeViewItem& item, int height, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (height * 0.8f);
    g.drawText (item.isOpen() ? "-" : "+", juce::Rectangle<int> (0, 0, 14, height), juce::Justification::centred, false);
}

//==============================================================================
GsFilterTreeItem::GsFilterTreeItem (const juce::String& itemText, GsFilterTree* owner, const juce::Identifier& itemKey)
    : text (itemText),
      ownerTree (owner),
      key (itemKey)
{
}

juce::Colour GsFilterTreeItem::getStateColour() const
{
    auto* filter = ownerTree->getFilter();

    if (filter == nullptr)
        return UiColours::itemBackground;

    // The sub-items present now decide whether this is a group, so a group without children would
    // be treated as a single key.
    if (getNumSubItems() == 0)
        return filter->isFiltered (key) ? UiColours::attention : UiColours::toggleOn;

    // 0 stands for a group recalled in full, 1 for one recalled in part and 2 for one not
    // recalled.
    switch (filter->getGroupState (key.toString()))
    {
        case 0: return UiColours::toggleOn;
        case 1: return GsFilterColours::partly;
        case 2: return UiColours::attention;
        default: return GsFilterColours::unknown;
    }
}

void GsFilterTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    const auto isGroup = getNumSubItems() > 0;

    if (ownerTree->getFilter() != nullptr)
    {
        const auto area = juce::Rectangle<int> (0, 0, width, height).toFloat();
        g.setColour (getStateColour());
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (UiColours::black);
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
        g.setFont (height * 0.8f);
        // A group's text starts at 17, clear of the 14 pixels the sign takes; an item without a
        // sign starts at 5.
        g.drawFittedText (text, juce::Rectangle<int> (isGroup ? 17 : 5, 0, width, height), juce::Justification::centredLeft, 1);
    }

    // Without a filter the sign stands on the tree's dark background, where
    // black would not read.
    if (isGroup)
        paintFilterOpenCloseSign (g, *this, height, ownerTree->getFilter() != nullptr ? UiColours::black : UiColours::white);
}

void GsFilterTreeItem::itemClicked (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // Tested before the filter, so that groups open without one. It holds for single keys too: a
    // click at x 19 does not switch the key, one at x 20 does.
    if (e.x < openCloseWidth)
    {
        setOpen (! isOpen());
        return;
    }

    auto* filter = ownerTree->getFilter();

    if (filter == nullptr)
        return;

    // Only a green group (state 0) passes true. An orange one passes false like a pink one, so a
    // mixed group is handled as if it were not recalled.
    if (getNumSubItems() > 0)
        filter->setGroupState (key.toString(), filter->getGroupState (key.toString()) == 0);
    else
        filter->setFiltered (key, ! filter->isFiltered (key));

    repaintItem();

    // A group's colour depends on its keys, so the row above may have changed as well. One level
    // up is enough, as the table nests no deeper.
    if (auto* parent = getParentItem())
        parent->repaintItem();
}

//==============================================================================
GsFilterTree::GsFilterTree() : juce::TreeView (juce::String())
{
    setRootItem (&rootItem);
    setRootItemVisible (false);
    setOpenCloseButtonsVisible (false);
    setIndentSize (10);

    for (const auto& category : categories)
    {
        auto* parent = category.parent != nullptr ? findBelow (rootItem, category.parent) : &rootItem;
        auto* item = new GsFilterTreeItem (category.text, this, category.key);
        parent->addSubItem (item);
    }

    // Runs as a second pass, when the groups already have their children.
    for (const auto& category : categories)
        if (category.openAtStart)
            findBelow (rootItem, category.text)->setOpen (true);

    setIndentSize (20);
}

GsFilterTree::~GsFilterTree()
{
    // TreeView does not own its root, and rootItem, being a member, is destroyed before the base
    // class, so the view must let go of it first. clearSubItems then deletes the items that the
    // constructor made with new and addSubItem handed over.
    setRootItem (nullptr);
    rootItem.clearSubItems();
}

GsFilterTreeItem* GsFilterTree::findItem (const juce::String& itemText) const
{
    return findBelow (rootItem, itemText);
}
