#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"

// The "Comment" tab of a comment cue: one line of text for the operator,
// which the cue also takes as its name. Every keystroke is written into the
// cue, so the cue list row follows the typing. Message thread.
class CommentCueEditor : public CueEditorContentBase
{
public:
    CommentCueEditor (Cue*, DataModule*);
    ~CommentCueEditor() override;

    // Leaves the text alone while the editor has the keyboard focus: the
    // user's typing wins over a change made elsewhere meanwhile.
    void refresh() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void paint (juce::Graphics&) override {}

private:
    void storeComment();

    std::unique_ptr<juce::TextEditor> commentEditor;
    std::unique_ptr<juce::Label> label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommentCueEditor)
};
