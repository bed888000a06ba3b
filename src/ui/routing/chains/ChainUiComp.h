#pragma once

#include "ui/routing/chains/ChainAreaComp.h"
#include "ui/routing/chains/ChainInputBox.h"
#include "ui/routing/chains/ChainUiCompBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

// One signal chain of the chains view, 115 px high: the chain's header on the
// left and its plug-ins in a horizontally scrolling strip to the right. A
// press on the row or its header selects the chain alone. It is the drop
// target for plug-in boxes dragged onto a chain outside its boxes: a plug-in
// of another chain moves here (a copy with Ctrl or Alt held), a plug-in of
// this chain is duplicated with Ctrl or Alt and otherwise left alone.
// Message thread only.
class ChainUiComp : public juce::Component,
                    public ChainUiCompBase,
                    public juce::DragAndDropTarget
{
public:
    explicit ChainUiComp (DataModule&);
    ~ChainUiComp() override;

    static constexpr int rowWidth = 600;
    static constexpr int rowHeight = 115;
    static constexpr int scrollBarThickness = 10;

    void mouseDown (const juce::MouseEvent&) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    void processorDetached (std::shared_ptr<ProcessorChain>) override {}
    void updateContent() override;
    // The strip's width follows its plug-ins, and with it the scroll bar
    // that the strip's height makes room for.
    void updateState() override { layoutStrip(); }

    // Where a plug-in dropped at the point (in the row's coordinates) goes
    // in this chain: before the first box whose centre lies right of the
    // point in the strip, scrolled as it is; -1 (the end) over the header.
    int getDropIndex (juce::Point<int> positionInRow) const;

    ChainInputBox& getHeader() noexcept { return header; }
    ChainAreaComp& getStrip() noexcept { return strip; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    void layoutStrip();

    ChainAreaComp strip;
    DataModule& dataModule;
    ChainInputBox header;
    juce::Viewport viewport { "Plug Viewport" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainUiComp)
};
