#pragma once

#include "app/topbar/StatusBar.h"
#include "app/topbar/ViewModeBar.h"
#include "processors/ksProcessorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class KsProcessorBase;

// The 30-px strip at the top of the main window: the selected processor's
// name (a plug-in's, which a single click lets the user rename) at the left; the status bar in
// the middle; the view-mode buttons at the right. It follows the processor
// selection (the main component registers it there). Message thread.
class ViewBar : public juce::Component,
                public juce::ChangeListener,
                public ksProcessorListener,
                public juce::Label::Listener
{
public:
    explicit ViewBar (DataModule&);
    ~ViewBar() override;

    static constexpr int labelWidth = 220;
    static constexpr int viewModeBarWidth = 319;
    static constexpr juce::uint32 backgroundColour = 0xff2a2a2a;

    StatusBar& getStatusBar() noexcept { return statusBarComp; }
    juce::Label& getSelectedLabel() noexcept { return labelSelected; }
    ViewModeBar& getViewModeBar() noexcept { return viewModeBar; }
    KsProcessorBase* getFollowedProcessor() const noexcept { return followedProcessor.get(); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void processorChanged (KsProcessorBase*) override;
    void labelTextChanged (juce::Label*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void unfollow();

    DataModule& dataModule;
    // The selected processor, whose renames the label follows. Weak: a
    // processor removed from the project leaves the selection only by a
    // change message that comes after it has gone.
    juce::WeakReference<KsProcessorBase> followedProcessor;
    StatusBar statusBarComp;
    juce::Label labelSelected { "labelSelected", "-" };
    ViewModeBar viewModeBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewBar)
};
