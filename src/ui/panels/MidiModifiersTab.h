#pragma once

#include "ui/panels/MidiTabBase.h"

// The modifiers section of a processor's MIDI input: transpose (semitones)
// and channel change ("--" keeps the channel). Each change releases the
// notes started under the old setting. Message thread.
class MidiModifiersTab : public MidiTabBase,
                         public juce::Slider::Listener
{
public:
    MidiModifiersTab();
    ~MidiModifiersTab() override;

    void refresh() override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void mouseDown (const juce::MouseEvent&) override;

    // The channel menu (99 "--", then 1 to 16) and what a choice does;
    // 0 (dismissed) does nothing.
    juce::PopupMenu createChannelMenu() const;
    void handleChannelMenuResult (int result);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label transposeLabel, channelChangeLabelLabel, channelChangeLabel;
    juce::Slider transposeSlider;
    std::unique_ptr<juce::Drawable> transposeIcon, channelIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiModifiersTab)
};
