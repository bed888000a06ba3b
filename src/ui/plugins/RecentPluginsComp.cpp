/*
 * Shows the plug-ins of the manager's recent list as a single column of tiles and closes the
 * call-out box around it when the grid reports a change. The recent list holds identifier strings,
 * so refresh() looks them up among the known types and hands the matches to the grid, then lays
 * everything out again through resized().
 */
#include "ui/plugins/RecentPluginsComp.h"

#include "processors/plugins/PluginManager.h"

namespace
{
const juce::Colour stripBackground (0xff313131);
}

RecentPluginsComp::RecentPluginsComp (PluginManager& manager) : pluginManager (manager)
{
    grid.setName ("plugList");
    label.setName ("recentLabel");
    addAndMakeVisible (grid);
    addAndMakeVisible (label);

    label.setText (TRANS ("Recent:"), juce::dontSendNotification);
    label.setFont (juce::Font (18.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    label.setBounds (1, 0, 150, 24);

    refresh();
    // Registered after the first fill, so nothing the grid might announce while it is being filled
    // reaches the callback.
    grid.addChangeListener (this);
    setSize (600, 400);
}

RecentPluginsComp::~RecentPluginsComp()
{
    grid.removeChangeListener (this);
}

void RecentPluginsComp::refresh()
{
    const auto recent = pluginManager.getRecentPlugins();
    grid.clearPlugins();

    // The known types are copied under the list's own lock.
    const auto known = pluginManager.getKnownPlugins().getTypes();

    // Going through the recent list on the outside keeps its order in the tiles; the break leaves
    // one tile for an identifier that several known types match.
    for (const auto& identifier : recent)
    {
        for (const auto& type : known)
        {
            if (type.matchesIdentifierString (identifier))
            {
                grid.addPlugin (type);
                break;
            }
        }
    }

    resized();
}

void RecentPluginsComp::resized()
{
    // At 600 by 400 the grid is 598 by 377 from y 22, leaving one pixel free at the bottom, and
    // its cells are 596 wide.
    grid.setBounds (1, 22, getWidth() - 2, getHeight() - 23);
    // One column: each tile as wide as the grid leaves room for.
    grid.setCellWidth (grid.getWidth() - 2);
}

void RecentPluginsComp::paint (juce::Graphics& g)
{
    g.fillAll (stripBackground);
}

void RecentPluginsComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->exitModalState (0);
}
