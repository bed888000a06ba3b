#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"

#include <vector>

// The pages that choose the window layout a cue recalls: a view set of the
// plug-in windows, or a whole workspace. Both kinds belong to the main
// component; without it the combo stays empty. The cue stores the item's
// id, so moving the item in its bar changes nothing. Message thread.
class LayoutCueEditor : public CueEditorContentBase,
                        public juce::ComboBox::Listener
{
public:
    ~LayoutCueEditor() override;

    void refresh() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void paint (juce::Graphics&) override {}

protected:
    LayoutCueEditor (Cue*, DataModule*, const juce::String& labelText, juce::Rectangle<int> comboBounds);

    struct Item
    {
        juce::String name;
        int id;
    };

    // The items of the source in its order, none without the main component
    // or when the cue is not of the page's type.
    virtual std::vector<Item> getItems() const = 0;
    // The cue's stored id.
    virtual int getStoredId() const = 0;
    // Hands the item at index of the source (none for -1) to the cue's
    // setter; false when the cue is not of the page's type.
    virtual bool choose (int index) = 0;

private:
    std::unique_ptr<juce::ComboBox> cmbWorkspace;
    std::unique_ptr<juce::Label> label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutCueEditor)
};

// "Recall View Set": the view sets of the plug-in window manager.
class ViewSetCueEditor : public LayoutCueEditor
{
public:
    ViewSetCueEditor (Cue*, DataModule*);

private:
    std::vector<Item> getItems() const override;
    int getStoredId() const override;
    bool choose (int index) override;
};

// "Change Workspace": the workspaces of the main component.
class WorkspaceCueEditor : public LayoutCueEditor
{
public:
    WorkspaceCueEditor (Cue*, DataModule*);

private:
    std::vector<Item> getItems() const override;
    int getStoredId() const override;
    bool choose (int index) override;
};
