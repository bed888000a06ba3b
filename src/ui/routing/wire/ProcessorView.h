#pragma once

#include "processors/ksProcessorListener.h"
#include "ui/routing/wire/NodeBase.h"
#include "ui/toolkit/buttons/IconButton.h"

class PluginContainer;
class ProcessorChain;

// The box of a chain or of a plug-in outside chains: a node with seven state
// buttons (power, bypass, audio mute, MIDI mute, options, the plug-in's
// editor, isolate). The editor button and a double click on a plug-in's box
// open and close its editor window. A button never sets its own state: it asks the
// processor, and the processor's notification shows the new state. Pressing
// on the box also selects its processor for the program's panels.
// Message thread only.
class ProcessorView : public NodeBase,
                      public ksProcessorListener,
                      public juce::Button::Listener
{
public:
    ProcessorView (int nodeId, AudioEngine::Router&, GraphView&);
    ~ProcessorView() override;

    void updateProcessor() override;
    void updateButtons();

    PluginContainer* getPlugin() const;
    ProcessorChain* getChain() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    // ksProcessorListener
    void processorChanged (KsProcessorBase*) override { updateButtons(); }
    void processorIOChanged (KsProcessorBase*) override { updatePins(); }
    void processorNameChanged (KsProcessorBase*) override { repaint(); }

private:
    void addButton (IconButton&, const char* normalIcon, const char* onIcon, juce::Colour onColour);
    void stopListening();
    void toggleEditorWindow();

    IconButton powerButton, bypassButton, audioMuteButton, midiMuteButton, optionsButton, viewPluginButton, isolateButton;
    PluginContainer* plugin = nullptr;     // valid only while the processor is
    ProcessorChain* chain = nullptr;       // valid only while the processor is
    KsProcessorBase* listenedTo = nullptr; // the processor this listens to, while it lives

    JUCE_DECLARE_NON_COPYABLE (ProcessorView)
};
