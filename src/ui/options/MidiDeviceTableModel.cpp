/*
 * Runs the MIDI device tables. The base class handles painting, clicks, label edits and port menus
 * through a few virtual calls, which the input and output classes answer from the MIDI handler's
 * matching device list. A row is an index into that list and is looked up again in each call, so
 * no device pointer is kept between calls. A click on a port or thru cell builds a menu, waits for
 * the choice and passes the result to a handler that acts on the device and repaints.
 */
#include "ui/options/MidiDeviceTableModel.h"
#include "engine/midi/MidiHandler.h"
#include "ui/options/OptionsImages.h"
#include "ui/toolkit/TableEditLabel.h"
#include "ui/toolkit/lists/ListRowPainters.h"

namespace
{
// Keeps the order of the ports, because createPortMenu takes a name's position as the port index.
juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& ports)
{
    juce::StringArray names;

    for (auto& port : ports)
        names.add (port.name);

    return names;
}
} // namespace

MidiDeviceTableModel::MidiDeviceTableModel (MidiHandler& handler) : midiHandler (handler) {}

int MidiDeviceTableModel::getNumRows() { return getNumDevices(); }

void MidiDeviceTableModel::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    paintListRowBackground (g, width, height, selected);
}

void MidiDeviceTableModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    auto* device = getDevice (row);

    // JUCE may ask for rows past the end of the list, so a row without a device paints nothing.
    if (device == nullptr)
        return;

    setListRowTextStyle (g, selected);
    juce::String text;

    switch (columnId)
    {
        case useColumn:
            if (device->isEnabled())
                g.drawImageAt (OptionsImages::getTick(), 6, 5);
            return;
        case hardwareColumn: text = getHardwareText (row); break;
        case thruColumn: text = getThruText (row); break;
        default: return; // the label column shows its editor
    }

    g.drawText (text, 2, 0, width - 2, height, juce::Justification::centredLeft, true);
}

juce::Component* MidiDeviceTableModel::refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing)
{
    if (columnId != labelColumn)
    {
        // The table hands over ownership of the existing component: it must be deleted or
        // returned, or it would leak.
        delete existing;
        return nullptr;
    }

    auto* label = tableEditLabel::forCell (existing, this, row, labelColumn, selected);

    // Without dontSendNotification, filling the cell would come back through labelTextChanged as
    // if the user had renamed the device.
    if (auto* device = getDevice (row))
        label->setText (device->getUserLabel(), juce::dontSendNotification);

    return label;
}

void MidiDeviceTableModel::cellClicked (int row, int columnId, const juce::MouseEvent&)
{
    auto* device = getDevice (row);

    if (device == nullptr)
        return;

    if (columnId == useColumn)
    {
        device->setEnabled (! device->isEnabled());
        repaintTable();
        sendChangeMessage();
    }
    else if (columnId == hardwareColumn)
    {
        // The menu blocks here while other messages are still handled, so only the row is passed
        // on and the handler looks the device up again.
        handlePortMenuResult (row, showMenuOverCell (createPortMenu (row), row, columnId));
    }
    else if (columnId == thruColumn)
    {
        thruCellClicked (row);
    }
}

void MidiDeviceTableModel::labelTextChanged (juce::Label* label)
{
    // The row comes from the cell itself, since the listener callback names only the label; a
    // label of another type is ignored.
    auto* cell = dynamic_cast<tableEditLabel*> (label);
    auto* device = cell != nullptr ? getDevice (cell->getRow()) : nullptr;

    if (device == nullptr)
        return;

    device->setUserLabel (label->getText());

    if (announcesRenames())
        sendChangeMessage();
}

juce::PopupMenu MidiDeviceTableModel::createPortMenu (int row) const
{
    juce::PopupMenu menu;
    menu.addItem (1, "No Device");

    const auto* device = getDevice (row);
    // The row's own port goes into the check below, so that the port it has open stays in its
    // menu.
    const auto ownPort = device != nullptr ? device->getHardwareIndex() : MidiDeviceProcessor::noPort;
    const auto names = getPortNames();

    // Item ids follow the port index, not the position in the menu: with three ports and the
    // second taken, the items are 2 and 4. Ids 0 and 1 are reserved for a dismissed menu and "No
    // Device".
    for (int i = 0; i < names.size(); ++i)
        if (! isPortUsedByOther (i, ownPort))
            menu.addItem (i + 2, names[i]);

    return menu;
}

