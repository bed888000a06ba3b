/*
 * Shows the key-zone and filter tabs on the MIDI properties stored in a cue, so that edits in the
 * tabs go directly into the cue. Their change messages come back to the page, which marks the
 * project changed and refreshes. The two toggles are separate from the tabs' values and set only
 * whether the cue recalls them.
 */
#include "ui/cues/pages/processors/MidiRouteKeyFilter.h"

#include "cues/midi/MidiRouteCue.h"
#include "ui/cues/pages/CuePageWidgets.h"

MidiRouteKeyFilter::MidiRouteKeyFilter (Cue* editedCue, DataModule* data)
    : CueEditorContentBase (editedCue, data)
{
    cuepages::setUpToggle (recallFilterBtn, "recallFilterBtn", "Filter", this);
    recallFilterBtn.setTooltip ("When green, the filter  will be recalled in the cue");
    cuepages::setUpToggle (recallZonesBtn, "recallZonesBtn", "Key-Zones", this);
    recallZonesBtn.setTooltip ("When green, Key-zones will be recalled in the cue");

    for (auto* child : std::initializer_list<juce::Component*> { &keyZoneTab, &filterTab, &recallFilterBtn, &recallZonesBtn })
        addAndMakeVisible (child);

    recallZonesBtn.setBounds (8, 88, 96, 24);
    keyZoneTab.setLearnFromAllInputs (data);

    setSize (600, 400);
    refresh();
}

MidiRouteKeyFilter::~MidiRouteKeyFilter()
{
    // With the cue gone, its properties went with it and their key zone
    // ended its own learn: the tab must not reach them as it goes.
    if (auto* route = routeCue())
        route->getMidiProperties().removeChangeListener (this);
    else
        keyZoneTab.forgetMidiProperties();
}

MidiRouteCue* MidiRouteKeyFilter::routeCue() const
{
    return getCueAs<MidiRouteCue>();
}

void MidiRouteKeyFilter::refresh()
{
    auto* route = routeCue();

    if (route == nullptr)
        return;

    auto& properties = route->getMidiProperties();
    filterTab.setMidiProperties (&properties);
    // Repeated on each refresh without effect after the first time, because a JUCE broadcaster
    // keeps a listener only once.
    properties.addChangeListener (this);
    keyZoneTab.setMidiProperties (&properties);
    // Set silently, so that showing the cue's flags does not count as a click.
    recallZonesBtn.setToggleState (route->getRecallZones(), juce::dontSendNotification);
    recallFilterBtn.setToggleState (route->getRecallFilters(), juce::dontSendNotification);
}

void MidiRouteKeyFilter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* route = routeCue(); route != nullptr && source == &route->getMidiProperties())
        markProjectChanged();

    refresh();
}

void MidiRouteKeyFilter::buttonClicked (juce::Button* button)
{
    auto* route = routeCue();

    if (route == nullptr)
        return;

    // A toggle button has already switched when its click arrives, so this is the new state.
    if (button == &recallFilterBtn)
        route->setRecallFilters (recallFilterBtn.getToggleState());
    else if (button == &recallZonesBtn)
        route->setRecallZones (recallZonesBtn.getToggleState());
    else
        return;

    markProjectChanged();
}

void MidiRouteKeyFilter::resized()
{
    const auto w = (double) getWidth();
    // At width 600 each tab is 294 wide and the second starts at 300, which leaves a gap of 6.
    const auto tabWidth = juce::roundToInt (w * 0.4902);
    keyZoneTab.setBounds (0, 2, tabWidth, 88);
    filterTab.setBounds (juce::roundToInt (w * 0.5), 2, tabWidth, 88);
    recallFilterBtn.setBounds (juce::roundToInt (w * 0.5), 88, 64, 24);
}
