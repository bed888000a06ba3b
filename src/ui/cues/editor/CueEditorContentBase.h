#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;
class DataModule;

// One page of the cue editor: a tab that edits one cue. A page holds its cue
// by weak reference, since the cue may be deleted while the page shows (a
// project closed, a cue removed from the list); every handler then does
// nothing. The cue's change messages, which arrive on the message thread also
// for changes made by the cue engine, end in `refresh`. Message thread.
class CueEditorContentBase : public juce::Component,
                             public juce::ChangeListener,
                             public juce::TextEditor::Listener
{
public:
    CueEditorContentBase (Cue*, DataModule*);
    ~CueEditorContentBase() override;

    // Loads every control from the cue; never rebuilds a control.
    virtual void refresh() = 0;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Leaving a field commits its text as Return does.
    void textEditorFocusLost (juce::TextEditor&) override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    // The cue, or null once it is gone.
    Cue* getCue() const;

    // The cue as the page's own type, or null when it is gone or of another
    // type.
    template <typename CueType>
    CueType* getCueAs() const
    {
        return dynamic_cast<CueType*> (getCue());
    }

    DataModule* getDataModule() const noexcept { return dataModule; }

protected:
    // What every edit of a page ends with: the cue announces the change, so
    // its row in the cue tree and the page itself follow, and the project is
    // marked changed, so closing it asks to save.
    void cueEdited();

    // Marks the project changed without a change message, for edits that
    // already send one.
    void markProjectChanged();

    juce::WeakReference<Cue> cue;
    DataModule* dataModule;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueEditorContentBase)
};
