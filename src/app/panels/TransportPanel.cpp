/*
 * Shows and controls the project's transport: buttons on top, time, tempo and time signature
 * below. Control goes out by two paths: play, return to zero and clock sync fire application
 * commands, while tapped and typed values go straight to the GraphProcessor. State comes back by
 * one path, the processor's change message, on which changeListenerCallback redraws the readouts
 * and button states and starts or stops the timer. The timer fills the gap between messages while
 * the transport plays. Two free functions convert between numbers and the text in the labels.
 */
#include "app/panels/TransportPanel.h"
#include "app/commands/AppCommands.h"
#include "app/main/AppServices.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "resources/Icons.h"
#include "ui/toolkit/TypedNumber.h"
#include "ui/toolkit/looks/UiColours.h"

#include <cmath>
#include <limits>

// A number too large for single precision reads as no number (0, which the
// transport refuses) rather than an undefined conversion.
double readTypedTempo (const juce::String& text)
{
    // Text without a leading number arrives here as 0 and passes through unchanged, so the caller
    // needs no separate error path.
    const auto value = TypedNumber::read (text);

    // The limit is tested on the magnitude, before the cast below, so large negative numbers are
    // caught as well. Typing 1e39 gives 0, since single precision ends near 3.4e38.
    if (std::abs (value) > (double) std::numeric_limits<float>::max())
        return 0.0;

    // The detour through float is deliberate rounding: 120.1 comes back as about 120.0999985, the
    // value a single-precision tempo would hold.
    return (double) (float) value;
}

juce::String formatTransportTime (double seconds)
{
    // Infinity and NaN have no integer value, and converting them below would be undefined, so
    // they read as the start, "00:00:00".
    if (! std::isfinite (seconds))
        seconds = 0.0;

    // The sign is split off first because floor rounds negative numbers away from zero. The call
    // then repeats once with a positive value: -65 gives "-" and "00:01:05".
    if (seconds < 0.0)
        return "-" + formatTransportTime (-seconds);

    // Pads to at least two digits and never cuts: 5 becomes "05" and 100 stays "100".
    const auto twoDigits = [] (juce::int64 value) { return (value <= 9 ? "0" : "") + juce::String (value); };
    // Fractions of a second are dropped, not rounded. For 3725.9 the hours are 1, the remaining
    // 125.9 seconds hold 2 whole minutes, and 3725 % 60 leaves 5, which reads "01:02:05".
    const auto hours = (juce::int64) std::floor (seconds / 3600.0);
    const auto minutes = (juce::int64) std::floor ((seconds - 3600.0 * (double) hours) / 60.0);
    const auto secs = (juce::int64) std::floor (seconds) % 60;

    return twoDigits (hours) + ":" + twoDigits (minutes) + ":" + twoDigits (secs);
}

namespace
{
    // The buttons' face: dark enough that the green play and the pink pause
    // symbols read on it.
    const juce::Colour buttonFace { 0xff2a2a2a };

    // The small captions on the readouts' backdrop.
    const juce::Colour captionColour { 0xffc4c4c4 };

    // Gives the readouts and captions their common look. The text colour while editing is set for
    // both the label and the TextEditor it opens.
    void setUpLabel (juce::Label& label, float fontHeight, juce::Justification justification, bool editable,
                     juce::Colour text, juce::Colour textWhenEditing)
    {
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (justification);
        // Editing starts on a double-click, not on a single one. The last argument keeps what was
        // typed when the focus moves elsewhere, instead of discarding it.
        label.setEditable (false, editable, false);
        label.setColour (juce::Label::textColourId, text);
        label.setColour (juce::Label::textWhenEditingColourId, textWhenEditing);
        // Transparent backgrounds let the backdrop from paint show through while a value is being
        // typed.
        label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        label.setColour (juce::TextEditor::textColourId, textWhenEditing);
    }
} // namespace

