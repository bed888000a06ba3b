#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KsProject;

// What the project shows while it loads, saves or closes: a status line, a
// progress bar (striped while the progress is unknown) and three coloured
// dots. The project owns it and sets the progress through getProgress().
// Message thread.
class ProjectProgressWindow : public juce::Component
{
public:
    explicit ProjectProgressWindow (KsProject* owner);
    ~ProjectProgressWindow() override;

    void setStatusText (const juce::String&);

    // 0..1, or -1 while unknown; the bar reads it on its own timer.
    double& getProgress() noexcept { return progress; }
    KsProject* getOwner() const noexcept { return owner; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    KsProject* const owner;
    double progress = -1.0;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::Label> statusLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectProgressWindow)
};
