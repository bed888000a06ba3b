#pragma once

#include "ui/toolkit/buttons/FlatButton.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginWindowManager;

// The strip above the main view with one button per view set: a click
// recalls the set, a right click renames, renumbers, clones or deletes it. At
// its ends: add a view set, show or hide all plug-in windows (both through
// their commands, so they act and show as the menu does), and open the grid
// of all view sets, which a click on the strip's empty area opens as well.
// It follows the window manager. Message thread.
class ViewSetBar : public juce::Component,
                   public juce::ChangeListener,
                   public juce::Button::Listener
{
public:
    explicit ViewSetBar (PluginWindowManager&);
    ~ViewSetBar() override;

    static constexpr int iconButtonWidth = 31;
    static constexpr int viewSetButtonWidth = 70;

    int getNumViewSetButtons() const noexcept { return viewSetButtons.size(); }
    FlatButton* getViewSetButton (int index) const noexcept { return viewSetButtons[index]; }
    IconButton& getViewToggleButton() noexcept { return viewToggleButton; }
    IconButton& getAddViewSetButton() noexcept { return addViewSetButton; }
    IconButton& getDropDownButton() noexcept { return dropDownButton; }

    void rebuildButtons();
    void updateButtonStates();
    void showViewSetGrid();

    // The right-click menu's items (1 rename, 4 renumber, 2 clone, 3 delete)
    // on the set of that index; nothing for an index that names no set.
    void performMenuItem (int index, int result);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    PluginWindowManager& pluginWindowManager;
    juce::OwnedArray<FlatButton> viewSetButtons;
    IconButton viewToggleButton { "Toggle All Plugin Windows", "Toggle All Plugin Windows" };
    IconButton addViewSetButton { "Add New View Set", "Add New View Set" };
    IconButton dropDownButton { "Show all View Sets", "Show all View Sets" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetBar)
};
