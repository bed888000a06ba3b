#pragma once

#include "ui/routing/chains/ChainsContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ChainManager;
class DataModule;
class ProcessorChain;

// The chains view, main view mode 1: every chain of the project as one row,
// stacked in the user's chain order, with the add-chain button below; the
// stack scrolls vertically and a newly selected chain is scrolled into
// sight. Message thread only.
class ChainViewComp : public juce::Component,
                      public juce::ChangeListener,
                      private juce::ComponentListener
{
public:
    ChainViewComp (DataModule&, ChainManager&);
    ~ChainViewComp() override;

    static constexpr int scrollBarThickness = 18;

    // Unless its row's top already lies in the visible area, at least one
    // row height above its bottom, the chain's row goes to the top.
    void showChain (const ProcessorChain*);
    void moveChain (ProcessorChain* chain, int newIndex) { container.moveChain (chain, newIndex); }

    ChainsContainer& getContainer() noexcept { return container; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    // The processor selection changed.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    // The container grows and shrinks with the chains, and the vertical
    // scroll bar comes and goes with it: its width follows.
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void fitContainerWidth();

    DataModule& dataModule;
    ChainManager& chainManager;
    ChainsContainer container;
    juce::Viewport viewport { "new viewport" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainViewComp)
};
