#pragma once

#include "ui/toolkit/buttons/FlatButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The four view-mode buttons at the right of the view bar, "Chains" on the
// far right. Each triggers its view-mode command, so it is lit while its mode
// is the current one and disabled while the mode has no view; its tooltip is
// the command's description and key. Message thread.
class ViewModeBar : public juce::Component
{
public:
    ViewModeBar();
    ~ViewModeBar() override;

    static constexpr int buttonWidth = 80;

    // 0 "Chains", 1 "Cue List", 2 "Audio Patch", 3 "Wire".
    FlatButton& getButton (int index) { return *buttons[(size_t) index]; }

    void resized() override;
    void paint (juce::Graphics&) override {}

private:
    std::array<std::unique_ptr<FlatButton>, 4> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewModeBar)
};
