#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiDeviceProcessor;
class MidiHandler;
class MidiInputDevice;
class MidiOutputDevice;

// The table side of the MIDI handler's device lists: one row per device, in
// list order, with the columns the "MIDI Devices" page declares. Through it
// the user switches a device on and off ("Use"), renames it ("User Label",
// edited in place), assigns its port ("Hardware Device") and, for an input,
// its thru output ("MIDI Thru / Direct Out"). Every choice acts on the live
// device at once.
//
// The port menus list the MIDI handler's ports, so the port indexes chosen
// are those the devices open. Menus run modally over the clicked cell; the
// menu of a cell and what its result does are also reachable on their own.
//
// Message thread only; the table pointer is used only from the table's own
// callbacks, so it never outlives the table it names.
class MidiDeviceTableModel : public juce::TableListBoxModel,
                             public juce::Label::Listener
{
public:
    enum ColumnIds
    {
        useColumn = 1,
        labelColumn = 2,
        hardwareColumn = 3,
        thruColumn = 4
    };

    explicit MidiDeviceTableModel (MidiHandler&);

    void setTable (juce::TableListBox* t) noexcept { table = t; }
    juce::TableListBox* getTable() const noexcept { return table; }

    // The port menu of a row: "No Device" (1), then every port (index + 2)
    // that no other device of this direction uses. A chosen item opens that
    // port on the row's device ("No Device" closes it); 0, dismissed, does
    // nothing.
    juce::PopupMenu createPortMenu (int row) const;
    void handlePortMenuResult (int row, int result);

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;

    // juce::Label::Listener
    void labelTextChanged (juce::Label*) override;

protected:
    virtual int getNumDevices() const = 0;
    virtual MidiDeviceProcessor* getDevice (int row) const = 0;
    virtual juce::String getHardwareText (int row) const = 0;
    virtual juce::StringArray getPortNames() const = 0;
    virtual bool isPortUsedByOther (int port, int ownPort) const = 0;
    virtual void openPort (int row, int port) = 0;
    // The list that announces the edits that concern the rest of the program.
    virtual void sendChangeMessage() = 0;
    // Renaming an input changes nothing any other window shows from a
    // message; renaming an output does.
    virtual bool announcesRenames() const = 0;

    virtual juce::String getThruText (int) const { return {}; }
    virtual void thruCellClicked (int) {}

    // Shows the menu over the cell and waits for the choice (0: dismissed).
    int showMenuOverCell (juce::PopupMenu, int row, int columnId) const;
    void repaintTable() const;

    MidiHandler& midiHandler;

private:
    juce::TableListBox* table = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MidiDeviceTableModel)
};

// The input devices, with their thru outputs.
class MidiInputDeviceTableModel : public MidiDeviceTableModel
{
public:
    using MidiDeviceTableModel::MidiDeviceTableModel;

    // "Not Connected" (-1) and every enabled output; a chosen output becomes
    // the row's thru, "Not Connected" clears it, 0 (dismissed) does nothing.
    juce::PopupMenu createThruMenu() const;
    void handleThruMenuResult (int row, int result);

private:
    MidiInputDevice* getInput (int row) const;
    int getNumDevices() const override;
    MidiDeviceProcessor* getDevice (int row) const override;
    juce::String getHardwareText (int row) const override;
    juce::StringArray getPortNames() const override;
    bool isPortUsedByOther (int port, int ownPort) const override;
    void openPort (int row, int port) override;
    void sendChangeMessage() override;
    bool announcesRenames() const override { return false; }
    juce::String getThruText (int row) const override;
    void thruCellClicked (int row) override;
};

// The output devices.
class MidiOutputDeviceTableModel : public MidiDeviceTableModel
{
public:
    using MidiDeviceTableModel::MidiDeviceTableModel;

private:
    MidiOutputDevice* getOutput (int row) const;
    int getNumDevices() const override;
    MidiDeviceProcessor* getDevice (int row) const override;
    juce::String getHardwareText (int row) const override;
    juce::StringArray getPortNames() const override;
    bool isPortUsedByOther (int port, int ownPort) const override;
    void openPort (int row, int port) override;
    void sendChangeMessage() override;
    bool announcesRenames() const override { return true; }
};
