#pragma once

#include "ui/routing/chains/ChainPlugBox.h"
#include "ui/routing/chains/ChainUiCompBase.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

// The plug-ins of a chain row, left to right in chain order, one box each,
// with a small insert button before the first box, between every two and
// after the last: the insert button with index i inserts a new plug-in at
// position i. The content of the row's scrolling viewport; its width follows
// the number of plug-ins. Message thread only.
class ChainAreaComp : public juce::Component,
                      public ChainUiCompBase,
                      public juce::Button::Listener
{
public:
    explicit ChainAreaComp (DataModule&);
    ~ChainAreaComp() override;

    static constexpr int boxWidth = ChainPlugBox::boxWidth;
    static constexpr int insertButtonSize = 17;
    // Box i starts at firstBoxX + boxPitch * i.
    static constexpr int firstBoxX = insertButtonSize + 4;
    static constexpr int boxPitch = boxWidth + insertButtonSize + 4;

    void addInsertButton();
    void buttonClicked (juce::Button*) override;
    void resized() override;

    void processorDetached (std::shared_ptr<ProcessorChain>) override {}
    void updateContent() override;
    void updateState() override { updateContent(); }

    int getNumBoxes() const noexcept { return boxes.size(); }
    ChainPlugBox* getBox (int index) const noexcept { return boxes[index]; }
    IconButton* getInsertButton (int index) const noexcept { return insertButtons[index]; }

private:
    juce::OwnedArray<ChainPlugBox> boxes;
    juce::OwnedArray<IconButton> insertButtons; // always one more than there are boxes
    DataModule& dataModule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainAreaComp)
};
