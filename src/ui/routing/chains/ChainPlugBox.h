#pragma once

#include "processors/ksProcessorListener.h"
#include "ui/routing/chains/StateButtonTooltips.h"
#include "ui/toolkit/PassMouseLabel.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/meters/LevelMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginContainer;
class pluginSelection;

// One plug-in of a chain strip, 188 x 100: name, description, eight state
// buttons, input and output meters and a warning when the plug-in refused
// the chain's bus layout. A click selects the plug-in, a right-click opens
// its menu; a box dragged more than 20 px onto another box of the same chain
// moves its plug-in there, or with Ctrl or Alt held inserts a copy there.
//
// It follows its plug-in through a weak reference: once the plug-in is
// deleted the box acts as if it showed none until the strip gives it
// another. Message thread only.
class ChainPlugBox : public juce::Component,
                     public juce::Button::Listener,
                     public juce::ChangeListener,
                     public juce::DragAndDropContainer,
                     public juce::DragAndDropTarget,
                     public ksProcessorListener,
                     public juce::Label::Listener
{
public:
    explicit ChainPlugBox (pluginSelection&);
    ~ChainPlugBox() override;

    static constexpr int boxWidth = 188;
    static constexpr int boxHeight = 100;
    static constexpr int dragThreshold = 20;
    static constexpr const char* dragDescription = "chainPlugin";

    void setPlugin (PluginContainer*);
    PluginContainer* getPlugin() const noexcept;
    void attachMeters();
    void detachMeters();
    virtual void refresh();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void labelTextChanged (juce::Label*) override;
    void processorChanged (KsProcessorBase*) override;
    void processorIOChanged (KsProcessorBase*) override;
    void processorStateChanged (KsProcessorBase*) override {}

private:
    void addButton (IconButton&, const char* normalIcon, const char* onIcon, juce::Colour onColour);
    void toggleEditorWindow();

    juce::WeakReference<PluginContainer> plugin;
    pluginSelection& selection;
    std::unique_ptr<juce::Drawable> busWarningIcon;
    LevelMeter inputMeter { true };
    LevelMeter outputMeter { false };
    PassMouseLabel nameLabel { "plugNameLabel", "label text Jo" };
    juce::Label descriptionLabel { "typeLabel", "Plugin Type 1.0" };
    IconButton powerButton { "powerButton", StateButtonTooltips::power };
    IconButton bypassButton { "bypassButton", StateButtonTooltips::bypass };
    IconButton audioMuteButton { "audioMuteButton", StateButtonTooltips::audioMute };
    IconButton midiMuteButton { "midiMuteButton", StateButtonTooltips::midiMute };
    IconButton optionsButton { "optionsButton", StateButtonTooltips::options };
    IconButton viewButton { "viewPluginButton", "View / Hide the plugins editor window" };
    IconButton isolateButton { "isolateButton", "Exclude plugin from all automation" };
    IconButton listenButton { "listenButton", "Listen to the output of this plugin on the Listen Bus" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainPlugBox)
};
