#pragma once

#include "ui/cues/CueSelectionListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class Cue;
class CueEditorBase;
class DataModule;

// The area below the cue tree that edits the selected cue: at every selection
// it builds a fresh tabbed editor for the first selected cue (none for an
// empty selection) and shows the tab at the position the previous editor
// showed, so a performer stepping through cues of one kind stays on the same
// page. A text field of the editor being typed into keeps the keyboard, its
// text and its caret in the editor built next for the same cue. Message
// thread.
class CueEditorArea : public juce::Component,
                      public CueSelectionListener
{
public:
    explicit CueEditorArea (DataModule*);
    ~CueEditorArea() override;

    void cueSelectionChanged (juce::Array<Cue*> selectedCues) override;

    // The cue being edited, or null.
    Cue* getEditedCue() const;

    // The editor, or null while nothing is selected.
    CueEditorBase* getEditor() const noexcept { return editor.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // The field being typed into: its cue, the place among the components of
    // the shown page of it (or of the label it edits) and what it held.
    struct Typing
    {
        juce::WeakReference<Cue> cue;
        juce::Array<int> path;
        juce::String name;
        bool inLabel = false;
        juce::String text;
        int caret = 0;
        juce::Range<int> highlight;
    };

    std::optional<Typing> findTyping() const;
    void resumeTyping (const Typing&);

    DataModule* dataModule;
    std::unique_ptr<CueEditorBase> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueEditorArea)
};
