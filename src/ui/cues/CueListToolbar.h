#pragma once

#include "cues/CueFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The drawing of a cue type: the toolbar's tools and the action rows show
// it. A new drawable owned by the caller; ids without a drawing of their own
// get the generic green one.
std::unique_ptr<juce::Drawable> getCueTypeIcon (int cueTypeId);

// The tools of the cue toolbar, one per cue type; a tool's item id is its
// cue type id. Message thread.
class CueListToolFactory : public juce::ToolbarItemFactory
{
public:
    // The tools in the order they stand.
    static const juce::Array<int>& getToolOrder();

    void getAllToolbarItemIds (juce::Array<int>& ids) override;
    void getDefaultItemSet (juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem (int itemId) override;
};

// One tool: never clicked, only dragged. The drag starts at the press, so a
// performer's quick flick already carries the tool; dropped on the cue tree
// it makes a fresh cue of its type (the tree finds the tool as the drag's
// source component and asks it for the cue).
class CueListToolItem : public juce::ToolbarButton,
                        public CueFactory
{
public:
    static constexpr const char* dragDescription = "CueListToolItem";

    CueListToolItem (int itemId, const juce::String& label, std::unique_ptr<juce::Drawable> normalImage,
                     std::unique_ptr<juce::Drawable> toggledOnImage, int cueTypeId);

    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}

    Cue* createNewCue() override { return CueFactory::createCue (cueTypeId); }
    int getCueTypeId() const noexcept { return cueTypeId; }

private:
    int cueTypeId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListToolItem)
};

// The strip of cue-type tools above the cue tree. Its set of tools is fixed:
// the framework's toolbar customisation is not offered.
class CuelistToolbar : public juce::Toolbar
{
public:
    CuelistToolbar();
    ~CuelistToolbar() override;

private:
    std::unique_ptr<CueListToolFactory> factory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CuelistToolbar)
};
