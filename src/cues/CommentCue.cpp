/*
 * Keeps the default name equal to the text on construction and on each edit, whereas loading takes
 * both from the stored tree.
 */
#include "cues/CommentCue.h"

CommentCue::CommentCue()
    : CueAction (typeIdValue)
{
    updateDefaultName();
}

CommentCue::~CommentCue() = default;

void CommentCue::updateDefaultName()
{
    setDefaultName (comment);
}

void CommentCue::setComment (const juce::String& text)
{
    comment = text;
    updateDefaultName();
    sendChangeMessage();
}

Cue* CommentCue::clone() const { return cloneAs<CommentCue>(); }

void CommentCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    tree.setProperty ("Comment", comment, nullptr);
}

void CommentCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId); // the stored DefaultName stands
    // Assigned directly: setComment would replace the default name just loaded and post a change
    // message.
    comment = tree.getProperty ("Comment", "").toString();
}
