/*
 * Lists the controller maps and ties the highlighted row to the map id held by the cue. The list
 * box pulls its row count and names from the controller manager through the model methods, so no
 * copy of the maps is kept here. refresh goes from the cue to the list, and a click goes from the
 * list to the cue.
 */
#include "ui/cues/pages/references/ControllerMapCueEditor.h"

#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "cues/LayoutCues.h"
#include "project/DataModule.h"
#include "ui/toolkit/lists/ListRowPainters.h"

namespace
{
ControllerManager* controllersOf (DataModule* data)
{
    return data != nullptr ? data->getControllerManager() : nullptr;
}
} // namespace

ControllerMapCueEditor::ControllerMapCueEditor (Cue* editedCue, DataModule* data)
    : CueEditorContentBase (editedCue, data)
{
    // The list must exist before setSize below, whose call to resized dereferences it.
    mapList = std::make_unique<juce::ListBox> ("mapList", this);
    addAndMakeVisible (*mapList);
    setSize (600, 400);
    refresh();
}

ControllerMapCueEditor::~ControllerMapCueEditor()
{
    mapList = nullptr;
}

void ControllerMapCueEditor::refresh()
{
    // The row count is brought up to date first, so that a map added since the last refresh has a
    // row to select.
    mapList->updateContent();
    auto* mapCue = getCueAs<ControllerMapCue>();
    auto* controllers = controllersOf (dataModule);

    if (mapCue == nullptr || controllers == nullptr)
        return;

    if (auto* map = controllers->getMapById (mapCue->getMapId()))
    {
        const auto row = controllers->indexOfMap (map);
        // Selecting here writes nothing back to the cue, since storing hangs on the click callback
        // alone. The arguments allow scrolling and drop any other selection.
        mapList->selectRow (row, false, true);
        mapList->scrollToEnsureRowIsOnscreen (row);
    }
}

int ControllerMapCueEditor::getNumRows()
{
    auto* controllers = controllersOf (dataModule);
    return controllers != nullptr ? controllers->getNumMaps() : 0;
}

void ControllerMapCueEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* controllers = controllersOf (dataModule);
    auto* map = controllers != nullptr ? controllers->getMap (row) : nullptr;
    // A row without a map is still painted, with an empty name.
    paintListRow (map != nullptr ? map->getName() : juce::String(), row, g, width, height, selected, {}, {}, 3);
}

void ControllerMapCueEditor::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    auto* controllers = controllersOf (dataModule);
    auto* map = controllers != nullptr ? controllers->getMap (row) : nullptr;
    auto* mapCue = getCueAs<ControllerMapCue>();

    // The same map again still announces itself: every view of the cue
    // shows the click was taken.
    if (map != nullptr && mapCue != nullptr)
    {
        mapCue->setMapId (map->getMapId());
        markProjectChanged();
    }
}

void ControllerMapCueEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (juce::Font (18.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    g.drawText ("Select Controller Map:", juce::Rectangle<int> (2, 4, 200, 20), juce::Justification::centredLeft, true);
}

void ControllerMapCueEditor::resized()
{
    // At 600 by 400 the list is 300 wide and 370 high, ending 2 pixels above the bottom edge.
    mapList->setBounds (2, 28, juce::roundToInt (getWidth() * 0.5), getHeight() - 30);
}
