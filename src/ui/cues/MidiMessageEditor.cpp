/*
 * Keeps a set of widgets and one borrowed MIDI message in step, in both directions. A click,
 * slider move or channel choice reads the widgets, writes a new message through the pointer and
 * announces it. Clicks and slider moves end in refreshFromMessage, which loads the widgets back
 * from the bytes, so the message decides what is shown. The status byte steers both directions:
 * its upper four bits pick the type and, for channel messages, its lower four the channel.
 */
#include "ui/cues/MidiMessageEditor.h"

namespace
{
void setUpLabel (juce::Label& label, juce::Rectangle<int> bounds)
{
    label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setBounds (bounds);
}

void setUpSlider (juce::Slider& slider, juce::Rectangle<int> bounds)
{
    slider.setRange (0.0, 127.0, 1.0);
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
    slider.setBounds (bounds);
}
} // namespace

MidiMessageEditor::MidiMessageEditor()
{
    setUpLabel (typeLabel, { 0, 0, 150, 24 });
    setUpLabel (numberLabel, { 152, 0, 120, 24 });
    setUpLabel (valueLabel, { 152, 43, 114, 24 });
    setUpLabel (channelLabel, { 153, 86, 82, 24 });

    msgTypeNoteOn.setBounds (1, 27, 150, 20);
    msgTypeNoteOff.setBounds (1, 55, 150, 20);
    msgTypeController.setBounds (1, 83, 150, 20);
    msgTypeProgramChange.setBounds (1, 111, 150, 20);

    setUpSlider (msgNumberSlider, { 158, 21, 88, 24 });
    setUpSlider (msgValueSlider, { 158, 65, 88, 24 });

    setUpChannelCombo (comboCh);
    comboCh.setBounds (158, 108, 83, 24);

    for (auto* child : std::initializer_list<juce::Component*> { &typeLabel, &msgTypeNoteOn, &msgTypeNoteOff, &msgTypeController,
                                                                 &msgTypeProgramChange, &numberLabel, &msgNumberSlider, &valueLabel,
                                                                 &msgValueSlider, &channelLabel, &comboCh })
        addAndMakeVisible (child);

    for (auto* toggle : { &msgTypeNoteOn, &msgTypeNoteOff, &msgTypeController, &msgTypeProgramChange })
        toggle->addListener (this);

    msgNumberSlider.addListener (this);
    msgValueSlider.addListener (this);
    comboCh.addListener (this);
    setSize (300, 150);
}

MidiMessageEditor::~MidiMessageEditor() = default;

void MidiMessageEditor::setUpChannelCombo (juce::ComboBox& combo)
{
    for (int channel = 1; channel <= 16; ++channel)
        combo.addItem (juce::String (channel), channel);

    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected ({});
    combo.setTextWhenNoChoicesAvailable ("(no choices)");
    combo.setSelectedId (1, juce::dontSendNotification);
}

void MidiMessageEditor::setMessage (juce::MidiMessage* newMessage)
{
    message = newMessage;
    refreshFromMessage();
}

void MidiMessageEditor::hideValue()
{
    // The flag is needed besides the two calls below, since refreshFromMessage shows the value
    // slider again for notes and controllers and checks the flag last.
    valueHidden = true;
    valueLabel.setVisible (false);
    msgValueSlider.setVisible (false);
}

juce::uint8 MidiMessageEditor::statusByte() const
{
    // No message and an empty one both read as 0, which matches none of the four types.
    return message != nullptr && message->getRawDataSize() > 0 ? message->getRawData()[0] : 0;
}

int MidiMessageEditor::dataByte (int index) const
{
    // A program change has two bytes, so index 2 reads as 0 here instead of past the end.
    return message != nullptr && message->getRawDataSize() > index ? message->getRawData()[index] : 0;
}

int MidiMessageEditor::readChannel() const
{
    // Nothing selected gives index -1, so 0, which the limit raises to 1: a sysex message leaves
    // the box without a selection, and a type clicked then starts on channel 1.
    return juce::jlimit (1, 16, comboCh.getSelectedItemIndex() + 1);
}

int MidiMessageEditor::readNumber() const
{
    return ((int) msgNumberSlider.getValue()) & 0x7f;
}

int MidiMessageEditor::readValue() const
{
    return juce::roundToInt (msgValueSlider.getValue()) & 0xff;
}

void MidiMessageEditor::replaceMessage (const juce::MidiMessage& newMessage)
{
    *message = newMessage;
    // Delivered later, and several sent before that arrive as one, so a listener reads the message
    // as it stands then.
    sendChangeMessage();
}

