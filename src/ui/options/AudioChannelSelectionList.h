#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AudioCore;

// One table of the "Audio Inputs & Outputs" page: every channel of one
// direction, the open device's channels followed by the virtual ones, with
// its "Use" tick, its user label (edited in place) and the device's name for
// it. All channel data stays in the audio core; the table reads it again on
// each of the core's change messages. Message thread.
class AudioChannelSelectionList : public juce::TableListBox,
                                  public juce::ChangeListener
{
public:
    enum ColumnIds
    {
        useColumn = 1,
        labelColumn = 2,
        deviceLabelColumn = 3
    };

    class ChannelListModel : public juce::TableListBoxModel,
                             public juce::Label::Listener
    {
    public:
        ChannelListModel (AudioCore* audioCore, int isOutput, AudioChannelSelectionList* owner);

        // Switches every selected device channel on or off in one change.
        // Virtual rows are left out: a virtual channel is always on, and a
        // bit for it would ask the device for a channel it lacks.
        void setSelectedEnabled (bool enable);

        // The "Device Label" of a row: the device's name for the channel, or
        // "Virtual n" past the device's channels and without a device.
        juce::String getDeviceLabelText (int row) const;

        int getNumRows() override;
        void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
        void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
        juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
        void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
        void labelTextChanged (juce::Label*) override;

    private:
        bool isActive (int row) const;
        int getNumDeviceChannels() const;

        AudioCore* audioCore;
        int isOutput;
        AudioChannelSelectionList* owner;

        JUCE_DECLARE_NON_COPYABLE (ChannelListModel)
    };

    AudioChannelSelectionList (AudioCore* audioCore, int isOutput);
    ~AudioChannelSelectionList() override;

    ChannelListModel& getChannelModel() noexcept { return *model; }

    // Every device channel of this direction on.
    void enableAll();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    AudioCore* audioCore;
    int isOutput;
    std::unique_ptr<ChannelListModel> model;

    JUCE_DECLARE_NON_COPYABLE (AudioChannelSelectionList)
};
