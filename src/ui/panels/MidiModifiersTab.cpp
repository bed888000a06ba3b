/*
 * Edits the transposition and the channel change applied to incoming MIDI. User input comes in
 * through the power button, the slider and a popup menu opened from the channel labels; each path
 * writes to the modifiers and then reports the edit. refresh carries values back to the controls
 * without notifications, so showing a value never counts as editing it. The menu answers
 * asynchronously, after the tab or its properties may have changed.
 */
#include "ui/panels/MidiModifiersTab.h"

#include "processors/midi/MidiProperties.h"
#include "resources/Icons.h"

MidiModifiersTab::MidiModifiersTab()
    : MidiTabBase ("modifiersButton", "Turn Midi Midi Modifiers On/Off", "midiModifiersLabel", "Modifiers")
{
    setUpLabel (transposeLabel, "transposeLabel", "Transpose:", 12.0f, juce::Colour (0xffe4e4e4));
    setUpLabel (channelChangeLabelLabel, "channelChangeLabelLabel", "Change Channel:", 12.0f, juce::Colour (0xffe4e4e4));
    setUpLabel (channelChangeLabel, "channelChangeLabel", "-", 15.0f, juce::Colour (0xffffffff));
    channelChangeLabel.setTooltip ("Change the incoming MIDI channel");

    transposeSlider.setName ("transposeSlider");
    transposeSlider.setTooltip ("Transpose notes up or down (In semi-tones)");
    // Whole semitones, up to four octaves either way.
    transposeSlider.setRange (-48.0, 48.0, 1.0);
    transposeSlider.setSliderStyle (juce::Slider::IncDecButtons);
    transposeSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 18);
    transposeSlider.addListener (this);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &transposeLabel, &transposeSlider,
                                                                       &channelChangeLabelLabel, &channelChangeLabel })
        addAndMakeVisible (c);

    // The labels are children and receive their own clicks, so the tab has to listen to them for
    // its mouseDown to be called.
    channelChangeLabelLabel.addMouseListener (this, false);
    channelChangeLabel.addMouseListener (this, false);

    transposeIcon = Icons::create ("transpose");
    channelIcon = Icons::create ("channel-change");

    setSize (233, expandedHeight);
}

MidiModifiersTab::~MidiModifiersTab() = default;

void MidiModifiersTab::refresh()
{
    if (midiProperties == nullptr)
    {
        showSection (false);
        return;
    }

    auto& modifiers = midiProperties->getModifiers();
    showSection (modifiers.isEnabled());
    transposeSlider.setValue (modifiers.getTranspose(), juce::dontSendNotification);
    const int channel = modifiers.getChannelChange();
    // 0 stands for no channel change and reads "--".
    channelChangeLabel.setText (channel == 0 ? juce::String ("--") : juce::String (channel), juce::dontSendNotification);
}

void MidiModifiersTab::buttonClicked (juce::Button* button)
{
    if (button != &powerButton || midiProperties == nullptr)
        return;

    auto& modifiers = midiProperties->getModifiers();
    modifiers.setEnabled (! modifiers.isEnabled(), true, true);
    edited();
}

void MidiModifiersTab::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &transposeSlider || midiProperties == nullptr)
        return;

    const auto transpose = juce::roundToInt (transposeSlider.getValue());

    // Stops here when the value is already set, so the notes sounding are not released and no edit
    // is reported for nothing.
    if (transpose == midiProperties->getModifiers().getTranspose())
        return;

    midiProperties->getModifiers().setTranspose (transpose, true, true);
    edited();
}

void MidiModifiersTab::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the tab's own background arrive here too; the two channel labels alone open the
    // menu.
    if (midiProperties == nullptr || (e.eventComponent != &channelChangeLabel && e.eventComponent != &channelChangeLabelLabel))
        return;

    // The menu returns at once and its callback runs later, when the tab may have been deleted;
    // the safe pointer is null by then.
    juce::Component::SafePointer<MidiModifiersTab> self (this);
    createChannelMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&channelChangeLabel), [self] (int result) {
        if (self != nullptr)
            self->handleChannelMenuResult (result);
    });
}

juce::PopupMenu MidiModifiersTab::createChannelMenu() const
{
    const int current = midiProperties != nullptr ? midiProperties->getModifiers().getChannelChange() : 0;
    juce::PopupMenu menu;
    // A popup menu reports 0 when it is dismissed, so "--" needs an id of its own, outside the
    // channels 1 to 16.
    menu.addItem (99, "--", true, current == 0);

    for (int channel = 1; channel <= 16; ++channel)
        menu.addItem (channel, juce::String (channel), true, current == channel);

    return menu;
}

void MidiModifiersTab::handleChannelMenuResult (int result)
{
    // Checked again because the properties may have been taken away while the menu was open. The
    // choice goes to those held now, not those held when it opened.
    if (midiProperties == nullptr || result <= 0)
        return;

    // 99 becomes 0 and 5 stays 5; any other id is forced into 1 to 16, so 40 would become 16.
    midiProperties->getModifiers().setChannelChange (result == 99 ? 0 : juce::jlimit (1, 16, result), true, true);
    edited();
}

void MidiModifiersTab::paint (juce::Graphics& g)
{
    MidiTabBase::paint (g);
    const auto placement = juce::RectanglePlacement::centred;

    // The icons are drawn, not child components, so their places must be kept in step with
    // resized: this one ends at x 27, just before the slider at 31.
    if (transposeIcon != nullptr)
        transposeIcon->drawWithin (g, { 7.0f, 46.0f, 20.0f, 25.0f }, placement, 1.0f);

    if (channelIcon != nullptr)
        channelIcon->drawWithin (g, { (float) getWidth() - 100.0f, 46.0f, 20.0f, 25.0f }, placement, 1.0f);
}

void MidiModifiersTab::resized()
{
    const int w = getWidth();
    transposeLabel.setBounds (0, 33, 100, 15);
    transposeSlider.setBounds (31, 50, 73, 17);
    // The channel group hangs on the right edge while the transpose group stays at the left. At a
    // width of 233 this caption starts at x 127 and the value below it at 162.
    channelChangeLabelLabel.setBounds (w - 106, 33, 100, 15);
    channelChangeLabel.setBounds (w - 71, 47, 53, 22);
}
