#pragma once

#include "processors/ProcessorAddRemoveListener.h"
#include "ui/plugins/PluginNavigatorList.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <array>

// The row component over a navigator row: the processor's five states
// (enable, bypass, audio mute, MIDI mute, isolate) as coloured dots while the
// pointer is elsewhere, as buttons while it is over the row, and, on a
// plug-in's row, the eye that shows or hides its editor window. The name area
// lets the mouse through to the tree, which selects, opens and drags the row.
//
// The tree makes and deletes it as the row scrolls in and out of view. When
// its processor leaves the project it lets go of it at once and its buttons
// do nothing until the row goes. Message thread.
class PluginNavigatorList::PluginNavigatorItem::NavigatorItemContent : public juce::Component,
                                                                       public juce::Button::Listener,
                                                                       public ksProcessorListener,
                                                                       public juce::ChangeListener,
                                                                       public ProcessorAddRemoveListener
{
public:
    NavigatorItemContent (std::shared_ptr<KsProcessorBase>, PluginWindowManager&);
    ~NavigatorItemContent() override;

    enum StateIndex
    {
        power = 0,
        bypass,
        audioMute,
        midiMute,
        isolate,
        numStates
    };

    IconButton& getStateButton (int index) noexcept { return *stateButtons[(size_t) index]; }
    IconButton& getEyeButton() noexcept { return eyeButton; }
    bool isPointerOver() const noexcept { return mouseOver; }
    bool isDetached() const noexcept { return processor == nullptr; }

    // The colour of a state's dot: on or off.
    static juce::Colour dotColour (int stateIndex, bool on);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged() override { showEditorState(); }
    void parentHierarchyChanged() override;

    void buttonClicked (juce::Button*) override;

    // ksProcessorListener
    void processorChanged (KsProcessorBase*) override {}
    void processorStateChanged (KsProcessorBase*) override;

    // The window manager: an editor window opened or closed.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // ProcessorAddRemoveListener
    void processorAdded (std::shared_ptr<KsProcessorBase>) override {}
    void processorRemoved (KsProcessorBase*) override;
    void processorInserted (KsProcessorBase*) override {}

private:
    void copyStates();
    void showEditorState();
    void setStateButtonsVisible (bool);
    void detach();
    void watchParent (juce::Component*);

    std::shared_ptr<PluginContainer> plugin;
    std::shared_ptr<ProcessorChain> chain;
    std::shared_ptr<KsProcessorBase> processor;
    bool isChain = false;
    PluginWindowManager* windowManager = nullptr;
    DataModule* dataModule = nullptr;

    std::array<std::unique_ptr<IconButton>, numStates> stateButtons;
    IconButton eyeButton { "closeButton", juce::translate ("View / Hide the plugins editor window") };
    bool mouseOver = false;
    std::array<bool, numStates> states {};

    // The dot icons, in white and in black: each dot takes the readable one.
    std::array<std::unique_ptr<juce::Drawable>, numStates> whiteDots, blackDots;

    // The row the tree puts this on: its hover tells this one where the
    // pointer is, since the name area lets the pointer through.
    juce::Component::SafePointer<juce::Component> watchedParent;

    JUCE_DECLARE_NON_COPYABLE (NavigatorItemContent)
};
