#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;
class CueList;
class DataModule;

// Edits the OSC trigger of a group or list: switched on or off and its
// address, and the UDP port on which the cue's list listens (the list's own,
// shared by all its cues). A port is taken on Return or when the field loses
// the focus; an emptied field stops the list listening. Text that names no
// port is refused, and a port the list cannot have (another list or program
// holds it) is told to the user by the list. Beside the port's label the
// editor shows whether the list listens there, following the list as it
// opens, fails or takes a freed port.
//
// It holds the cue by weak reference and does nothing once the cue is gone.
// It does not follow the cue's change messages: it shows what it changed.
// Message thread.
class CueOSCTriggerEditor : public juce::Component,
                            public juce::TextEditor::Listener,
                            public juce::Button::Listener,
                            private juce::ChangeListener
{
public:
    CueOSCTriggerEditor (DataModule*, Cue*);
    ~CueOSCTriggerEditor() override;

    // Loads the controls from the cue and its list.
    void updateDisplay();

    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The port that the text names: its leading decimal digits, 1 to 65535;
    // 0 for anything else.
    static int readPort (const juce::String& text);

    juce::ToggleButton oscTriggerEnable { "oscTriggerEnable" };
    juce::Label lblAddress { "lblAddress", "OSC Trigger Address:" };
    juce::TextEditor addressEditor { "addressEditor" };
    juce::Label lblPort { "lblPort", "OSC Input Port (Global)" };
    juce::TextEditor portEditor { "portEditor" };
    // "listening", "not listening" (why, in its tooltip) or "off".
    juce::Label portStatus { "portStatus" };

private:
    CueList* getList() const;
    void applyPort();
    void markProjectChanged();
    void updatePortStatus();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    DataModule* dataModule;
    juce::WeakReference<Cue> cue;
    juce::WeakReference<CueList> listenedList;
    // What the fields last showed: a field whose text differs holds typing
    // not yet committed.
    juce::String shownPort, shownAddress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueOSCTriggerEditor)
};
