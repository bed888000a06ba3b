/*
 * Shows the audio core's channels of one direction as a three-column table and writes edits
 * straight back to the core. The nested model asks the core anew for whatever the table wants to
 * know, so no channel data is cached and a change message merely has to start a refresh. Ticks and
 * device names are painted, while user labels are real label components sitting in their cells.
 * The isOutput flag picks the matching core call throughout.
 */
#include "ui/options/AudioChannelSelectionList.h"
#include "engine/AudioCore.h"
#include "ui/options/OptionsImages.h"
#include "ui/toolkit/TableEditLabel.h"
#include "ui/toolkit/lists/ListRowPainters.h"

AudioChannelSelectionList::AudioChannelSelectionList (AudioCore* core, int output)
    : juce::TableListBox ({}, nullptr), audioCore (core), isOutput (output)
{
    // The model points back to this table for its selection and repaints, and the table owns the
    // model, so neither is used without the other.
    model = std::make_unique<ChannelListModel> (audioCore, isOutput, this);
    setModel (model.get());
    setMultipleSelectionEnabled (true);

    using Header = juce::TableHeaderComponent;
    constexpr int flags = Header::visible | Header::resizable | Header::draggable | Header::appearsOnColumnMenu;
    // A maximum width of -1 means no limit. The "Use" column starts at its minimum of 32 and can
    // just be widened.
    getHeader().addColumn ("Use", useColumn, 32, 32, -1, flags);
    getHeader().addColumn ("User Label", labelColumn, 220, 50, -1, flags);
    getHeader().addColumn ("Device Label", deviceLabelColumn, 220, 50, -1, flags);
    // With the header's menu off, the user has no way to hide a column, although the flags would
    // list them there.
    getHeader().setPopupMenuActive (false);

    audioCore->addChangeListener (this);
    updateContent();
}

AudioChannelSelectionList::~AudioChannelSelectionList()
{
    audioCore->removeChangeListener (this);
    // The base class is destroyed after the members, so it has to let go of the model before the
    // model is deleted.
    setModel (nullptr);
}

void AudioChannelSelectionList::enableAll()
{
    if (isOutput != 0)
        audioCore->activateAllOutputs();
    else
        audioCore->activateAllInputs();

    repaint();
}

void AudioChannelSelectionList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Reads the row count again and refreshes the label components. The repaint is for ticks and
    // device names, which are painted and would keep their old look in rows that stay where they
    // are.
    updateContent();
    repaint();
}

//==============================================================================
AudioChannelSelectionList::ChannelListModel::ChannelListModel (AudioCore* core, int output, AudioChannelSelectionList* list)
    : audioCore (core), isOutput (output), owner (list)
{
}

int AudioChannelSelectionList::ChannelListModel::getNumDeviceChannels() const
{
    return isOutput != 0 ? audioCore->getNumDeviceOutputChannels() : audioCore->getNumDeviceInputChannels();
}

bool AudioChannelSelectionList::ChannelListModel::isActive (int row) const
{
    return isOutput != 0 ? audioCore->isOutputChannelActive (row) : audioCore->isInputChannelActive (row);
}

int AudioChannelSelectionList::ChannelListModel::getNumRows()
{
    return isOutput != 0 ? audioCore->getTotalNumOutputChannels() : audioCore->getTotalNumInputChannels();
}

void AudioChannelSelectionList::ChannelListModel::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    paintListRowBackground (g, width, height, selected);
}

void AudioChannelSelectionList::ChannelListModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height,
                                                             bool selected)
{
    setListRowTextStyle (g, selected);

    if (columnId == useColumn)
    {
        if (isActive (row))
            g.drawImageAt (OptionsImages::getTick(), 6, 5);
    }
    else if (columnId == deviceLabelColumn)
    {
        g.drawText (getDeviceLabelText (row), 0, 0, width, height, juce::Justification::centredLeft, true);
    }
}

juce::String AudioChannelSelectionList::ChannelListModel::getDeviceLabelText (int row) const
{
    // The core's naming calls want to know whether the channel is an input, the reverse of
    // isOutput.
    const auto names = audioCore->getDeviceChannelNames (isOutput == 0);
    // The number is the row counted from one, not the place among the virtual channels: with 2
    // device names, row 2 reads "Virtual 3".
    return juce::isPositiveAndBelow (row, names.size()) ? names[row] : "Virtual " + juce::String (row + 1);
}

juce::Component* AudioChannelSelectionList::ChannelListModel::refreshComponentForCell (int row, int columnId, bool selected,
                                                                                        juce::Component* existing)
{
    // The table hands over the component it had for the cell, and the model must either return it
    // or delete it. Painted columns need none, and deleting null does nothing.
    if (columnId != labelColumn)
    {
        delete existing;
        return nullptr;
    }

    auto* label = tableEditLabel::forCell (existing, this, row, labelColumn, selected);
    // Set silently, or a mere refresh would come back through labelTextChanged and write to the
    // core.
    label->setText (audioCore->getChannelName (row, isOutput == 0), juce::dontSendNotification);
    return label;
}

void AudioChannelSelectionList::ChannelListModel::cellClicked (int row, int columnId, const juce::MouseEvent&)
{
    if (columnId != useColumn)
        return;

    // The table selects before it reports the click, so a plain click lands
    // here with its row selected alone, and a Ctrl-click that took the row
    // out of the selection switches that row only.
    const auto newState = ! isActive (row);

    // The selection takes the clicked row's new state instead of each row flipping. If row 0 is on
    // and selected, a Ctrl-click on the unticked row 1 selects both and leaves both on.
    if (owner->isRowSelected (row))
        setSelectedEnabled (newState);
    else if (isOutput != 0)
        audioCore->setOutputChannelActive (row, newState);
    else
        audioCore->setInputChannelActive (row, newState);

    owner->repaintRow (row);
}

void AudioChannelSelectionList::ChannelListModel::labelTextChanged (juce::Label* label)
{
    auto* cell = dynamic_cast<tableEditLabel*> (label);

    // The row kept in the cell's label is the channel number passed to the core, so a label
    // without a valid one is ignored.
    if (cell == nullptr || cell->getRow() < 0)
        return;

    if (isOutput != 0)
        audioCore->setOutputLabel (cell->getRow(), label->getText());
    else
        audioCore->setInputLabel (cell->getRow(), label->getText());
}

void AudioChannelSelectionList::ChannelListModel::setSelectedEnabled (bool enable)
{
    // Starts from a copy of the present set, so channels outside the selection keep their state.
    // With channels 0 and 1 on and rows 1 and 2 selected, disabling leaves channel 0 on.
    auto mask = isOutput != 0 ? audioCore->getActiveOutputChannels() : audioCore->getActiveInputChannels();
    const auto selected = owner->getSelectedRows();
    const auto numDeviceChannels = getNumDeviceChannels();

    // The selection is a set of row numbers: selected[i] is the i-th selected row, not row i.
    for (int i = 0; i < selected.size(); ++i)
        if (const auto row = selected[i]; row < numDeviceChannels)
            mask.setBit (row, enable);

    if (isOutput != 0)
        audioCore->setActiveOutputChannels (mask);
    else
        audioCore->setActiveInputChannels (mask);

    owner->repaint();
}