void MidiMessageEditor::build (Kind kind)
{
    // With channel 3, number 61 and value 100, a note on becomes 0x90 | 2 = 0x92, 61, 100. The
    // time stamp starts again at 0.
    const auto channelBits = readChannel() - 1;
    const auto number = readNumber();
    const auto value = readValue();

    switch (kind)
    {
        case Kind::noteOn: replaceMessage (juce::MidiMessage (0x90 | channelBits, number, juce::jmin (value, 127), 0.0)); break;
        case Kind::noteOff: replaceMessage (juce::MidiMessage (0x80 | channelBits, number, juce::jmin (value, 127), 0.0)); break;
        case Kind::controller: replaceMessage (juce::MidiMessage (0xb0 | channelBits, number, value & 0x7f, 0.0)); break;
        case Kind::programChange: replaceMessage (juce::MidiMessage (0xc0 | channelBits, number, 0.0)); break;
    }
}

void MidiMessageEditor::buttonClicked (juce::Button* button)
{
    if (message != nullptr)
    {
        if (button == &msgTypeNoteOn)
            build (Kind::noteOn);
        else if (button == &msgTypeNoteOff)
            build (Kind::noteOff);
        else if (button == &msgTypeController)
            build (Kind::controller);
        else if (button == &msgTypeProgramChange)
            build (Kind::programChange);
    }

    // A click flips only the clicked toggle, so all four are set again from the message: the old
    // type goes off, and a click on the current type leaves it on. With no message they stay as
    // clicked.
    refreshFromMessage();
}

void MidiMessageEditor::sliderValueChanged (juce::Slider* slider)
{
    if (message != nullptr)
    {
        const auto status = statusByte();
        const auto kind = status & 0xf0;

        if (kind == 0xb0)
        {
            build (Kind::controller);
        }
        else if (kind == 0x90 || kind == 0x80)
        {
            // Notes change in place: their type and channel stay.
            if (slider == &msgNumberSlider)
                replaceMessage (juce::MidiMessage (status, readNumber(), dataByte (2) & 0x7f, message->getTimeStamp()));
            else if (slider == &msgValueSlider)
                replaceMessage (juce::MidiMessage (status, dataByte (1) & 0x7f, juce::jmin (readValue(), 127), message->getTimeStamp()));
        }
        else if (kind == 0xc0)
        {
            build (Kind::programChange);
        }
    }

    // A sysex message matches no branch above, so this puts a moved slider back to 0.
    refreshFromMessage();
}

void MidiMessageEditor::comboBoxChanged (juce::ComboBox* combo)
{
    if (message == nullptr || combo != &comboCh)
        return;

    const auto status = statusByte();

    // From 0xf0 up the low four bits belong to the type and are no channel, so only lower statuses
    // are rewritten: 0x92 with channel 5 chosen becomes 0x94. Data bytes and time stamp stay.
    if ((status & 0xf0) != 0xf0 && message->getRawDataSize() > 0)
    {
        juce::MemoryBlock bytes (message->getRawData(), (size_t) message->getRawDataSize());
        static_cast<juce::uint8*> (bytes.getData())[0] = (juce::uint8) ((status & 0xf0) | (readChannel() - 1));
        *message = juce::MidiMessage (bytes.getData(), (int) bytes.getSize(), message->getTimeStamp());
    }

    sendChangeMessage();
}

void MidiMessageEditor::refreshFromMessage()
{
    if (message != nullptr)
    {
        const auto status = statusByte();
        const auto kind = status & 0xf0;

        // Set silently, or a mere refresh would reach buttonClicked and build a message.
        msgTypeNoteOn.setToggleState (kind == 0x90, juce::dontSendNotification);
        msgTypeNoteOff.setToggleState (kind == 0x80, juce::dontSendNotification);
        msgTypeController.setToggleState (kind == 0xb0, juce::dontSendNotification);
        msgTypeProgramChange.setToggleState (kind == 0xc0, juce::dontSendNotification);

        if (kind == 0xb0 || kind == 0x90 || kind == 0x80)
        {
            msgValueSlider.setVisible (true);
            msgNumberSlider.setValue (dataByte (1), juce::dontSendNotification);
            msgValueSlider.setValue (dataByte (2), juce::dontSendNotification);
        }
        else if (kind == 0xc0)
        {
            msgNumberSlider.setValue (dataByte (1), juce::dontSendNotification);
            // The slider keeps its number while hidden, so a later click on Note On builds with it
            // again.
            msgValueSlider.setVisible (false);
        }

        if (status == 0xf0)
        {
            msgNumberSlider.setValue (0, juce::dontSendNotification);
            msgValueSlider.setValue (0, juce::dontSendNotification);
        }

        // Id 0 selects nothing, as a system message has no channel. Otherwise the low bits are the
        // item index: 0x94 selects index 4, shown as "5".
        if (kind == 0xf0)
            comboCh.setSelectedId (0, juce::dontSendNotification);
        else
            comboCh.setSelectedItemIndex (status & 0x0f, juce::sendNotificationAsync);
    }

    if (valueHidden)
        msgValueSlider.setVisible (false);
}
