#pragma once

#include "processors/ksProcessorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PluginContainer;
class PluginHeaderComponent;
class PluginUIWindow;
class PluginWindowManager;

// An open plug-in window: this strip with the header bar, and the editor
// window below it, two native windows that move as one. The header follows
// the editor's width; dragging the header (its background or the name)
// moves both, and the editor stays at (x + 1, y + header height). Clicking
// or focusing either selects the plug-in; a selected plug-in's header is
// lighter and outlined in blue. The native windows are named after the
// plug-in (the editor's with "UI" after it) and follow a rename, so that a
// window list shows the name the user gave. Message thread.
class PluginHeaderWindow : public juce::ResizableWindow,
                           public juce::ChangeListener,
                           private ksProcessorListener
{
public:
    PluginHeaderWindow (PluginContainer&, PluginWindowManager&);
    ~PluginHeaderWindow() override;

    PluginContainer* getProcessor() const noexcept { return &processor; }
    PluginHeaderComponent& getHeader() const noexcept { return *header; }
    PluginUIWindow& getEditorWindow() const noexcept { return *editorWindow; }

    // Whether the keyboard is in the header or the editor (or a window of the
    // plug-in's own inside it).
    bool hasTheKeys() const;

    // Moves the header's top-left corner; the editor follows below it.
    void setWindowPosition (juce::Point<int> topLeft);
    // The editor window's size on screen.
    juce::Point<int> getEditorWindowSize() const;

    static const juce::Colour selectedOutline;
    static juce::Colour backgroundFor (bool selected);

    int getDesktopWindowStyleFlags() const override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void focusGained (FocusChangeType) override;
    void resized() override;
    void moved() override;
    void broughtToFront() override;
    void visibilityChanged() override {}
    void activeWindowStatusChanged() override {}

private:
    void selectPlugin();

    // ksProcessorListener
    void processorChanged (KsProcessorBase*) override {}
    void processorNameChanged (KsProcessorBase*) override;

    PluginContainer& processor;
    PluginWindowManager& windowManager;
    std::unique_ptr<PluginUIWindow> editorWindow;
    std::unique_ptr<PluginHeaderComponent> header;

    JUCE_DECLARE_NON_COPYABLE (PluginHeaderWindow)
};
