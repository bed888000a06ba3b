/*
 * Ties one fader to a cue's level matrix. Levels come in silently through setLevel; a move of the
 * fader goes out through sliderValueChanged, which writes the matrix, has it announce the change
 * and then calls onLevelEdited. The matrix is looked up from the weakly held cue at each move, so
 * a strip whose cue is gone still moves but writes nothing.
 */
#include "ui/cues/pages/audio/AudioCueLevelChannel.h"

#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioFadeCue.h"

#include <cmath>

AudioCueLevelChannel::AudioCueLevelChannel (int index, DataModule* data, Cue* editedCue)
    : channelIndex (index), dataModule (data), cue (editedCue)
{
    masterFader.setRange (AudioCueLevelMatrix::minLevel, AudioCueLevelMatrix::maxLevel, 0.0);
    // Gives the low levels more travel: a value a tenth of the way up the range sits at 0.1 to the
    // power 0.3, about half of the fader's height.
    masterFader.setSkewFactor (0.3, false);
    masterFader.setDoubleClickReturnValue (true, 1.0); // Alt-click too
    masterFader.setTooltip ("Master Volume");
    masterFader.addListener (this);

    const auto font = juce::Font (13.0f, juce::Font::plain).withTypefaceStyle ("Regular");

    for (auto* label : { &valueLabel, &channelLabel })
    {
        label->setFont (font);
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
    }

    channelLabel.setTooltip ("Volume");

    for (auto* child : std::initializer_list<juce::Component*> { &masterFader, &valueLabel, &channelLabel })
        addAndMakeVisible (child);
}

AudioCueLevelChannel::~AudioCueLevelChannel()
{
    masterFader.removeListener (this);
}

juce::String AudioCueLevelChannel::formatLevel (double gain)
{
    // Zero has no finite logarithm, so it and anything below take the fixed text; a gain of 0.5
    // gives -6.02dB.
    return (gain > 0.0 ? juce::String (20.0 * std::log10 (gain), 2) : juce::String ("-oo")) + "dB";
}

void AudioCueLevelChannel::setChannelName (const juce::String& name)
{
    channelLabel.setText (name, juce::dontSendNotification);
    masterFader.setTooltip ("Output " + name);
}

void AudioCueLevelChannel::setLevel (double gain)
{
    // Without notification, so showing a level does not write it back to the matrix.
    masterFader.setValue (gain, juce::dontSendNotification);
    valueLabel.setText (formatLevel (gain), juce::dontSendNotification);
}

AudioCueLevelMatrix* AudioCueLevelChannel::getMatrix() const
{
    // A cue that is gone gives null here, both casts then fail and the result is null.
    if (auto* audioCue = dynamic_cast<AudioCue*> (cue.get()))
        return audioCue->getLevels();

    if (auto* fade = dynamic_cast<AudioFadeCue*> (cue.get()))
        return fade->getLevels();

    return nullptr;
}

void AudioCueLevelChannel::sliderValueChanged (juce::Slider*)
{
    const auto value = masterFader.getValue();

    if (auto* matrix = getMatrix())
    {
        if (channelIndex == masterIndex)
        {
            matrix->setMasterLevel (value);
        }
        else
        {
            // The strip's index is the first of its pair: index 4 writes channels 4 and 5. Both
            // are written before the change is announced, so the pair is already equal by then.
            matrix->setLevel (channelIndex, value, false);
            matrix->setLevel (channelIndex + 1, value, false);
        }

        matrix->sendChangeMessage();

        if (onLevelEdited != nullptr)
            onLevelEdited();
    }

    valueLabel.setText (formatLevel (value), juce::dontSendNotification);
}

void AudioCueLevelChannel::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At a width of 52 the fader starts at 10 and is 32 wide. It ends 27 above the bottom edge,
    // clear of the value text.
    masterFader.setBounds (juce::roundToInt (0.1955 * w), 13, juce::roundToInt (0.6068 * w), h - 40);
    valueLabel.setBounds (0, h - 16, w, 16);
    channelLabel.setBounds (0, 0, w, 10);
}
