#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;
class DataModule;
class OSCCueSender;
class OSCsendCue;

// The program-wide list of OSC destinations (name, address, UDP port) in a
// call-out of the OSC send page. Every edit goes through the OSC cue sender,
// which checks it, looks a changed address up again and tells every view of
// the destinations; fields that make no destination change nothing and the
// reason shows under them. The destination being edited is kept by uid, so
// a removal or a reload can never leave it pointing at a freed record.
// Message thread.
class OscDestinationEditor : public juce::Component,
                             public juce::ListBoxModel,
                             public juce::Button::Listener,
                             public juce::TextEditor::Listener,
                             private juce::ChangeListener
{
public:
    OscDestinationEditor (OSCsendCue*, DataModule*);
    ~OscDestinationEditor() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The port a text gives: its leading digits after white space, or -1
    // when it starts with none.
    static int portFromText (const juce::String&);

    // A row as the list shows it: "name - address:port", and why the
    // destination cannot be sent to, when it cannot.
    juce::String getRowText (int row) const;

    // What the last edit was refused for; empty after one that was taken.
    juce::String getProblem() const { return lblProblem->getText(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    OSCCueSender* getSender() const;
    int currentIndex() const;
    void showProblem (const juce::String&);

    juce::WeakReference<Cue> cue;
    juce::WeakReference<OSCCueSender> sender;
    juce::int32 currentUid = 0; // 0: none being edited

    std::unique_ptr<juce::Label> lblName;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<juce::Label> lblIp;
    std::unique_ptr<juce::TextEditor> ipEditor;
    std::unique_ptr<juce::Label> lblPort;
    std::unique_ptr<juce::TextEditor> portEditor;
    std::unique_ptr<juce::Label> lblProblem;
    std::unique_ptr<juce::ListBox> listBox;
    std::unique_ptr<juce::TextButton> btnAddNew;
    std::unique_ptr<juce::TextButton> btnRemove;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDestinationEditor)
};
