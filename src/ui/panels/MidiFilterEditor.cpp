/*
 * Edits the rules of one filter through a form and a list that shows them. Selecting a row sets
 * selectedRule, and updateControls() loads that rule into the form; a change in the form goes the
 * other way through editSelectedRule(), which writes the whole rule back to the filter. The
 * toggles notify even when set by code, so loading a rule also runs the writing path, and the
 * comparison in editSelectedRule() stops it there; the combo and the sliders are loaded silently.
 * While there is no filter the list is empty and edits are dropped.
 */
#include "ui/panels/MidiFilterEditor.h"

#include "processors/midi/MidiFilter.h"
#include "ui/toolkit/lists/ListRowPainters.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
void setUpCaption (juce::Label& label, const juce::String& name, const juce::String& text)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (0xfff2f2f2));
    label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
}

void setUpSlider (juce::Slider& slider, const juce::String& name)
{
    slider.setName (name);
    slider.setTooltip ("Set the message number to filter");
    // MIDI data bytes carry 7 bits, so message numbers run from 0 to 127 in whole steps.
    slider.setRange (0.0, 127.0, 1.0);
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 20);
}
} // namespace

MidiFilterEditor::MidiFilterEditor()
{
    listBox.setName ("listBox");
    listBox.setModel (this);
    addAndMakeVisible (listBox);

    setUpCaption (labelMsgType, "labelMsgType", "Message Type:");
    setUpCaption (labelMode, "labelMode", "Mode:");
    setUpCaption (labelMessageNr, "labelMessageNr", "Message Nr:");
    setUpCaption (labelRange, "labelRange", "Range:");
    setUpCaption (labelTo, "labelTo", "To");

    struct Toggle
    {
        juce::ToggleButton& button;
        const char* name;
        const char* text;
        const char* tooltip;
    };

    // The position in this table is the messageType stored in a rule: Note On is 0, Controller 3,
    // Active Sense 7. Reordering or inserting an entry would change what existing rules show and
    // what clicks write.
    const Toggle toggles[] = {
        { toggleNoteOn, "toggleNoteOn", "Note On", "Sent when key is pressed" },
        { toggleNoteOff, "toggleNoteOff", "Note Off", "Sent when key is released" },
        { toggleNoteOnOff, "toggleNoteOnOff", "Note On & Off", "Sent when key is changed" },
        { toggleController, "toggleController", "Controller", "Sent when a controller is changed" },
        { toggleProgram, "toggleProgram", "Program Change", "Sent to change preset on a device" },
        { togglePitch, "togglePitch", "Pitch Wheel", "" },
        { toggleAfterTouch, "toggleAfterTouch", "Aftertouch", "" },
        { toggleActiveSense, "toggleActiveSense", "Active Sense",
          "Some devices send this message to let other devices know that there is still a good MIDI connection between the two" },
    };

    for (const auto& t : toggles)
    {
        t.button.setName (t.name);
        t.button.setButtonText (t.text);
        t.button.setTooltip (t.tooltip);
        t.button.setRadioGroupId (1);
        t.button.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xffffffff));
        t.button.addListener (this);
        typeToggles.add (&t.button);
    }

    addButton.setName ("AddButton");
    addButton.setButtonText ("Add New");
    addButton.setTooltip ("Add a new filter with the current settings");
    removeButton.setName ("RemoveButton");
    removeButton.setButtonText ("Remove");
    removeButton.setTooltip ("Remove selected filter");
    okButton.setName ("okButton");
    okButton.setButtonText ("Ok");
    okButton.setTooltip ("Close filter editor");

    for (auto* button : { &addButton, &removeButton, &okButton })
        button->addListener (this);

    modeCombo.setName ("modeCombo");
    modeCombo.setTooltip ("Change how the message is filtered");
    modeCombo.setEditableText (false);
    modeCombo.setJustificationType (juce::Justification::centredLeft);
    modeCombo.setTextWhenNothingSelected ({});
    modeCombo.setTextWhenNoChoicesAvailable ("(no choices)");
    // The item index, one less than the id, is the rule's filterMode: Specific 0, Range 1, All 2.
    modeCombo.addItem ("Specific", 1);
    modeCombo.addItem ("Range", 2);
    modeCombo.addItem ("All", 3);
    modeCombo.addListener (this);

    setUpSlider (sliderMessageNr, "sliderMessageNr");
    setUpSlider (sliderFrom, "sliderFrom");
    setUpSlider (sliderTo, "sliderTo");

    for (auto* slider : { &sliderMessageNr, &sliderFrom, &sliderTo })
        slider->addListener (this);

    // Children in the order of the form, top to bottom, so that the focus
    // moves through them as they stand.
    addAndMakeVisible (labelMsgType);

    for (auto* toggle : typeToggles)
        addAndMakeVisible (toggle);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &addButton, &removeButton, &labelMode, &modeCombo,
                                                                       &labelMessageNr, &sliderMessageNr, &labelRange,
                                                                       &sliderFrom, &labelTo, &sliderTo, &okButton })
        addAndMakeVisible (c);

    // Last, because it calls resized(), which places the toggles collected above.
    setSize (600, 300);
}

