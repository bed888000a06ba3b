#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class StatusBar;

// The load graph a click on the status bar's load opens in a call-out: the
// last 600 measurements (twenty minutes), newest at the right, over a yellow
// 50 % and a pink 80 % line; with "Show dropouts" on, each tick that found new
// overruns is a full-height pink spike. It reads the status bar's histories,
// so a graph opened again shows the same past. Repaints every 2000 ms.
// Message thread.
class DSPlogComp : public juce::Component,
                   public juce::Timer,
                   public juce::Button::Listener
{
public:
    explicit DSPlogComp (StatusBar& owner);
    ~DSPlogComp() override;

    juce::ToggleButton& getDeviceLogToggle() noexcept { return btnDeviceLog; }

    // The load curve in a unit square: from (0, 1) to (1, 1), then the
    // newest sample at x = 1 back to the oldest, down to (0, 1).
    static juce::Path makeCurve (const std::vector<double>& history, int writePosition);

    void timerCallback() override { repaint(); }
    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    StatusBar& owner;
    juce::Label caption { "new label", "Graph shows the time Kestrum uses to process audio in relation to the available buffer" };
    juce::ToggleButton btnDeviceLog { "Show dropouts reported by sound device (in red)" };
    juce::Path halfLine, overloadLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DSPlogComp)
};
