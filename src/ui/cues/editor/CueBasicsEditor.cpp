/*
 * Shows one cue's basic values in fields and carries edits back to it. refresh copies the cue into
 * the widgets without notification; number, name and group mode go straight back to the cue from
 * their listener calls, while times go through commitTime. Each time field is paired with the text
 * it last showed, and a difference between the two means typing is under way: showTime then leaves
 * the field alone, and commitTime has something to store. Code that writes a time field must keep
 * that pair equal, or the field stops following the cue.
 */
#include "ui/cues/editor/CueBasicsEditor.h"

#include "cues/CueAction.h"
#include "cues/CueGroup.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
void setUpLabel (juce::Label& label, const char* name, const char* text, juce::Rectangle<int> bounds)
{
    label.setName (name);
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setBounds (bounds);
}

void setUpField (juce::TextEditor& field, const char* name, const char* tooltip, juce::Rectangle<int> bounds)
{
    // CueEditorArea finds a field again by this name when a rebuilt page is laid out otherwise, so
    // each needs a name of its own.
    field.setName (name);
    setUpCueTextField (field);
    if (tooltip != nullptr)
        field.setTooltip (TRANS (tooltip));
    field.setBounds (bounds);
}

void setUpToggle (juce::ToggleButton& button, const char* name, const char* text, const char* tooltip, juce::Rectangle<int> bounds)
{
    button.setName (name);
    button.setButtonText (TRANS (text));
    button.setTooltip (TRANS (tooltip));
    // The shared group makes the two toggles exclude each other, so buttonClicked needs to read
    // only one of them.
    button.setRadioGroupId (1);
    button.setBounds (bounds);
}
} // namespace

CueBasicsEditor::CueBasicsEditor (Cue* editedCue, DataModule* data) : CueEditorContentBase (editedCue, data)
{
    setUpLabel (cueNrLabel, "cueNrLabel", "Cue Number:", { 2, 1, 150, 24 });
    setUpField (editCueNumber, "editCueNumber", "A cue number. This is also used for show control etc. Can be number or text", { 10, 25, 85, 24 });
    setUpLabel (nameLabel, "nameLabel", "Name:", { 2, 56, 150, 24 });
    setUpField (editName, "editName", "Name of the cue", { 10, 80, 242, 24 });
    setUpLabel (labelFadeTime, "labelFadeTime", "Fade Time:", { 3, 109, 150, 24 });
    setUpField (editFadeTime, "editFadeTime", nullptr, { 11, 133, 115, 24 });
    setUpLabel (labelPreWait, "labelPreWait", "Pre Wait:", { 134, 109, 150, 24 });
    setUpField (editPreWait, "editPreWait", nullptr, { 142, 133, 115, 24 });
    setUpLabel (labelPostWait, "labelPostWait", "Post Wait:", { 262, 109, 150, 24 });
    setUpField (editPostWait, "editPostWait", nullptr, { 270, 133, 115, 24 });
    setUpLabel (labelGroupMode, "labelGroupMode", "Group Mode:", { 131, 1, 150, 24 });
    setUpToggle (groupModeFireAll, "groupModeFireAll", "Fire all cues in the group",
                 "Fire all cues inside this group and continue to the next cue", { 132, 21, 184, 24 });
    setUpToggle (groupModeStepIn, "groupModeStepIn", "Step in to group",
                 "Enter in to this group and fire next cue inside it (Like a sub list)", { 132, 45, 150, 24 });

    for (auto* label : { &cueNrLabel, &nameLabel, &labelFadeTime, &labelPreWait, &labelPostWait, &labelGroupMode })
        addAndMakeVisible (label);

    for (auto* field : std::initializer_list<juce::TextEditor*> { &editCueNumber, &editName, &editFadeTime, &editPreWait, &editPostWait })
    {
        addAndMakeVisible (field);
        field->addListener (this);
    }

    for (auto* button : { &groupModeFireAll, &groupModeStepIn })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    setSize (600, 400);
    refresh();
}

CueBasicsEditor::~CueBasicsEditor()
{
    // The editor is rebuilt at every selection, before a field's focus loss
    // (a message of its own) can arrive: a time typed and then left by
    // clicking another cue is stored here instead of being dropped.
    for (auto* field : { &editFadeTime, &editPreWait, &editPostWait })
        commitTime (*field);

    for (auto* field : std::initializer_list<juce::TextEditor*> { &editCueNumber, &editName, &editFadeTime, &editPreWait, &editPostWait })
        field->removeListener (this);

    groupModeFireAll.removeListener (this);
    groupModeStepIn.removeListener (this);
}