MidiFilterEditor::~MidiFilterEditor()
{
    // The editor is its list's model, so it detaches before its members are destroyed.
    listBox.setModel (nullptr);
}

void MidiFilterEditor::setFilter (MidiFilter* newFilter)
{
    filter = newFilter;
    listBox.deselectAllRows();
    // Cleared before the toggle is set: its notification would otherwise write Note On into the
    // rule of the new filter that has the old index.
    selectedRule = -1;
    toggleNoteOn.setToggleState (true, juce::sendNotification);
    setControlsEnabled (false);
    refreshList();
}

// Add and Ok are left out, so a first rule can be added and the editor closed while nothing is
// selected.
void MidiFilterEditor::setControlsEnabled (bool enabled)
{
    for (auto* toggle : typeToggles)
        toggle->setEnabled (enabled);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &modeCombo, &sliderMessageNr, &sliderFrom, &sliderTo, &removeButton })
        c->setEnabled (enabled);
}

void MidiFilterEditor::updateControls()
{
    const auto* rule = filter != nullptr ? filter->getRule (selectedRule) : nullptr;

    if (rule == nullptr)
    {
        toggleNoteOn.setToggleState (true, juce::sendNotification);
        setControlsEnabled (false);
        return;
    }

    // The rule is copied: the toggle's notification below edits the list.
    const auto shown = *rule;
    setControlsEnabled (true);

    // A type outside 0 to 7 yields no toggle, and the previous one stays on.
    if (auto* toggle = typeToggles[shown.messageType])
        toggle->setToggleState (true, juce::sendNotification);

    // A stored mode of 1 selects Range; one outside 0 to 2 selects nothing, as no item has id 0.
    if (juce::isPositiveAndBelow (shown.filterMode, modeCombo.getNumItems()))
        modeCombo.setSelectedItemIndex (shown.filterMode, juce::dontSendNotification);
    else
        modeCombo.setSelectedId (0, juce::dontSendNotification);

    sliderMessageNr.setValue (shown.msgNumber, juce::dontSendNotification);
    sliderFrom.setValue (shown.rangeStart, juce::dontSendNotification);
    sliderTo.setValue (shown.rangeEnd, juce::dontSendNotification);

    // Mode 0 shows the single number, mode 1 the two ends of the range, and mode 2 neither. With
    // another mode the fields stay as they were.
    if (shown.filterMode >= 0 && shown.filterMode <= 2)
    {
        const bool number = shown.filterMode == 0, range = shown.filterMode == 1;
        labelMessageNr.setVisible (number);
        sliderMessageNr.setVisible (number);

        for (juce::Component* c : std::initializer_list<juce::Component*> { &labelRange, &labelTo, &sliderFrom, &sliderTo })
            c->setVisible (range);
    }
}

void MidiFilterEditor::editSelectedRule (const std::function<void (MidiFilterRule&)>& change)
{
    const auto* rule = filter != nullptr ? filter->getRule (selectedRule) : nullptr;

    if (rule == nullptr)
        return;

    auto edited = *rule;
    change (edited);

    // All five fields count here: an edit to a field missing from this test would be taken for no
    // change and lost.
    const bool same = edited.messageType == rule->messageType && edited.filterMode == rule->filterMode
                   && edited.rangeStart == rule->rangeStart && edited.rangeEnd == rule->rangeEnd
                   && edited.msgNumber == rule->msgNumber;

    // Showing a rule writes its type back through the toggle's notification:
    // that is no edit, and announces nothing.
    if (! same)
        filter->setRule (selectedRule, edited, true);
}

void MidiFilterEditor::refreshList()
{
    // Takes in a changed number of rows; the repaint is for rules whose text changed while the
    // number stayed the same.
    listBox.updateContent();
    listBox.repaint();
}

