/*
 * Collapsible section that switches a MIDI filter on or off and tells how many rules it holds.
 * refresh pulls the state out of the MIDI properties; clicks go the other way, into the filter and
 * then to the edit callback. Rules are edited in a nested modal loop, during which the tab may be
 * deleted or given other properties, so the code after the loop checks for both.
 */
#include "ui/panels/MidiFilterTab.h"

#include "processors/midi/MidiProperties.h"
#include "ui/panels/MidiFilterEditor.h"

MidiFilterTab::MidiFilterTab()
    : MidiTabBase ("filterButton", "Turn Midi Filter On/Off", "filterLabel", "Filter")
{
    titleLabel.setTooltip ("Filter out midi events going to this plugin");

    editFilterButton.setName ("editFilterButton");
    editFilterButton.setButtonText ("Edit");
    editFilterButton.setTooltip ("Edit the list of midi filters");
    editFilterButton.addListener (this);
    addAndMakeVisible (editFilterButton);

    setUpLabel (filterContent, "filterContent", "Filter is empty", 15.0f, juce::Colour (0xffffffff));
    filterContent.setTooltip ("Click Edit to change the filter");
    addAndMakeVisible (filterContent);

    setSize (233, expandedHeight);
}

MidiFilterTab::~MidiFilterTab() = default;

void MidiFilterTab::refresh()
{
    if (midiProperties == nullptr)
    {
        showSection (false);
        return;
    }

    showSection (midiProperties->getFilter().isEnabled());
    showSummary();
}

void MidiFilterTab::showSummary()
{
    const int count = midiProperties->getFilter().getNumRules();
    filterContent.setText (count == 0 ? juce::String ("Filter is empty") : "Filter has " + juce::String (count) + " " + "Items",
                           juce::dontSendNotification);
}

void MidiFilterTab::buttonClicked (juce::Button* button)
{
    if (midiProperties == nullptr)
        return;

    if (button == &powerButton)
    {
        // The new state comes from the filter itself, not from the button's toggle, which refresh
        // sets to match.
        auto& filter = midiProperties->getFilter();
        filter.setEnabled (! filter.isEnabled(), true);
        edited();
    }
    else if (button == &editFilterButton)
    {
        editFilter();
    }
}

int MidiFilterTab::editFilter()
{
#if JUCE_MODAL_LOOPS_PERMITTED
    if (midiProperties == nullptr)
        return 0;

    // Stays on the stack for the whole loop, hence handed over as non-owned content.
    MidiFilterEditor editor;
    editor.setFilter (&midiProperties->getFilter());

    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&editor);
    options.dialogTitle = "Midi Filter Editor";
    options.dialogBackgroundColour = juce::Colour (0xffd3d3d3);
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;

    // The dialog window is deleted when the loop ends, before the editor.
    // Only the summary follows the rules edited: the tab's size is its
    // owner's business, and a tab the owner lays out open stays open with
    // the filter off.
    juce::Component::SafePointer<MidiFilterTab> self (this);
    // Rule edits go straight to the filter, so a snapshot taken before and after the loop tells
    // whether anything changed.
    auto* shown = midiProperties;
    juce::ValueTree before ("MidiProperties");
    shown->writeToValueTree (before);
    const int result = options.runModal();

    // self is tested first: in a deleted tab, reading midiProperties would touch freed memory.
    if (self != nullptr && midiProperties != nullptr)
        showSummary();

    juce::ValueTree after ("MidiProperties");

    // shown is used again only while the tab still holds it, since after a switch those properties
    // may be gone.
    if (self != nullptr && midiProperties == shown)
    {
        shown->writeToValueTree (after);

        if (! after.isEquivalentTo (before))
            self->edited();
    }

    return result;
#else
    return 0;
#endif
}

void MidiFilterTab::resized()
{
    // At a width of 233 the button spans x 169 to 229. Both controls start below the collapsed
    // height of 30, so a collapsed tab clips them.
    editFilterButton.setBounds (getWidth() - 64, 33, 60, 22);
    filterContent.setBounds (0, 32, 150, 24);
}
