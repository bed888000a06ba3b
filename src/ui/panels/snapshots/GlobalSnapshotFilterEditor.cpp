/*
 * Edits the filter of one snapshot in place. setSnapshot points both trees at the snapshot and
 * gives the filter tree a raw pointer to the filter inside it, so repaintTrees has to drop that
 * pointer once the weak reference has become null. The All and None buttons write straight into
 * the snapshot's filter and then repaint the trees, while the presets button opens a menu whose
 * answer arrives later in presetsMenuItemChosen.
 */
#include "ui/panels/snapshots/GlobalSnapshotFilterEditor.h"

#include "processors/snapshots/GlobalSnapshot.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
void setUpLabel (juce::Label& label, float fontHeight, juce::Rectangle<int> bounds)
{
    label.setFont (juce::Font (fontHeight, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, UiColours::white);
    label.setColour (juce::TextEditor::textColourId, UiColours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    label.setBounds (bounds);
}
} // namespace

GlobalSnapshotFilterEditor::GlobalSnapshotFilterEditor (GlobalSnapshot* snapshotToEdit, DataModule* data)
    : processorTree ("pluginTree", *data),
      dataModule (data)
{
    setUpLabel (functionsLabel, 17.0f, { 0, 38, 150, 18 });
    processorTree.setName ("pluginFilter");
    setUpLabel (pluginsLabel, 17.0f, { 229, 38, 150, 18 });
    filterTree.setName ("filterTree");
    setUpLabel (titleLabel, 18.0f, { 0, 0, 184, 24 });
    setUpLabel (recalledLabel, 15.0f, { 13, 18, 80, 24 });
    setUpLabel (notRecalledLabel, 15.0f, { 91, 18, 88, 24 });

    presetsButton.setName ("presetsButton");
    presetsButton.setImages (Icons::get ("settings"), nullptr, nullptr);
    allButton.setButtonText ("All");
    noneButton.setButtonText ("None");

    // Being members, the children are shown here but not owned by the component.
    for (auto* child : std::initializer_list<juce::Component*> { &functionsLabel, &processorTree, &pluginsLabel, &filterTree, &titleLabel,
                                                                 &recalledLabel, &notRecalledLabel, &presetsButton, &allButton, &noneButton })
        addAndMakeVisible (child);

    for (auto* button : std::initializer_list<juce::Button*> { &presetsButton, &allButton, &noneButton })
        button->addListener (this);

    // This also loads the list's default filter, so making an editor reaches beyond the editor
    // itself.
    readPresets();
    setSnapshot (snapshotToEdit);
    // Setting the size comes last because it triggers resized, which places the trees and buttons.
    setSize (450, 500);
}

GlobalSnapshotFilterEditor::~GlobalSnapshotFilterEditor() = default;

void GlobalSnapshotFilterEditor::setSnapshot (GlobalSnapshot* newSnapshot)
{
    // The weak reference is set before the trees, because repaintTrees at the end reads it and
    // would clear the new filter again if it were still null.
    snapshot = newSnapshot;
    setEnabled (newSnapshot != nullptr);
    processorTree.setSnapshot (newSnapshot);
    filterTree.setFilter (newSnapshot != nullptr ? &newSnapshot->getFilter() : nullptr);
    repaintTrees();
}

void GlobalSnapshotFilterEditor::repaintTrees()
{
    // Without the snapshot its filter is gone too: the tree must not keep it.
    if (snapshot == nullptr)
        filterTree.setFilter (nullptr);

    filterTree.repaint();
    processorTree.repaint();
}

void GlobalSnapshotFilterEditor::paint (juce::Graphics& g)
{
    // The two squares are the colour key for the "Recalled" and "Not Recalled" labels, whose
    // bounds start 8 pixels to the right of each.
    g.setColour (juce::Colour (0xeb99ff00));
    g.fillRoundedRectangle (5.0f, 26.0f, 10.0f, 10.0f, 2.0f);
    g.setColour (juce::Colour (0xffff097a));
    g.fillRoundedRectangle (83.0f, 26.0f, 10.0f, 10.0f, 2.0f);
}

void GlobalSnapshotFilterEditor::resized()
{
    // At the height of 500 both trees are 437 high and end at 493, 7 pixels above the bottom edge.
    processorTree.setBounds (233, 56, 207, getHeight() - 63);
    filterTree.setBounds (4, 56, 220, getHeight() - 63);
    presetsButton.setBounds (getWidth() - 53, 4, 49, 25);
    allButton.setBounds (getWidth() - 158, 4, 49, 24);
    noneButton.setBounds (getWidth() - 106, 4, 49, 24);
}

void GlobalSnapshotFilterEditor::buttonClicked (juce::Button* button)
{
    if (button == &presetsButton)
    {
        // The menu answers after this method has returned, when the editor may already be deleted;
        // the safe pointer is null in that case.
        juce::Component::SafePointer<GlobalSnapshotFilterEditor> self (this);
        createPresetsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetsButton), [self] (int itemId) {
            if (self != nullptr)
                self->presetsMenuItemChosen (itemId);
        });
        return;
    }

    if (snapshot == nullptr)
        return;

    if (button == &allButton)
        snapshot->getFilter().selectAll (*dataModule);
    else if (button == &noneButton)
        snapshot->getFilter().deselectAll (*dataModule);

    repaintTrees();
}
