/*
 * Paints the rows, interprets clicks on them and supplies the button strip of processor and
 * program-command rows. An item copies its ids out of its node in setNode() and from then on asks
 * the tree for the assignment state each time it paints. A group has no assignment of its own and
 * reports what the parameter rows beneath it answer. The painted boxes and the click zones are
 * worked out separately, so moving one means checking the other. The button strip keeps no mapping
 * state beyond a toggle, and passes its presses to the tree with the row's controllable id.
 */
#include "ui/controllers/map/ControllerMapTreeItem.h"

#include "resources/Icons.h"
#include "ui/controllers/map/ControllerMapTree.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// These names must match the properties of the nodes that the manager's parameter tree is made of.
// A property that is absent falls back to the default given where it is read.
const juce::Identifier controllableIdKey ("ctrl_ControllableId");
const juce::Identifier parameterIdKey ("ctrl_ParameterId");
const juce::Identifier parameterNameKey ("ctrl_ParameterName");
const juce::Identifier isProcessorKey ("ctrl_isProcessor");

const juce::Colour assignedElsewhere { 0xff164725 };
const juce::Colour mapBoxMine { 0xff646464 };
const juce::Colour boxDark { 0xff3c3c3c };
} // namespace

ControllerMapTreeItem::ControllerMapTreeItem (ControllerMapTree& owner) : tree (owner)
{
}

// The ids are copied here and not read again if the node changes later. A missing parameter id
// becomes 0, which counts as a valid id, so it is the "unknown" controllable id that keeps such a
// row from being assigned.
void ControllerMapTreeItem::setNode (const juce::ValueTree& newNode)
{
    node = newNode;
    controllableId = node.getProperty (controllableIdKey, "unknown").toString();
    parameterId = (int) node.getProperty (parameterIdKey, 0);
}

// Takes the question as a pointer to a member function, so one recursion serves both public tests.
// A group's own ids are not asked about. For a group of three parameters with the second assigned,
// the loop stops at the second and answers true. The cast relies on buildItem() adding nothing but
// ControllerMapTreeItem objects.
bool ControllerMapTreeItem::anyParameterBelow (bool (ControllerMapTree::*isAssigned) (const juce::String&, int) const) const
{
    if (getNumSubItems() == 0)
        return (tree.*isAssigned) (controllableId, parameterId);

    for (int i = 0; i < getNumSubItems(); ++i)
        if (static_cast<ControllerMapTreeItem*> (getSubItem (i))->anyParameterBelow (isAssigned))
            return true;

    return false;
}

bool ControllerMapTreeItem::isAssignedToCurrentControl() const
{
    return anyParameterBelow (&ControllerMapTree::isAssignedToCurrentControl);
}

bool ControllerMapTreeItem::isAssignedToAnyControl() const
{
    return anyParameterBelow (&ControllerMapTree::isAssignedToAnyControl);
}

// Recognised by its display name. If that text changes in the node, the row is no longer found
// here and loses its buttons, unless it is marked as a processor.
bool ControllerMapTreeItem::isProgramActionsNode() const { return getParameterName() == "Kestrum Commands"; }
bool ControllerMapTreeItem::isProcessorNode() const { return (bool) node.getProperty (isProcessorKey, false); }
juce::String ControllerMapTreeItem::getParameterName() const { return node.getProperty (parameterNameKey, "Unknown").toString(); }
bool ControllerMapTreeItem::isMappable() const { return controllableId != "unknown" && parameterId >= 0; }

// Openness is saved and restored under this name, so it has to come out the same after a rebuild
// and differ between sibling rows. Id "abc", parameter 3 and name "Gain" give "abc-3Gain".
juce::String ControllerMapTreeItem::getUniqueName() const
{
    return controllableId + "-" + juce::String (parameterId) + getParameterName();
}

int ControllerMapTreeItem::getItemHeight() const
{
    return ControllerMapTree::rowHeight;
}

std::unique_ptr<juce::Component> ControllerMapTreeItem::createItemComponent()
{
    if (isProcessorNode() || isProgramActionsNode())
        return std::make_unique<ControllerMapParentItem> (tree, node);

    return nullptr;
}

// The current control wins: a row that is both mine and other gets the colour for mine.
juce::Colour ControllerMapTreeItem::backgroundFor (bool hasSubItems, bool mine, bool other)
{
    if (mine)
        return hasSubItems ? UiColours::output : UiColours::toggleOn;

    if (other)
        return assignedElsewhere;

    return hasSubItems ? UiColours::itemBackground.brighter (0.3f) : UiColours::itemBackground;
}

void ControllerMapTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    const bool group = getNumSubItems() > 0;
    const bool mine = isAssignedToCurrentControl();
    const auto w = (float) width, h = (float) height;

    // The second search is skipped when the first has already decided the colour, which saves
    // walking a group's rows twice.
    g.setColour (backgroundFor (group, mine, ! mine && isAssignedToAnyControl()));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (UiColours::black);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);

    const auto ink = mine ? UiColours::black : UiColours::white;
    int x = 0;

    if (! group && isMappable())
    {
        g.setColour (mine ? mapBoxMine : boxDark);
        g.fillRoundedRectangle (1.0f, 1.0f, 53.0f, h - 2.0f, 2.0f);
        g.setColour (mine ? UiColours::black : UiColours::toggleOn);
        g.setFont (0.6f * h);
        g.drawText ("Map", 1, 1, 53, height, juce::Justification::centredTop, false);

        if (mine)
        {
            // The box is four row heights wide and ends 4 pixels before the right edge. At a
            // height of 24 it is 96 wide and starts at width - 100.
            const juce::Rectangle<float> box (w - 4.0f * h - 4.0f, 1.0f, 4.0f * h, h - 2.0f);
            g.setColour (boxDark);
            g.fillRoundedRectangle (box, 2.0f);
            g.setColour (UiColours::white);
            g.drawText ("Transform", box, juce::Justification::centred, false);
        }

        x = 55;
    }

    // The name starts at 17 on a group, clear of the sign drawn below, at 60 (55 + 5) beside a Map
    // box, and at 5 on a parameter row that cannot be mapped.
    x += group ? 17 : 5;
    g.setColour (ink);
    g.setFont (0.7f * h);
    g.drawText (getParameterName(), x, 0, width - x, height, juce::Justification::centredLeft, true);

    // The tree's own open and close buttons are switched off, so the row draws the sign itself and
    // itemClicked() does the opening.
    if (group)
        g.drawText (isOpen() ? "-" : "+", 0, 0, 14, height, juce::Justification::centred, false);
}

void ControllerMapTreeItem::itemClicked (const juce::MouseEvent& e)
{
    // The event is relative to the row's indented start.
    const auto row = getItemPosition (false);

    if (e.x < ControllerMapTree::mapZoneWidth)
    {
        // On a group the left zone opens or closes it and must return before the assignment code,
        // since a group has no parameter to assign.
        if (getNumSubItems() > 0)
        {
            setOpen (! isOpen());
            return;
        }

        // Shift or Ctrl keeps the control's other assignments. The whole tree is repainted
        // afterwards, because the groups above and the rows that lost an assignment change colour
        // too.
        tree.toggleAssignment (controllableId, parameterId, ! (e.mods.isShiftDown() || e.mods.isCtrlDown()));
        tree.repaint();
    }
    else if (e.x > row.getWidth() - ControllerMapTree::transformZoneWidth)
    {
        // On a row 400 wide this is reached for x above 304. A row the current control does not
        // drive has no transform, so nothing opens. The position is taken relative to the visible
        // tree, as the conversion to screen coordinates needs.
        tree.showTransformEditor (controllableId, parameterId, tree.localAreaToGlobal (getItemPosition (true)));
    }
}

//==============================================================================
ControllerMapParentItem::ControllerMapParentItem (ControllerMapTree& owner, const juce::ValueTree& rowNode)
    : tree (owner), node (rowNode), controllableId (rowNode.getProperty (controllableIdKey, "unknown").toString())
{
    setInterceptsMouseClicks (false, true);

    // Creates a button, registers this component as its listener and adds it as a child. The
    // caller must keep the returned pointer, which is the sole owner. A button whose icon is not
    // found just goes without an image.
    auto make = [this] (const char* name, const char* tooltip, const char* text, const char* icon) {
        auto button = std::make_unique<IconButton> (name, tooltip);
        button->setButtonText (text);

        if (icon != nullptr)
            if (auto* drawable = Icons::get (icon))
                button->setImages (drawable, nullptr, nullptr);

        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };

    selectedModeButton = make ("SelectedModeButton", "Only use this map if the plugin/chain is selected", "Only If Selected", nullptr);
    selectedModeButton->setColour (IconButton::backgroundOnColourId, UiColours::toggleOn);
    loadButton = make ("LoadButton", "Apply Map Preset", "", "map-preset-recall");
    saveButton = make ("SaveButton", "Save Map Preset. For later use with same plugin-type.\nThe presets are stored along with the controller", "", "map-preset-save");
    applyToAllButton = make ("ApplyToAllButton", "Copy this mapping to all plugins of the same type", "Apply to all", nullptr);

    // Set silently, because this component already listens to the button: a notification would
    // arrive in buttonClicked() and flip the mode in the map.
    selectedModeButton->setToggleState (tree.getSelectMode (controllableId), juce::dontSendNotification);

    // Program commands keep just the two preset buttons. Those stay where they are, since
    // resized() places buttons at fixed distances from the right edge.
    if (controllableId == "ProgramActions")
    {
        selectedModeButton->setVisible (false);
        applyToAllButton->setVisible (false);
    }
}

ControllerMapParentItem::~ControllerMapParentItem() = default;

void ControllerMapParentItem::buttonClicked (juce::Button* button)
{
    if (button == selectedModeButton.get())
    {
        tree.toggleSelectMode (controllableId);
        // Read back from the map and not assumed, so the button stays off when there is no active
        // map to change.
        selectedModeButton->setToggleState (tree.getSelectMode (controllableId), juce::dontSendNotification);
    }
    else if (button == saveButton.get())
    {
        tree.saveMapPreset (controllableId);
    }
    else if (button == loadButton.get())
    {
        tree.showMapPresets (controllableId, *loadButton);
    }
    else if (button == applyToAllButton.get())
    {
        tree.applyToAll (controllableId);
    }
}

// Placed from the right edge inwards. In a strip 400 by 24, Only If Selected covers 295 to 395,
// load 271 to 295, save 247 to 271 and Apply to all 145 to 245.
void ControllerMapParentItem::resized()
{
    const auto w = getWidth(), h = getHeight();
    selectedModeButton->setBounds (w - 105, 0, 100, h);
    loadButton->setBounds (w - h - 105, 0, h, h);
    saveButton->setBounds (w - 2 * h - 105, 0, h, h);
    applyToAllButton->setBounds (w - 2 * h - 207, 0, 100, h);
}
