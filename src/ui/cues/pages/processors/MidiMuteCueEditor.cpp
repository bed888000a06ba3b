/*
 * Lets the user decide, processor by processor, whether a cue mutes MIDI, un-mutes it or leaves it
 * alone. The list keeps no state of its own: the cue is asked again for each paint and click, and
 * row numbers are turned into processors by one shared mapping, plug-ins first and chains after
 * them. Clicks and the two buttons write straight into the cue and then report the edit.
 */
#include "ui/cues/pages/processors/MidiMuteCueEditor.h"

#include "cues/processors/ProcessorStateCues.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"
#include "ui/cues/pages/CuePageWidgets.h"
#include "ui/toolkit/lists/ListRowPainters.h"
#include "ui/toolkit/looks/UiColours.h"

MidiMuteCueEditor::MidiMuteCueEditor (Cue* editedCue, DataModule* data)
    : CueEditorContentBase (editedCue, data)
{
    cuepages::setUpLabel (mutedLabel, "new label", "Muted:");
    cuepages::setUpLabel (notMutedLabel, "new label", "Not Muted:");
    // Right-justified so that the text ends beside the green square painted at x 172.
    notMutedLabel.setJustificationType (juce::Justification::centredRight);

    btnClear.setName ("btnClear");
    btnClear.setButtonText ("Clear All");
    // The cue then leaves every processor's MIDI mute alone: it un-mutes none.
    btnClear.setTooltip ("Leave every processor's MIDI mute as it is");
    btnAll.setName ("btnAll");
    btnAll.setButtonText ("Mute All");
    btnAll.setTooltip ("Midi-Mute All Plugins");

    for (auto* button : { &btnClear, &btnAll })
        button->addListener (this);

    listBox.setName ("listBox");
    listBox.setModel (this);

    for (auto* child : std::initializer_list<juce::Component*> { &mutedLabel, &notMutedLabel, &btnClear, &btnAll, &listBox })
        addAndMakeVisible (child);

    mutedLabel.setBounds (3, -1, 72, 24);
    notMutedLabel.setBounds (86, -1, 88, 24);

    listBox.updateContent();
    setSize (600, 400);
}

MidiMuteCueEditor::~MidiMuteCueEditor()
{
    // The list box holds a plain pointer to this page as its model, so it is cleared while the
    // page is still whole, before the members and the model base are destroyed.
    listBox.setModel (nullptr);
}

MidiMuteCue* MidiMuteCueEditor::muteCue() const
{
    return getCueAs<MidiMuteCue>();
}

void MidiMuteCueEditor::refresh()
{
    listBox.updateContent();
    listBox.repaint();
}

int MidiMuteCueEditor::getNumPlugins() const
{
    // A missing data module counts as no plug-ins, which is what lets getProcessorForRow use
    // dataModule without a check of its own.
    auto* plugins = dataModule != nullptr ? dataModule->getPluginManager() : nullptr;
    return plugins != nullptr ? plugins->getNumPlugins() : 0;
}

int MidiMuteCueEditor::getNumChains() const
{
    auto* chains = dataModule != nullptr ? dataModule->getAudioCore()->getChainManager() : nullptr;
    return chains != nullptr ? chains->getNumChains() : 0;
}

KsProcessorBase* MidiMuteCueEditor::getProcessorForRow (int row) const
{
    // A negative row would pass the "row < numPlugins" test below and reach getPlugin.
    if (row < 0)
        return nullptr;

    const auto numPlugins = getNumPlugins();

    // With 3 plug-ins and 2 chains, row 2 is the last plug-in, rows 3 and 4 are chains 0 and 1,
    // and row 5 gives null.
    if (row < numPlugins)
        return dataModule->getPluginManager()->getPlugin (row);

    if (row - numPlugins < getNumChains())
        return dataModule->getAudioCore()->getChainManager()->getChain (row - numPlugins);

    return nullptr;
}

int MidiMuteCueEditor::getNumRows()
{
    return muteCue() != nullptr ? getNumPlugins() + getNumChains() : 0;
}

void MidiMuteCueEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    auto* mute = muteCue();
    auto* processor = getProcessorForRow (row);

    if (mute == nullptr || processor == nullptr)
        return;

    const auto id = processor->getProcessorId();
    juce::Colour background, text;

    // isProcessorMuted tells whether the cue holds an entry for the processor at all; getMuteState
    // tells which way that entry goes. Without an entry both colours stay default-constructed.
    if (mute->isProcessorMuted (id))
    {
        background = mute->getMuteState (id) ? UiColours::attention : UiColours::toggleOn;
        text = UiColours::black;
    }

    // Selection is never drawn: a row's colour is its state alone.
    paintListRow (processor->getName(), row, g, width, height, false, background, text, 3);
}

void MidiMuteCueEditor::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    auto* mute = muteCue();
    auto* processor = getProcessorForRow (row);

    if (mute == nullptr || processor == nullptr)
        return;

    const auto id = processor->getProcessorId();

    // No entry becomes muted, muted becomes not muted, and a third click removes the entry again.
    if (! mute->isProcessorMuted (id))
        mute->setMuteState (id, true, false);
    else if (mute->getMuteState (id))
        mute->setMuteState (id, false, false);
    else
        mute->removeProcessor (id);

    cueEdited();
    listBox.repaintRow (row);
}

void MidiMuteCueEditor::buttonClicked (juce::Button* button)
{
    auto* mute = muteCue();

    if (mute == nullptr)
        return;

    if (button == &btnClear)
    {
        mute->clearMuteStates();
    }
    else if (button == &btnAll)
    {
        for (int row = 0; row < getNumPlugins() + getNumChains(); ++row)
            if (auto* processor = getProcessorForRow (row))
                mute->setMuteState (processor->getProcessorId(), true, true);
    }
    else
    {
        return;
    }

    markProjectChanged();
}

void MidiMuteCueEditor::paint (juce::Graphics& g)
{
    // These squares are the legend for the row colours. They are literal values, so a change to
    // the colours in paintListBoxItem has to be repeated here.
    g.setColour (juce::Colour (0xffff005c));
    g.fillRect (55, 6, 12, 12);
    g.setColour (juce::Colour (0xff86ed56));
    g.fillRect (172, 6, 12, 12);
}

void MidiMuteCueEditor::resized()
{
    const auto w = getWidth();
    // The buttons keep to the right edge: at width 600 they span 418 to 504 and 511 to 597.
    btnClear.setBounds (w - 182, 0, 86, 24);
    btnAll.setBounds (w - 89, 0, 86, 24);
    listBox.setBounds (0, 30, w, getHeight() - 30);
}
