/*
 * Turns typed text into milliseconds and writes it to one time of a cue while the user types. A
 * change of the first field goes through parseCueTime, which clamps the result, and then to the
 * setter chosen by the mode. Given a cue and a known mode, the constructor shows the matching time
 * and hides the second field. The cue is held weakly, so it is looked up again at each edit.
 */
#include "ui/cues/CueTimeEditors.h"

#include "cues/CueAction.h"

#include <cmath>

namespace
{
// The integer at the start of the text as the C library reads one (white
// space, a sign, digits up to the first other character; 0 without digits),
// held within ±2^40: a field that large already puts the time far outside the
// range, and the sum of four such fields cannot overflow 64 bits.
juce::int64 readField (const juce::String& text)
{
    constexpr juce::int64 limit = (juce::int64) 1 << 40;
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 value = 0;

    // Clamping at each digit means value is at most 2^40 before the next multiplication by ten, so
    // a digit string of any length cannot overflow.
    for (; p.isDigit(); ++p)
        value = juce::jmin (limit, value * 10 + (juce::int64) (*p - '0'));

    return negative ? -value : value;
}

juce::int64 withinCueTimes (double ms)
{
    // NaN and both infinities give 0 here, not the maximum.
    if (! std::isfinite (ms) || ms <= 0.0)
        return 0;

    // Compared before rounding, because llround has no defined result for a value beyond 64 bits.
    return ms >= (double) Cue::maxTimeMs ? Cue::maxTimeMs : (juce::int64) std::llround (ms);
}
} // namespace

juce::int64 parseCueTime (const juce::String& text)
{
    if (! text.containsChar (':'))
        return withinCueTimes (text.getDoubleValue() * 1000.0);

    // Hundredths, seconds, minutes, hours, taken from the right; what stands
    // before the hours is ignored.
    juce::int64 fields[4] = {};
    auto rest = text;

    for (auto& field : fields)
    {
        if (rest.isEmpty())
            break;

        // Without a colon the index is -1, so the substring from 0 takes all that is left and rest
        // becomes empty, which ends the loop; unread fields stay 0.
        const auto colon = rest.lastIndexOfChar (':');
        field = readField (rest.substring (colon + 1));
        rest = colon < 0 ? juce::String() : rest.substring (0, colon);
    }

    // For "01:02:03" the fields are 3, 2, 1, 0: (1 * 60 + 2) * 100 + 3 = 6203 hundredths, which is
    // 62030 ms.
    const auto ms = (((fields[3] * 60 + fields[2]) * 60 + fields[1]) * 100 + fields[0]) * 10;
    return juce::jlimit ((juce::int64) 0, Cue::maxTimeMs, ms);
}

//==============================================================================
TimecodeEditor::TimecodeEditor (const juce::String& componentName) : juce::TextEditor (componentName) {}

void setUpCueTextField (juce::TextEditor& field)
{
    field.setMultiLine (false);
    field.setReturnKeyStartsNewLine (false);
    field.setReadOnly (false);
    field.setScrollbarsShown (true);
    field.setCaretVisible (true);
    field.setPopupMenuEnabled (true);
}

//==============================================================================
namespace
{
void setUpTitle (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
}
} // namespace

DropDownTimeEditor::DropDownTimeEditor (Cue* cueToEdit, int editMode) : cue (cueToEdit), mode (editMode)
{
    for (auto* field : { &editor1, &editor2 })
    {
        setUpCueTextField (*field);
        addAndMakeVisible (*field);
        field->addListener (this);
    }

    setUpTitle (editor1Label, TRANS ("Pre Wait Time"));
    setUpTitle (editor2Label, TRANS ("Post Wait Time"));
    editor1Label.setName ("editor1Label");
    editor2Label.setName ("editor2Label");
    addAndMakeVisible (editor1Label);
    addAndMakeVisible (editor2Label);
    editor1Label.setBounds (-4, 0, 150, 15);
    editor2Label.setBounds (224, 0, 150, 15);

    setSize (600, 400);

    // The mode indexes the arrays below, so its range is checked first. On this exit both fields
    // stay visible and empty.
    if (cueToEdit == nullptr || mode < preWaitMode || mode > fadeTimeMode)
        return;

    const juce::int64 shown[] = { cueToEdit->getPreWait(), cueToEdit->getPostWait(), cueToEdit->getDurationMs() };
    const char* titles[] = { "Pre Wait Time", "Post Wait Time", "Fade Time" };
    // No notification, or showing the time would run textEditorTextChanged and write the formatted
    // text back to the cue.
    editor1.setText (formatCueTime (shown[mode]), juce::dontSendNotification);
    editor1Label.setText (TRANS (titles[mode]), juce::dontSendNotification);
    editor2.setVisible (false);
    editor2Label.setVisible (false);
    editor1.moveCaretToEnd();
    // Hiding the second field does not trigger a layout by itself; this one widens the first from
    // 289 to 582 pixels at width 600.
    resized();
}

DropDownTimeEditor::~DropDownTimeEditor()
{
    editor1.removeListener (this);
    editor2.removeListener (this);
}

void DropDownTimeEditor::textEditorTextChanged (juce::TextEditor& field)
{
    auto* target = cue.get();

    if (&field != &editor1 || target == nullptr)
        return;

    // Half-typed text counts: "90" typed into an empty field applies 9 seconds first, then 90. In
    // fade mode a cue that is not a CueAction stays unchanged.
    const auto ms = editor1.getTimeMs();

    if (mode == preWaitMode)
        target->setPreWait (ms);
    else if (mode == postWaitMode)
        target->setPostWait (ms);
    else if (auto* action = dynamic_cast<CueAction*> (target); action != nullptr && mode == fadeTimeMode)
        action->setFadeTime (ms);
}

void DropDownTimeEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // The time was already applied while typing, so Return only has to end the parent's modal
    // state.
    if (auto* parent = getParentComponent())
        parent->exitModalState (1);
}

void DropDownTimeEditor::resized()
{
    const auto w = (float) getWidth();
    const auto r = [] (float v) { return juce::roundToInt (v); };

    if (editor2.isVisible())
        editor1.setBounds (0, 15, r (w * 0.482f), 24);
    else
        editor1.setBounds (0, 15, r (w * 0.97f), 24);

    editor2.setBounds (r (w - w * 0.4788f), 15, r (w * 0.4788f), 24);
    editor2Label.setBounds (r (w - w * 0.4796f - 4.0f), 0, r (w * 0.4796f), 15);
}
