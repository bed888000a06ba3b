#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginContainer;
class PluginHeaderWindow;

// The window under a plug-in's header that holds the plug-in's own editor and
// takes its size; a plug-in without an editor leaves it empty at 400 x 300.
// Like its header it stays in front of the main window, off the task bar and
// without a title bar. Focusing it selects the plug-in. Message thread.
class PluginUIWindow : public juce::ResizableWindow
{
public:
    PluginUIWindow (PluginContainer&, juce::Component* owner, PluginHeaderWindow&);
    ~PluginUIWindow() override;

    int getDesktopWindowStyleFlags() const override;
    void focusGained (FocusChangeType) override;

    // The plug-in's editor, or null when it has none.
    juce::AudioProcessorEditor* getEditor() const;

    // Makes the plug-in's editor, when it has one and none is made yet, for
    // the window to take. False when the plug-in has an editor that did not
    // start (its UI refused): such a plug-in gets no window, rather than an
    // empty one.
    static bool startEditor (PluginContainer&);

    // The window's name: the plug-in's, followed by "UI".
    static juce::String titleFor (const PluginContainer&);

    // Flags of a window that is owned by another one and draws no title bar.
    static int ownedWindowStyleFlags (int resizableWindowFlags);

private:
    PluginContainer& processor;
    PluginHeaderWindow& headerWindow;

    JUCE_DECLARE_NON_COPYABLE (PluginUIWindow)
};