//==============================================================================
int MidiFilterEditor::getNumRows()
{
    return filter != nullptr ? filter->getNumRules() : 0;
}

void MidiFilterEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto* rule = filter != nullptr ? filter->getRule (row) : nullptr;
    paintListRow (rule != nullptr ? rule->getDescription() : juce::String(), row, g, width, height, selected,
                  juce::Colour (0x00000000), juce::Colour (0x00000000), 3);
}

void MidiFilterEditor::selectedRowsChanged (int lastRowSelected)
{
    selectedRule = juce::isPositiveAndBelow (lastRowSelected, getNumRows()) ? lastRowSelected : -1;
    updateControls();
}

//==============================================================================
void MidiFilterEditor::buttonClicked (juce::Button* button)
{
    // A button that is not a toggle casts to null, which is not in the list, so indexOf() gives -1
    // and the other branches get their turn.
    if (const auto type = typeToggles.indexOf (dynamic_cast<juce::ToggleButton*> (button)); type >= 0)
    {
        // The radio group also reports the toggle it turned off.
        if (button->getToggleState())
            editSelectedRule ([type] (MidiFilterRule& r) { r.messageType = type; });
    }
    else if (button == &addButton && filter != nullptr)
    {
        // The code counts on addRule() appending: with two rules present the new one is rule 2.
        // The list must learn of the extra row before selectRow(), which cannot select a row it
        // does not count yet.
        filter->addRule (MidiFilterRule(), true);
        selectedRule = filter->getNumRules() - 1;
        listBox.updateContent();
        updateControls();
        listBox.selectRow (selectedRule);
    }
    else if (button == &removeButton)
    {
        // Removing row 2 moves the selection to row 1; removing row 0 leaves none selected, even
        // if rules remain.
        const int row = listBox.getSelectedRow (0);

        if (filter != nullptr && juce::isPositiveAndBelow (row, filter->getNumRules()))
            filter->removeRule (row);

        // Row -1 deselects all: no rule selected, controls disabled.
        listBox.selectRow (row - 1);
    }
    else if (button == &okButton)
    {
        // The editor may sit in a dialog window or directly in a modal parent; either is closed
        // with result 1, and with no parent nothing is closed.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (1);
        else if (auto* parent = getParentComponent())
            parent->exitModalState (1);
    }

    refreshList();
}

void MidiFilterEditor::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &modeCombo)
        return;

    const int mode = modeCombo.getSelectedItemIndex();
    editSelectedRule ([mode] (MidiFilterRule& r) { r.filterMode = mode; });
    // Reads the rule back so the fields follow the mode: choosing Range brings up the two range
    // sliders and hides the single number.
    updateControls();
    refreshList();
}

void MidiFilterEditor::sliderValueChanged (juce::Slider* slider)
{
    const int value = juce::roundToInt (slider->getValue());

    if (slider == &sliderMessageNr)
        editSelectedRule ([value] (MidiFilterRule& r) { r.msgNumber = value; });
    else if (slider == &sliderFrom)
        editSelectedRule ([value] (MidiFilterRule& r) { r.rangeStart = value; });
    else if (slider == &sliderTo)
        editSelectedRule ([value] (MidiFilterRule& r) { r.rangeEnd = value; });

    // Only the row's text depends on the numbers, so updateControls() is not needed as it is after
    // a mode change.
    refreshList();
}

//==============================================================================
void MidiFilterEditor::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::dialogBackground);
}

void MidiFilterEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    listBox.setBounds (276, 0, w - 276, h);
    labelMsgType.setBounds (0, 0, 150, 24);

    // Rows are 16 px apart: the eighth toggle starts at 24 + 16 * 7 = 136. A ninth would start at
    // 152, on the Mode caption, so the form below would have to move.
    for (int i = 0; i < typeToggles.size(); ++i)
        typeToggles[i]->setBounds (8, 24 + 16 * i, 150, 20);

    addButton.setBounds (192, 21, 77, 24);
    removeButton.setBounds (192, 49, 77, 24);
    labelMode.setBounds (0, 152, 150, 24);
    modeCombo.setBounds (8, 176, 112, 24);
    labelMessageNr.setBounds (128, 152, 80, 24);
    sliderMessageNr.setBounds (136, 176, 64, 24);
    labelRange.setBounds (0, 200, 64, 24);
    sliderFrom.setBounds (8, 224, 64, 24);
    labelTo.setBounds (80, 224, 24, 24);
    sliderTo.setBounds (112, 224, 64, 24);
    okButton.setBounds (6, h - 32, 62, 24);
}
