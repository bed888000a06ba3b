#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The titled bar, 16 px high, that heads the input and the output section of
// the routing editors: a gradient of its colour with a black outline. A bar
// whose colour was never set draws only the outline. Message thread.
class IOBandSeperator : public juce::Component
{
public:
    explicit IOBandSeperator (const juce::String& title);
    ~IOBandSeperator() override;

    // Owners call it right after construction, before the bar first shows:
    // it asks for no repaint.
    void setTitle (const juce::String& text, juce::Colour colour);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Colour getBarColour() const noexcept { return barColour; }

private:
    juce::Colour barColour { 0x00000000 };
    juce::Label titleLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOBandSeperator)
};
