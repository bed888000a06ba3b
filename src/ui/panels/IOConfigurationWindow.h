#pragma once

#include "processors/ProcessorAddRemoveListener.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class PluginContainer;

// The bus arrangement of one plug-in outside chains: its input and output
// buses side by side, each a row with a combo of the channel layouts the
// plug-in supports on it, and buttons that add or remove a bus where the
// plug-in allows it. The content of a call-out box, which owns it.
//
// The container is suspended (silent) from construction to destruction;
// resuming prepares the plug-in again with whatever layout it then has.
// A plug-in removed from the project while the window is open (by a cue or
// a controller) takes the rows with it and closes the call-out around it.
// Message thread only.
class IOConfigurationWindow : public juce::Component,
                              public juce::Button::Listener,
                              public juce::ChangeListener,
                              private ProcessorAddRemoveListener
{
public:
    // One bus: its name and a combo of layouts; a layout chosen there is
    // applied at once to the container and the hosted plug-in.
    class BusConfigComp : public juce::Component,
                          public juce::ChangeBroadcaster
    {
    public:
        BusConfigComp();
        ~BusConfigComp() override;

        // Points the row at a bus of the container's plug-in and fills the
        // combo; a bus the plug-in does not have leaves the row as it was.
        void setBus (PluginContainer*, int busIndex, bool isInput);
        // The action of every layout item.
        void applyLayout (const juce::AudioChannelSet&);

        void paint (juce::Graphics&) override;
        void resized() override;

        int getBusIndex() const noexcept { return busIndex; }
        juce::Label& getNameLabel() noexcept { return name; }
        juce::ComboBox& getCombo() noexcept { return layouts; }

    private:
        PluginContainer* container = nullptr;
        int busIndex = 0;
        bool isInput = false;
        juce::Label name, caption;
        juce::ComboBox layouts { "channelCombo" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusConfigComp)
    };

    explicit IOConfigurationWindow (PluginContainer&);
    ~IOConfigurationWindow() override;

    // Buttons, rows and sizes brought in line with the container.
    void update();

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Null once the plug-in has left the project.
    PluginContainer* getContainer() const noexcept { return container; }

    int getNumRows (bool input) const noexcept { return (input ? inputRows : outputRows).size(); }
    BusConfigComp* getRow (bool input, int index) const noexcept { return (input ? inputRows : outputRows)[index]; }
    IconButton& getAddButton (bool input) noexcept { return input ? addInputBus : addOutputBus; }
    IconButton& getRemoveButton (bool input) noexcept { return input ? removeInputBus : removeOutputBus; }

private:
    void processorAdded (std::shared_ptr<KsProcessorBase>) override {}
    void processorRemoved (KsProcessorBase*) override;
    void processorInserted (KsProcessorBase*) override {}

    void updateRows (bool input);
    void layOutContent (juce::Component& content, juce::OwnedArray<BusConfigComp>& rows, IconButton& add, IconButton& remove, int width);

    PluginContainer* container; // null once removed from the project
    DataModule& dataModule;
    juce::Label title, inputsCaption, outputsCaption, infoLabel;
    juce::Viewport inputViewport, outputViewport;
    juce::Component inputContent, outputContent;
    IconButton addInputBus { "addInpBus", "Add input bus" };
    IconButton removeInputBus { "removeInpBus", "Remove input bus" };
    IconButton addOutputBus { "addInpBus", "Add output bus" };
    IconButton removeOutputBus { "removeInpBus", "Remove output bus" };
    juce::OwnedArray<BusConfigComp> inputRows, outputRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOConfigurationWindow)
};