void CueBasicsEditor::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}

bool CueBasicsEditor::isTimeField (const juce::TextEditor& field) const
{
    return &field == &editFadeTime || &field == &editPreWait || &field == &editPostWait;
}

juce::String& CueBasicsEditor::shownText (const TimecodeEditor& field)
{
    // A field other than the first two gets the post-wait text, so call this only with the three
    // time fields.
    return &field == &editFadeTime ? shownFade : (&field == &editPreWait ? shownPreWait : shownPostWait);
}

bool CueBasicsEditor::isBeingTyped (const TimecodeEditor& field) const
{
    // The cast only reaches the non-const shownText; nothing is written.
    return field.getText() != const_cast<CueBasicsEditor*> (this)->shownText (field);
}

void CueBasicsEditor::showTime (TimecodeEditor& field, juce::int64 ms)
{
    if (isBeingTyped (field))
        return;

    shownText (field) = formatCueTime (ms);
    field.setText (shownText (field), juce::dontSendNotification);
}

void CueBasicsEditor::refresh()
{
    auto* c = getCue();

    if (c == nullptr)
        return;

    // Number and name need no typing check, as each keystroke is already in the cue. They are set
    // silently, since a notification would reach textEditorTextChanged and store the text back as
    // an edit.
    editCueNumber.setText (c->getCueNumber(), juce::dontSendNotification);
    editName.setText (c->getDisplayName(), juce::dontSendNotification);
    showTime (editPreWait, c->getPreWait());
    showTime (editPostWait, c->getPostWait());
    // A cue without a fade time still shows its duration here, in a disabled field.
    showTime (editFadeTime, c->getDurationMs());
    editFadeTime.setEnabled (c->hasFadeTime());

    const bool group = c->isGroup();

    for (auto* control : std::initializer_list<juce::Component*> { &labelGroupMode, &groupModeFireAll, &groupModeStepIn })
        control->setVisible (group);

    if (auto* g = dynamic_cast<CueGroup*> (c))
    {
        groupModeStepIn.setToggleState (g->getGroupMode(), juce::dontSendNotification);
        groupModeFireAll.setToggleState (! g->getGroupMode(), juce::dontSendNotification);
    }
}

void CueBasicsEditor::textEditorTextChanged (juce::TextEditor& field)
{
    auto* c = getCue();

    if (c == nullptr)
        return;

    if (&field == &editCueNumber)
        c->setCueNumber (field.getText());
    else if (&field == &editName)
        c->setName (field.getText());
    else
        return;

    // Reached only for number and name: the time fields return above and wait for commitTime.
    markProjectChanged();
}

void CueBasicsEditor::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    if (! isTimeField (field))
        return;

    // Valid because isTimeField compares addresses with the three TimecodeEditor members.
    auto& timeField = static_cast<TimecodeEditor&> (field);

    // A field that was not typed into commits nothing: leaving it must not
    // turn the time it shows (cut to hundredths) into a new value.
    if (! commitTime (timeField))
    {
        // Marks the text as shown although nothing was stored, so that refresh may replace it with
        // the cue's own time, as when the cue takes no fade time.
        shownText (timeField) = timeField.getText();
        refresh();
    }
}

bool CueBasicsEditor::commitTime (TimecodeEditor& field)
{
    auto* c = getCue();

    // The typing check makes an edit count once: after a commit the field and its shown text
    // match, so the destructor finds nothing left to store.
    if (c == nullptr || ! isBeingTyped (field))
        return false;

    const auto ms = parseCueTime (field.getText());

    if (&field == &editPreWait)
        c->setPreWait (ms);
    else if (&field == &editPostWait)
        c->setPostWait (ms);
    else if (auto* action = dynamic_cast<CueAction*> (c); action != nullptr && c->hasFadeTime())
        action->setFadeTime (ms);
    else
        return false;

    // Reached only when a setter ran; a fade time typed for a cue that takes none has returned
    // above without marking the project.
    markProjectChanged();
    // Must come before refresh: while the texts differ, showTime would leave the typed text
    // standing instead of the stored time.
    shownText (field) = field.getText(); // shown in the time form again
    refresh();
    return true;
}

void CueBasicsEditor::buttonClicked (juce::Button* button)
{
    if (button != &groupModeFireAll && button != &groupModeStepIn)
        return;

    if (auto* g = dynamic_cast<CueGroup*> (getCue()))
    {
        // Step-in on stores true; fire-all on turns step-in off and stores false, the same sense
        // in which refresh reads getGroupMode.
        g->setGroupMode (groupModeStepIn.getToggleState());
        markProjectChanged();
    }
}
