/*
 * Edits a tempo cue's tempo, time signature and fade time in four text fields.
 * textEditorReturnKeyPressed() parses the one field it is called for, hands the value to the cue
 * and marks the project only if something changed. It ends in refresh(), which rewrites all four
 * fields from the cue and so also replaces text still unconfirmed in the others.
 */
#include "ui/cues/pages/snapshots/TempoCueContent.h"

#include "cues/TempoChangeCue.h"
#include "ui/cues/pages/CuePageFields.h"
#include "ui/cues/pages/CuePageLooks.h"

#include <limits>

TempoCueContent::TempoCueContent (Cue* tempoCue, DataModule* data) : CueEditorContentBase (tempoCue, data)
{
    setUpCuePageLabel (*this, labelTempo, TRANS ("New Tempo:"), { 3, -3, 150, 24 });
    setUpCuePageField (*this, *this, editTempo, { 11, 21, 115, 24 });
    setUpCuePageLabel (*this, labelSignature, TRANS ("Signature:"), { 133, -3, 150, 24 });
    setUpCuePageField (*this, *this, editTimeSignUpper, { 141, 21, 53, 24 });
    setUpCuePageLabel (*this, labelTimesignDevider, "/", { 192, 21, 23, 24 }, 20.0f);
    setUpCuePageField (*this, *this, editTimeSignLower, { 210, 21, 53, 24 });
    setUpCuePageLabel (*this, labelFadeTime, TRANS ("Fade Time:"), { 3, 45, 150, 24 });
    setUpCuePageField (*this, *this, editFadeTime, { 11, 69, 115, 24 });

    // These stay on show when the cue is no tempo change cue, because refresh() then returns
    // before it fills the fields.
    editTempo.setText ("120.0", juce::dontSendNotification);
    editTimeSignUpper.setText ("4", juce::dontSendNotification);
    editTimeSignLower.setText ("4", juce::dontSendNotification);

    setSize (600, 400);
    refresh();
}

TempoCueContent::~TempoCueContent()
{
    // A field that loses the focus while it goes must not reach this page.
    for (auto* field : { &editTempo, &editTimeSignUpper, &editTimeSignLower, static_cast<juce::TextEditor*> (&editFadeTime) })
        field->removeListener (this);
}

void TempoCueContent::refresh()
{
    auto* tempoCue = getCueAs<TempoChangeCue>();

    if (tempoCue == nullptr)
        return;

    editFadeTime.setText (formatCueTime (tempoCue->getDurationMs()), juce::dontSendNotification);
    // Rounded for display only: a tempo of 98.76 shows as 98.8 while the cue keeps its own value.
    editTempo.setText (juce::String (tempoCue->getTempo(), 1), juce::dontSendNotification);
    editTimeSignUpper.setText (juce::String (tempoCue->getTimeSigUpper()), juce::dontSendNotification);
    editTimeSignLower.setText (juce::String (tempoCue->getTimeSigLower()), juce::dontSendNotification);
}

int TempoCueContent::readLeadingNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    // 64 bits wide, so that one more digit on the largest int still fits and the range check can
    // follow the step: "2147483647" is returned, "2147483648" gives 0.
    juce::int64 value = 0;

    for (; p.isDigit(); ++p)
    {
        value = value * 10 + (*p - '0');

        if (value > std::numeric_limits<int>::max())
            return 0;
    }

    return (int) value;
}

void TempoCueContent::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    auto* tempoCue = getCueAs<TempoChangeCue>();

    if (tempoCue == nullptr)
        return;

    bool changed = false;

    if (&field == &editFadeTime)
    {
        changed = storeTypedFadeTime (*tempoCue, field.getText());
    }
    else if (&field == &editTempo)
    {
        // The cue refuses what the transport cannot take, 1e39 (infinite as
        // a float) included.
        const auto typed = field.getText().getDoubleValue();
        const auto before = tempoCue->getTempo();

        // Text without a leading number reads as 0 and fails the first test. The second compares
        // floats, because the double 98.7 differs from the same number stored as a float and would
        // count as a change.
        if (typed >= 1.0 && (float) typed != before)
        {
            tempoCue->setTempo ((float) typed);
            // Asks the cue instead of assuming success: a refused tempo leaves the old one, and
            // the project stays unmarked.
            changed = tempoCue->getTempo() != before;
        }
    }
    else if (&field == &editTimeSignUpper || &field == &editTimeSignLower)
    {
        const bool upper = &field == &editTimeSignUpper;
        const auto typed = readLeadingNumber (field.getText());
        const auto before = upper ? tempoCue->getTimeSigUpper() : tempoCue->getTimeSigLower();

        // 0 stands for no number and for one too large, so this one test turns away "abc", "-3"
        // and "99999999999".
        if (typed > 0 && typed != before)
        {
            if (upper)
                tempoCue->setTimeSigUpper (typed);
            else
                tempoCue->setTimeSigLower (typed);

            changed = true;
        }
    }

    if (changed)
        markProjectChanged();

    // What the cue holds now, also after a refused entry: the change message
    // of a stored one would show it only later.
    refresh();
}

void TempoCueContent::paint (juce::Graphics& g)
{
    fillCuePageGround (g);
}