void MidiDeviceTableModel::handlePortMenuResult (int row, int result)
{
    if (result <= 0 || getDevice (row) == nullptr)
        return;

    // Undoes the offset of createPortMenu: item 4 opens port 2, and "No Device", item 1, gives -1.
    openPort (row, result - 2);
    repaintTable();
}

int MidiDeviceTableModel::showMenuOverCell (juce::PopupMenu menu, int row, int columnId) const
{
    auto options = juce::PopupMenu::Options();

    // The cell position is relative to the table's top-left corner, as localAreaToGlobal expects.
    // Without a table the menu opens at the mouse.
    if (table != nullptr)
        options = options.withTargetScreenArea (table->localAreaToGlobal (table->getCellPosition (columnId, row, true)));

#if JUCE_MODAL_LOOPS_PERMITTED
    return menu.showMenu (options);
#else
    // Zero reads as a dismissed menu, so the result handlers leave the device alone.
    return 0;
#endif
}

void MidiDeviceTableModel::repaintTable() const
{
    // A repaint is enough after a switch, port or thru change: the painted cells read the device
    // afresh, and the number of rows stays the same.
    if (table != nullptr)
        table->repaint();
}

//==============================================================================
MidiInputDevice* MidiInputDeviceTableModel::getInput (int row) const
{
    return midiHandler.getInputDeviceList()->getDevice (row).get();
}

int MidiInputDeviceTableModel::getNumDevices() const { return midiHandler.getInputDeviceList()->getNumDevices(); }
MidiDeviceProcessor* MidiInputDeviceTableModel::getDevice (int row) const { return getInput (row); }
// Relies on paintCell having found a device for the row; there is no null check here. The same
// holds for getThruText.
juce::String MidiInputDeviceTableModel::getHardwareText (int row) const { return getInput (row)->getHardwareName(); }
juce::StringArray MidiInputDeviceTableModel::getPortNames() const { return namesOf (midiHandler.getPorts().getAvailableInputs()); }

bool MidiInputDeviceTableModel::isPortUsedByOther (int port, int ownPort) const
{
    return midiHandler.getInputDeviceList()->isPortUsedByOther (port, ownPort);
}

void MidiInputDeviceTableModel::openPort (int row, int port) { getInput (row)->openPort (port); }
void MidiInputDeviceTableModel::sendChangeMessage() { midiHandler.getInputDeviceList()->sendChangeMessage(); }
juce::String MidiInputDeviceTableModel::getThruText (int row) const { return getInput (row)->getThruDeviceText(); }

juce::PopupMenu MidiInputDeviceTableModel::createThruMenu() const
{
    juce::PopupMenu menu;
    midiHandler.getOutputDeviceList()->fillPopupMenu (menu);
    return menu;
}

void MidiInputDeviceTableModel::handleThruMenuResult (int row, int result)
{
    auto* device = getInput (row);

    // Tests for 0 alone, unlike the port menu's handler, because -1 is a real choice here: "Not
    // Connected", which has to reach the lookup below.
    if (result == 0 || device == nullptr)
        return;

    device->setThruDevice (midiHandler.getOutputDeviceList()->getDeviceById (result), false);
    repaintTable();
}

void MidiInputDeviceTableModel::thruCellClicked (int row)
{
    handleThruMenuResult (row, showMenuOverCell (createThruMenu(), row, thruColumn));
}

//==============================================================================
MidiOutputDevice* MidiOutputDeviceTableModel::getOutput (int row) const
{
    return midiHandler.getOutputDeviceList()->getDevice (row).get();
}

int MidiOutputDeviceTableModel::getNumDevices() const { return midiHandler.getOutputDeviceList()->getNumDevices(); }
MidiDeviceProcessor* MidiOutputDeviceTableModel::getDevice (int row) const { return getOutput (row); }
juce::String MidiOutputDeviceTableModel::getHardwareText (int row) const { return getOutput (row)->getHardwareName(); }
juce::StringArray MidiOutputDeviceTableModel::getPortNames() const { return namesOf (midiHandler.getPorts().getAvailableOutputs()); }

bool MidiOutputDeviceTableModel::isPortUsedByOther (int port, int ownPort) const
{
    return midiHandler.getOutputDeviceList()->isPortUsedByOther (port, ownPort);
}

// Called only after handlePortMenuResult has checked that the row has a device.
void MidiOutputDeviceTableModel::openPort (int row, int port) { getOutput (row)->openPort (port); }
void MidiOutputDeviceTableModel::sendChangeMessage() { midiHandler.getOutputDeviceList()->sendChangeMessage(); }
