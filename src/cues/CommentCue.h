#pragma once

#include "cues/CueAction.h"

// Carries a text and does nothing when it runs; its pre-wait and post-wait
// still run, so it serves as a pause. Its name is the text unless the user
// names it.
//
// Threads: message thread.
class CommentCue : public CueAction
{
public:
    static constexpr int typeIdValue = 27;

    CommentCue();
    ~CommentCue() override;

    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    void updateDefaultName() override;

    void setComment (const juce::String& text);
    juce::String getComment() const { return comment; }

private:
    juce::String comment;
};
