#pragma once

#include "processors/ksProcessorListener.h"
#include "ui/toolkit/PassMouseLabel.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/meters/LevelMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class PluginContainer;
class PluginWindowManager;

// The bar above a plug-in's editor: its name (editable by double click), its
// description, input and output meters, the state buttons, options and
// close. It is as wide as the editor window plus one pixel; narrower than
// 350 px the buttons and meters take a second row (66 px high), and with the
// plug-in's buttons hidden only name, description, options and close remain
// (16 px). A plug-in inside a chain shows the chain's colour at its left.
// A plug-in snapshot dropped on it is pasted into the plug-in. Message thread.
class PluginHeaderComponent : public juce::Component,
                              public juce::Button::Listener,
                              public juce::DragAndDropTarget,
                              public ksProcessorListener,
                              public juce::ComponentListener,
                              public juce::Label::Listener
{
public:
    PluginHeaderComponent (juce::Component* editorWindow, PluginContainer&, PluginWindowManager&);
    ~PluginHeaderComponent() override;

    static constexpr int baseHeight = 33;
    static constexpr int chainStripWidth = 15;
    static constexpr const char* snapshotDragDescription = "PluginSnapshotListItem";

    void updateLayout();
    void setCompact (bool shouldBeCompact);
    bool isCompact() const noexcept { return compact; }
    bool hasTwoRows() const noexcept { return twoRows; }
    int getHeaderHeight() const noexcept;

    void resized() override;
    void paint (juce::Graphics&) override;

    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void processorChanged (KsProcessorBase*) override;
    void processorNameChanged (KsProcessorBase*) override;
    void processorStateChanged (KsProcessorBase*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    void addButton (IconButton&, const char* normalIcon, const char* onIcon, juce::Colour onColour);
    void showStates();

    juce::Component* editorWindow;
    PluginContainer& processor;
    PluginWindowManager& windowManager;
    DataModule& dataModule;
    float scaleFactor = 1.0f;
    bool twoRows = false;
    bool compact = false;

    LevelMeter inputMeter { true };
    LevelMeter outputMeter { false };
    PassMouseLabel nameLabel { "plugNameLabel", {} };
    juce::Label typeLabel { "typeLabel", {} };
    IconButton powerButton, bypassButton, audioMuteButton, midiMuteButton, closeButton, optionsButton, isoButton;

    JUCE_DECLARE_NON_COPYABLE (PluginHeaderComponent)
};
