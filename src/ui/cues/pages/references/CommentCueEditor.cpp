/*
 * Keeps a text editor and a comment cue's text in step. Typing and loss of focus both lead to
 * storeComment, which writes and marks the project only when the texts differ; refresh brings the
 * cue's text back.
 */
#include "ui/cues/pages/references/CommentCueEditor.h"

#include "cues/CommentCue.h"
#include "ui/cues/pages/CuePageWidgets.h"

CommentCueEditor::CommentCueEditor (Cue* editedCue, DataModule* data)
    : CueEditorContentBase (editedCue, data)
{
    commentEditor = cuepages::makeLineEditor ("commentEditor");
    commentEditor->addListener (this);
    cuepages::addAt (*this, *commentEditor, { 5, 24, 267, 24 });

    label = cuepages::makeLabel ("Comment:");
    cuepages::addAt (*this, *label, { 2, 0, 150, 24 });

    setSize (600, 400);
    refresh();
}

CommentCueEditor::~CommentCueEditor()
{
    commentEditor = nullptr;
    label = nullptr;
}

void CommentCueEditor::refresh()
{
    if (auto* comment = getCueAs<CommentCue>())
        if (! commentEditor->hasKeyboardFocus (true))
            commentEditor->setText (comment->getComment(), juce::dontSendNotification);
}

void CommentCueEditor::storeComment()
{
    // Leaving the editor after nothing was typed changes nothing.
    if (auto* comment = getCueAs<CommentCue>(); comment != nullptr && comment->getComment() != commentEditor->getText())
    {
        comment->setComment (commentEditor->getText());
        markProjectChanged();
    }
}

void CommentCueEditor::textEditorTextChanged (juce::TextEditor&)
{
    storeComment();
}

// Typing has normally been stored by now, so the comparison in storeComment usually ends this call
// without a change.
void CommentCueEditor::textEditorFocusLost (juce::TextEditor&)
{
    storeComment();
}
