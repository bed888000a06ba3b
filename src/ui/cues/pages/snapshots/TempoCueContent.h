#pragma once

#include "ui/cues/CueTimeEditors.h"
#include "ui/cues/editor/CueEditorContentBase.h"

// The "Tempo Settings" tab of a tempo change cue: the new tempo, the two
// numbers of the time signature and the fade time of the ramp. A typed value
// the cue refuses (a tempo below 1 or beyond what the transport takes, a
// signature number below 1) puts the stored value back in its field at once,
// so the page never shows a tempo the cue does not hold. Message thread.
class TempoCueContent : public CueEditorContentBase
{
public:
    TempoCueContent (Cue*, DataModule*);
    ~TempoCueContent() override;

    void refresh() override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void paint (juce::Graphics&) override;

    // The whole number the text begins with (white space skipped, then
    // decimal digits, "7x" reads 7); 0 when it begins with none or holds more
    // than an int does.
    static int readLeadingNumber (const juce::String& text);

private:
    juce::Label labelTempo { "labelTempo" };
    juce::TextEditor editTempo { "editTempo" };
    juce::Label labelSignature { "labelTempo" };
    juce::TextEditor editTimeSignUpper { "editTimeSignUpper" };
    juce::Label labelTimesignDevider { "labelTimesignDevider" };
    juce::TextEditor editTimeSignLower { "editTimeSignLower" };
    juce::Label labelFadeTime { "labelFadeTime" };
    TimecodeEditor editFadeTime { "editFadeTime" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoCueContent)
};
