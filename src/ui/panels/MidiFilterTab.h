#pragma once

#include "ui/panels/MidiTabBase.h"

// The filter section of a processor's MIDI input: whether the filter is on,
// how many rules it has, and "Edit", which opens the rules in the MIDI filter
// editor as a modal dialog. Message thread.
class MidiFilterTab : public MidiTabBase
{
public:
    MidiFilterTab();
    ~MidiFilterTab() override;

    void refresh() override;
    void buttonClicked (juce::Button*) override;
    void resized() override;

    // Opens the filter editor on the properties' filter and returns once the
    // dialog has ended ("Ok", the close button or Escape), with its result.
    int editFilter();

private:
    // The rule count under the title.
    void showSummary();

    juce::TextButton editFilterButton;
    juce::Label filterContent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFilterTab)
};
