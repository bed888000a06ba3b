#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Stop All Cues by its keys from whatever window of the program has the
// keyboard: the main window and its panels, a cue list window, an options
// window, a manager, the Controllers window, a question, a chooser, a name
// dialog, a call-out. A window added later needs nothing of its own for it.
// The window stays as it is; only a key that types a character into a text
// field stays in the field, so no typing ever stops the show.
//
// One object for the whole program: it hears the keys of the component that
// has the keyboard before that component and its other listeners do (a field
// would take Escape with any modifier as the end of its edit, a list or a
// dialog would take it for itself), and the keys of every window of the
// desktop, which are the ones heard when nothing in a window has the
// keyboard or a modal window takes the keys of another. Message thread.
class StopAllKeys : private juce::FocusChangeListener,
                    private juce::KeyListener
{
public:
    StopAllKeys (juce::ApplicationCommandManager&, juce::CommandID stopAllCommand);
    ~StopAllKeys() override;

private:
    void globalFocusChanged (juce::Component*) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    void listenTo (juce::Component&);
    void stopListeningTo (juce::Component&);

    juce::ApplicationCommandManager& commands;
    const juce::CommandID stopAll;
    juce::Component::SafePointer<juce::Component> focused;
    // Every window of the desktop listened to; they keep the ears until they
    // go or this does.
    std::vector<juce::Component::SafePointer<juce::Component>> windows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StopAllKeys)
};
