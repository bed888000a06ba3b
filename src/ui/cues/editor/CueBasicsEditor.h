#pragma once

#include "ui/cues/CueTimeEditors.h"
#include "ui/cues/editor/CueEditorContentBase.h"

// The "Cue" tab every cue shows: number, name, fade time, pre-wait and
// post-wait, and for groups and lists whether a GO steps into the group or
// fires all of it. Number and name are stored at every keystroke; a time is
// stored on Return or when its field loses the focus, so a half-typed time
// never reaches a cue that may be running. Message thread.
class CueBasicsEditor : public CueEditorContentBase,
                        public juce::Button::Listener
{
public:
    CueBasicsEditor (Cue*, DataModule*);
    ~CueBasicsEditor() override;

    void refresh() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override;

    juce::Label cueNrLabel, nameLabel, labelFadeTime, labelPreWait, labelPostWait, labelGroupMode;
    juce::TextEditor editCueNumber, editName;
    TimecodeEditor editFadeTime { "editFadeTime" }, editPreWait { "editPreWait" }, editPostWait { "editPostWait" };
    juce::ToggleButton groupModeFireAll, groupModeStepIn;

private:
    bool isTimeField (const juce::TextEditor&) const;
    void showTime (TimecodeEditor&, juce::int64 ms);
    // Whether the field holds text typed since it last showed the cue's time.
    bool isBeingTyped (const TimecodeEditor&) const;
    // Stores the typed time of the field; false when there is none to store.
    bool commitTime (TimecodeEditor&);

    // What each time field last showed of the cue. A field whose text differs
    // is being typed into: a refresh (the cue's run state changes while it
    // plays) leaves it alone until Return or focus loss commits it.
    juce::String shownFade, shownPreWait, shownPostWait;
    juce::String& shownText (const TimecodeEditor&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueBasicsEditor)
};
