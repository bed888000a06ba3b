#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"

class OSCCueSender;

// The "OSC" tab of an OSC send cue: the message as one line of text, the
// destination, a test send and the destination editor. The page follows the
// cue and the OSC cue sender, so a destination added, removed or edited
// shows in the combo at once. Message thread.
class OSCsendCueEditor : public CueEditorContentBase,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener
{
public:
    OSCsendCueEditor (Cue*, DataModule*);
    ~OSCsendCueEditor() override;

    void refresh() override;

    // The sender's messages refill only the destinations, so a look-up that
    // ends while the user types the message does not reset the typing.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    OSCCueSender* getSender() const;
    void fillDestinations();

    std::unique_ptr<juce::Label> lblAddress;
    std::unique_ptr<juce::TextEditor> addressEditor;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<juce::Label> lblExample;
    std::unique_ptr<juce::Label> lblDestination;
    std::unique_ptr<juce::ComboBox> cmbDestination;
    std::unique_ptr<juce::TextButton> btnDestination;

    juce::WeakReference<OSCCueSender> sender;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCsendCueEditor)
};
