/*
 * Fills the cue toolbar with draggable tools, all described by one table. A cue type id from that
 * table is at once the toolbar item id, the key to the tool's texts and the end of its icon's
 * name. The toolbar creates its factory, asks it for the default ids and gets one tool per id from
 * createItem. Pressing a tool starts a drag with the tool itself as the source, so the receiver
 * can ask it for a new cue.
 */
#include "ui/cues/CueListToolbar.h"

#include "resources/Icons.h"

namespace
{
// The texts are kept untranslated and double as translation keys; createItem translates them when
// it makes a tool. Changing a text here therefore also changes the key that a translation has to
// match.
struct ToolText
{
    int typeId;
    const char* label;
    const char* tooltip;
};

// In the order the tools stand.
const ToolText toolTexts[] = {
    { 16, "Cue Group", "Drag to create a Cue Group\nThis cue can contain other cues " },
    { 18, "Global Snapshot", "Drag to create a Global Snapshot Cue\nThis cue lets you recall a Global Snapshot" },
    { 17, "Plugin Snapshot", "Drag to create a Plugin Snapshot Cue\nThis cue lets you recall a snapshot on a specific plugin" },
    { 25, "Midi Mute", "Drag to create a Midi Mute Cue\nThis cue lets you set the Midi Mute state of all plugins" },
    { 24, "Midi Patch", "Drag to create a Midi Patch Cue\nThis cue lets you set the Midi Patch and Midi Modifiers of a specific plugin or chain" },
    { 23, "Midi Send", "Drag to create a Midi Send Cue\nThis cue lets you output midi data" },
    { 34, "Send OSC", "Drag to create a OSC Send Cue\nThis cue lets you output OSC data" },
    { 19, "Route Action", "Drag to create a Route Cue\nThis cue lets you set the Audio Patch of a specific plugin or chain" },
    { 20, "Gain Cue", "Drag to create a Gain Cue\nThis cue lets you set the input and output gain and mute-state of a plugin or chain (optionally with a fade)" },
    { 21, "Plugin State Change", "Drag to create a Plugin State Cue\nThis cue lets you set the Bypass, On/Off-state and Mute-states of a specific plugin" },
    { 22, "Tempo Change", "Drag to create a Tempo Cue\nThis cue lets you change the current project tempo" },
    { 30, "Controller Map Cue", "Drag to create a Controller Map Cue\nThis cue lets you change the current Controller Map" },
    { 29, "ViewSet Cue", "Drag to create a ViewSet Cue\nThis cue lets you change the current ViewSet" },
    { 28, "Workspace Cue", "Drag to create a Workspace Cue\nThis cue lets you change the current Workspace" },
    { 31, "Audio Playback Cue", "Drag to create an Audio Cue\nThis cue lets you play back an audio file" },
    { 32, "Stop Audio Cue", "Drag to create an Stop Audio Cue\nThis cue lets you stop audio play back cues" },
    { 33, "Fade Audio Cue", "Drag to create an Audio Fade Cue\nThis cue lets you set the volume of Audio Playback Cues" },
    { 27, "Comment", "Drag to create a Comment Cue\nThis is just an empty cue that displays text" },
    { 26, "Cue List Cue", "Drag to create a Cue List Cue\nThis cue lets you control this or other Cue Lists" },
};

// The result points into the static table, so it stays valid and must not be deleted. An id that
// is not listed gives null, which createItem passes on as "no such tool".
const ToolText* findToolText (int typeId)
{
    for (auto& text : toolTexts)
        if (text.typeId == typeId)
            return &text;

    return nullptr;
}
} // namespace

// Two cases lead to the generic drawing: an id outside 16 to 34, and an id in that range for which
// no icon could be created. So 25 first tries "cue-type-25", while 40 goes straight to the generic
// one. A new cue type beyond 34 needs this range widened as well as a table row.
std::unique_ptr<juce::Drawable> getCueTypeIcon (int cueTypeId)
{
    if (cueTypeId >= 16 && cueTypeId <= 34)
        if (auto icon = Icons::create ("cue-type-" + juce::String (cueTypeId)))
            return icon;

    return Icons::create ("cue-type-generic");
}

//==============================================================================
const juce::Array<int>& CueListToolFactory::getToolOrder()
{
    // Built from the table on the first call and kept for the rest of the run, so the returned
    // reference stays valid.
    static const juce::Array<int> order = [] {
        juce::Array<int> ids;

        for (auto& text : toolTexts)
            ids.add (text.typeId);

        return ids;
    }();

    return order;
}

void CueListToolFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    ids.addArray (getToolOrder());
}

// The same ids as the full set, so each tool stands in the bar from the start, in table order.
void CueListToolFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    ids.addArray (getToolOrder());
}

juce::ToolbarItemComponent* CueListToolFactory::createItem (int itemId)
{
    auto* text = findToolText (itemId);

    if (text == nullptr)
        return nullptr;

    // The id goes in twice, once as the toolbar's item id and once as the cue type the tool will
    // create. The toolbar that asked for the tool takes ownership of it.
    auto* tool = new CueListToolItem (itemId, TRANS (text->label), getCueTypeIcon (itemId), nullptr, itemId);
    tool->setTooltip (TRANS (text->tooltip));
    return tool;
}

//==============================================================================
CueListToolItem::CueListToolItem (int itemId, const juce::String& label, std::unique_ptr<juce::Drawable> normalImage,
                                  std::unique_ptr<juce::Drawable> toggledOnImage, int typeId)
    : juce::ToolbarButton (itemId, label, std::move (normalImage), std::move (toggledOnImage)),
      cueTypeId (typeId)
{
}

bool CueListToolItem::getToolbarItemSizes (int toolbarDepth, bool, int& preferredSize, int& minSize, int& maxSize)
{
    // Equal preferred, minimum and maximum sizes make the tool a fixed square: a bar 40 deep gives
    // 40 by 40, and the toolbar can neither stretch nor squeeze it.
    preferredSize = minSize = maxSize = toolbarDepth;
    return true;
}

// Starts the drag on the press itself, with no distance to cover first. The empty image makes the
// container draw a snapshot of this tool, the false keeps the drag from going to other windows,
// and passing the event's source ties the drag to the pointer that pressed.
void CueListToolItem::mouseDown (const juce::MouseEvent& e)
{
    // The button's own press handling is left out on purpose: a tool never
    // shows as pressed and never fires a click.
    auto* toolbar = dynamic_cast<juce::Toolbar*> (getParentComponent());

    if (toolbar == nullptr)
        return;

    // The toolbar is a drag container itself (for its customisation); the
    // drag belongs to the view around it, whose tree takes the drop.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (toolbar))
        container->startDragging (dragDescription, this, juce::ScaledImage(), false, nullptr, &e.source);
}

//==============================================================================
CuelistToolbar::CuelistToolbar()
    : factory (std::make_unique<CueListToolFactory>())
{
    // Calls back into the factory for the ids and the tools, so the factory has to exist already;
    // the initialiser list sees to that.
    addDefaultItems (*factory);
}

// The tools belong to the juce::Toolbar base, which is destroyed after this class's members.
// Without the explicit clear the factory would go first.
CuelistToolbar::~CuelistToolbar()
{
    // The tools were made by the factory; they go before it does.
    clear();
    factory.reset();
}