TransportPanel::TransportPanel (DataModule* data)
    : PropertiesPanelBase (data),
      graphProcessor (*data->getAudioCore()->getGraphProcessor())
{
    setColour (IconButton::backgroundColourId, buttonFace);
    // Reads back the colour just set on the panel. It is then set on the buttons themselves,
    // because a plain findColour on a child does not look at its parent.
    const auto face = findColour (IconButton::backgroundColourId, true);

    for (auto* button : { &returnToZeroButton, &playButton, &tapTempoButton, &midiSyncButton })
    {
        button->setColour (IconButton::backgroundColourId, face);
        upperBar.addAndMakeVisible (button);
    }

    addAndMakeVisible (upperBar);

    returnToZeroButton.setImages (Icons::get ("transport-rewind"), nullptr, nullptr);

    // Playing shows the pause symbol on the same face: the button's state is
    // the symbol, not its colour.
    const auto* pause = Icons::get ("transport-pause");
    playButton.setImages (Icons::get ("transport-play"), pause, pause);
    playButton.setColour (IconButton::backgroundOnColourId, face);

    tapTempoButton.setImages (Icons::get ("transport-tap"), nullptr, Icons::get ("transport-tap-on"));
    tapTempoButton.setColour (IconButton::backgroundOnColourId, UiColours::attention);
    // The click fires on the press, so the taps are timed by when the finger lands and not by how
    // long the button is held.
    tapTempoButton.setTriggeredOnMouseDown (true);
    tapTempoButton.addListener (this);

    midiSyncButton.setImages (Icons::get ("transport-sync"), nullptr, nullptr);
    midiSyncButton.setColour (IconButton::backgroundOnColourId, UiColours::attention);

    // These three buttons have no listener here, so without a command manager a click on them has
    // no effect. The last argument of the calls takes the tooltip from the command's description.
    if (commandManager != nullptr)
    {
        returnToZeroButton.setCommandToTrigger (commandManager, AppCommands::returnToZero, true);
        playButton.setCommandToTrigger (commandManager, AppCommands::startStopTransport, true);
        midiSyncButton.setCommandToTrigger (commandManager, AppCommands::midiClockSync, true);
    }

    setUpLabel (timeLabel, 24.0f, juce::Justification::centredLeft, false, juce::Colours::white, juce::Colour (0xff49a9ff));
    timeLabel.setTooltip ("Project time position");

    setUpLabel (tempoLabel, 24.0f, juce::Justification::centredRight, true, juce::Colours::white, juce::Colours::white);
    tempoLabel.setTooltip ("Project Tempo in BPM");

    setUpLabel (upperTimeLabel, 15.0f, juce::Justification::centredLeft, true, juce::Colours::white, juce::Colours::white);
    upperTimeLabel.setTooltip ("Double click to set time signature (Upper part)");

    setUpLabel (lowerTimeLabel, 15.0f, juce::Justification::centredLeft, true, juce::Colours::white, juce::Colours::white);
    lowerTimeLabel.setTooltip ("Double click to set time signature (Lower part)");

    // The signature fields are 20 px wide: a two-digit value needs all of it.
    for (auto* label : { &upperTimeLabel, &lowerTimeLabel })
        label->setBorderSize ({ 0, 1, 0, 1 });

    setUpLabel (tempoCaption, 10.0f, juce::Justification::centredLeft, false, captionColour, captionColour);
    setUpLabel (timeCaption, 10.0f, juce::Justification::centredLeft, false, captionColour, captionColour);
    // This caption does not depend on the panel's width, so it is placed once here; resized
    // positions the other labels.
    timeCaption.setBounds (8, 60, 47, 16);

    // The captions lie behind the readouts they name.
    for (auto* label : { &timeCaption, &tempoCaption, &timeLabel, &tempoLabel, &upperTimeLabel, &lowerTimeLabel })
        addAndMakeVisible (label);

    for (auto* label : { &tempoLabel, &upperTimeLabel, &lowerTimeLabel })
        label->addListener (this);

    graphProcessor.addChangeListener (this);
    // Setting the size runs resized, which lays out the children added above.
    setSize (panelWidth, panelHeight);
}

TransportPanel::~TransportPanel()
{
    // The processor outlives the panel and would otherwise go on calling a deleted listener.
    graphProcessor.removeChangeListener (this);
    stopTimer();
}

