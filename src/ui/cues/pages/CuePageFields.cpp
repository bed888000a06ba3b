/*
 * Prepares the pages' text fields and turns a typed fade time into a change of the cue.
 */
#include "ui/cues/pages/CuePageFields.h"

#include "cues/CueAction.h"
#include "ui/cues/CueTimeEditors.h"

void setUpCuePageField (juce::Component& page, juce::TextEditor::Listener& listener, juce::TextEditor& field,
                        juce::Rectangle<int> bounds)
{
    setUpCueTextField (field);
    field.setBounds (bounds);
    field.addListener (&listener);
    page.addAndMakeVisible (field);
}

bool storeTypedFadeTime (CueAction& cue, const juce::String& text)
{
    const auto ms = parseCueTime (text);

    // Compared as parsed times, not as text, so another spelling of the same time is no change.
    if (ms == cue.getFadeTime())
        return false;

    cue.setFadeTime (ms);
    return true;
}
