/*
 * Turns a program number, two bank values and a channel into the three MIDI messages of a patch
 * change, and reads them back from a cue. setCue and refreshFromCue load the controls; a moved
 * slider or a new channel goes to buildMessages, which rewrites all three messages from the
 * controls. It compares the cue's bytes before and after, so onCueChanged runs only for a real
 * difference, while the editor's own change message goes out each time.
 */
#include "ui/cues/pages/messages/PatchBankEditor.h"

#include "cues/midi/MidiSendCue.h"
#include "ui/cues/MidiMessageEditor.h"

namespace
{
void setUpPatchLabel (juce::Label& label)
{
    label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
}

void setUpSlider (juce::Slider& slider, double minimum)
{
    // 127 is the largest value a MIDI data byte can hold.
    slider.setRange (minimum, 127.0, 1.0);
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
}

// Gives 0 for a null message or one too short for the index, so a two-byte program change asked
// for byte 2 reads 0.
int dataByte (const juce::MidiMessage* message, int index)
{
    return message != nullptr && message->getRawDataSize() > index ? message->getRawData()[index] : 0;
}

// Everything the cue sends, to tell whether a rewrite changed any of it.
juce::MemoryBlock sentBytes (MidiSendCue& cue)
{
    juce::MemoryBlock bytes;

    auto add = [&bytes] (const juce::MidiMessage* m) {
        const auto size = m != nullptr ? m->getRawDataSize() : 0;
        // The length goes in front of each message so that the boundaries count too: three bytes
        // followed by two would otherwise equal two followed by three. A null message adds a
        // length of 0.
        bytes.append (&size, sizeof (size));

        if (size > 0)
            bytes.append (m->getRawData(), (size_t) size);
    };

    add (cue.getMidiMessage());

    for (int i = 0; i < cue.getNumExtraMessages(); ++i)
        add (cue.getExtraMessage (i));

    return bytes;
}
} // namespace

PatchBankEditor::PatchBankEditor()
{
    for (auto* label : { &programLabel, &channelLabel, &bankLabel, &subBankLabel })
        setUpPatchLabel (*label);

    setUpSlider (sliderPRG, 0.0);
    setUpSlider (sliderMSB, 0.0);
    setUpSlider (sliderLSB, 0.0);
    // The same value refreshFromCue shows for a cue without a program message.
    sliderPRG.setValue (1.0, juce::dontSendNotification);

    MidiMessageEditor::setUpChannelCombo (comboCh);

    programLabel.setBounds (0, 2, 150, 24);
    sliderPRG.setBounds (6, 24, 150, 24);
    channelLabel.setBounds (169, 0, 128, 24);
    comboCh.setBounds (177, 24, 83, 24);
    bankLabel.setBounds (3, 71, 150, 24);

    for (auto* child : std::initializer_list<juce::Component*> { &programLabel, &sliderPRG, &channelLabel, &comboCh,
                                                                 &bankLabel, &sliderMSB, &subBankLabel, &sliderLSB })
        addAndMakeVisible (child);

    for (auto* slider : { &sliderPRG, &sliderMSB, &sliderLSB })
        slider->addListener (this);

    comboCh.addListener (this);
    setSize (300, 150);
}

PatchBankEditor::~PatchBankEditor() = default;

void PatchBankEditor::resized()
{
    // At the initial width of 300 each bank slider is 140 wide: the first spans 7 to 147, the
    // second 156 to 296.
    const auto bankWidth = getWidth() - 160;
    sliderMSB.setBounds (7, 95, bankWidth, 24);
    subBankLabel.setBounds (151, 71, bankWidth, 24);
    sliderLSB.setBounds (156, 95, bankWidth, 24);
}

void PatchBankEditor::setCue (MidiSendCue* newCue)
{
    // With null the controls keep what they showed before, since refreshFromCue returns early.
    cue = newCue;
    refreshFromCue();
}

MidiSendCue* PatchBankEditor::getCue() const
{
    return dynamic_cast<MidiSendCue*> (cue.get());
}

void PatchBankEditor::refreshFromCue()
{
    auto* sendCue = getCue();

    if (sendCue == nullptr)
        return;

    const auto* main = sendCue->getMidiMessage();
    const auto status = dataByte (main, 0);

    if (main->getRawDataSize() > 0)
    {
        // Only a controller message (status 0xb0 to 0xbf) carries a bank value; with another kind,
        // such as a note on, byte 2 means something else and the slider shows 0.
        sliderMSB.setValue ((status & 0xf0) == 0xb0 ? dataByte (main, 2) : 0, juce::dontSendNotification);

        // System messages have no channel, so nothing is selected. Otherwise the low four bits are
        // the item index: 0xb3 selects index 3, the fourth item. The notification has to be
        // asynchronous: sent at once, it would run buildMessages before the two sliders below are
        // loaded and write their old values into the cue.
        if ((status & 0xf0) == 0xf0)
            comboCh.setSelectedId (0, juce::sendNotificationAsync);
        else
            comboCh.setSelectedItemIndex (status & 0x0f, juce::sendNotificationAsync);
    }

    const auto numExtras = sendCue->getNumExtraMessages();
    sliderLSB.setValue (numExtras >= 1 ? dataByte (sendCue->getExtraMessage (0), 2) : 0, juce::dontSendNotification);
    // A program change has its value in byte 1, a controller message in byte 2.
    sliderPRG.setValue (numExtras >= 2 ? dataByte (sendCue->getExtraMessage (1), 1) : 1, juce::dontSendNotification);
}

void PatchBankEditor::buildMessages()
{
    // A late notification of the channel combo never turns a cue that has
    // left the patch format meanwhile back into a patch change.
    if (auto* sendCue = getCue(); sendCue != nullptr && sendCue->getMessageFormat() == MidiSendCue::patchChange)
    {
        // No selection gives index -1, which the limit turns into 0, the first channel.
        const auto channelBits = juce::jlimit (0, 15, comboCh.getSelectedItemIndex());
        const auto sevenBits = [] (const juce::Slider& s) { return ((int) s.getValue()) & 0x7f; };
        const auto before = sentBytes (*sendCue);

        // With channel index 2, bank 1, sub bank 5 and program 10 the messages are b2 00 01, b2 20
        // 05 and c2 0a. The program change stays last because a bank select takes effect with the
        // next program change.
        sendCue->setMidiMessage (juce::MidiMessage (0xb0 | channelBits, 0, sevenBits (sliderMSB), 0.0));
        sendCue->setExtraMessage (new juce::MidiMessage (0xb0 | channelBits, 32, sevenBits (sliderLSB), 0.0), 0);
        sendCue->setExtraMessage (new juce::MidiMessage (0xc0 | channelBits, sevenBits (sliderPRG), 0.0), 1);

        // A late channel notification that rewrites the same bytes is not reported as an edit.
        if (sentBytes (*sendCue) != before && onCueChanged != nullptr)
            onCueChanged();
    }

    sendChangeMessage();
}

void PatchBankEditor::sliderValueChanged (juce::Slider*)
{
    buildMessages();
}

void PatchBankEditor::comboBoxChanged (juce::ComboBox*)
{
    buildMessages();
}