// The message does not say what changed, so everything is read again. The texts and toggle states
// are set without notification: a notifying label would call labelTextChanged and send the
// displayed value back to the transport, which would answer with another message.
void TransportPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showTempo();
    upperTimeLabel.setText (juce::String (graphProcessor.getTimeSignatureNumerator()), juce::dontSendNotification);
    lowerTimeLabel.setText (juce::String (graphProcessor.getTimeSignatureDenominator()), juce::dontSendNotification);

    const auto playing = graphProcessor.isPlaying();
    tapTempoButton.setToggleState (graphProcessor.isTapping(), juce::dontSendNotification);
    midiSyncButton.setToggleState (graphProcessor.isMidiClockActive(), juce::dontSendNotification);
    playButton.setToggleState (playing, juce::dontSendNotification);

    showPosition();

    // One tick a second suits a readout of whole seconds. A further message during playback
    // restarts the interval, which does no harm as the position was refreshed just above.
    if (playing)
        startTimer (1000);
    else
        stopTimer();
}

void TransportPanel::buttonClicked (juce::Button* button)
{
    if (button != &tapTempoButton)
        return;

    // A tap need not move the tempo. Comparing the values before and after keeps the project
    // unmarked when the tap left the tempo as it was.
    const auto before = graphProcessor.getTempo();
    graphProcessor.tapTempo();

    if (graphProcessor.getTempo() != before)
        markProjectChanged();
}

// The tempo and the metre are saved with the project.
void TransportPanel::markProjectChanged()
{
    // Without an open project there is nothing to mark.
    if (auto* project = dataModule->getProject())
        project->setChanged();
}

void TransportPanel::timerCallback()
{
    showPosition();

    // Incoming MIDI clock moves the tempo without change messages.
    if (graphProcessor.isMidiClockActive())
        showTempo();
}

void TransportPanel::labelTextChanged (juce::Label* label)
{
    // Each setter answers with a change message, also when it refuses the
    // value: the label then shows the current value again. One that takes it
    // marks the show changed itself.
    const auto text = label->getText();

    // Typing "abc" into the tempo gives 0, the transport refuses it, and the change message that
    // follows puts the old tempo back in the label.
    if (label == &tempoLabel)
        graphProcessor.setTempo (readTypedTempo (text));
    else if (label == &upperTimeLabel)
        graphProcessor.setTimeSignatureNumerator (TypedNumber::readWhole (text));
    else if (label == &lowerTimeLabel)
        graphProcessor.setTimeSignatureDenominator (TypedNumber::readWhole (text));
}

void TransportPanel::showPosition()
{
    timeLabel.setText (formatTransportTime (graphProcessor.getTimeInSeconds()), juce::dontSendNotification);
}

void TransportPanel::showTempo()
{
    // Just the text is rounded to one decimal: a tempo of 120.26 reads "120.3".
    tempoLabel.setText (juce::String (graphProcessor.getTempo(), 1), juce::dontSendNotification);
}

void TransportPanel::resized()
{
    const auto w = getWidth();
    // The tempo readout takes about 30 percent of the width and ends 30 px before the right edge,
    // next to the signature. At the default width of 222 it is 67 px wide and starts at 125, clear
    // of the time readout, which ends at 119.
    const auto tempoWidth = juce::roundToInt (0.3023 * w);

    upperBar.setBounds (3, 3, w - 6, 49);
    tempoCaption.setBounds (w - 96, 60, 47, 16);
    timeLabel.setBounds (8, 67, juce::roundToInt (0.5 * w), 32);
    tempoLabel.setBounds (w - tempoWidth - 30, 67, tempoWidth, 32);
    // The two signature fields are 16 px high and stacked without a gap, 66 to 82 and 82 to 98,
    // like a written metre.
    upperTimeLabel.setBounds (w - 32, 66, 20, 16);
    lowerTimeLabel.setBounds (w - 32, 82, 20, 16);
}

void TransportPanel::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
    g.setColour (juce::Colour (backdropColour));
    // The backdrop runs from 60 to 104 and so covers the captions and readouts, which resized
    // places between 60 and 99. Move both together.
    g.fillRect (3, 60, getWidth() - 6, 44);
}
