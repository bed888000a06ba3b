#pragma once

#include "app/topbar/ViewSetGridButton.h"
#include "ui/toolkit/GridLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginWindowManager;
class ViewSet;

// The set of that id, or null. A dialog runs a loop in which a cue or a remote
// client may delete the set it was opened for: it looks the set up again
// afterwards.
ViewSet* findViewSetById (PluginWindowManager&, int id);

// All view sets as a grid of buttons, in a call-out under the view-set bar: a
// click recalls a set, dragging a button onto another cell moves its set
// there, and a right click renames, clones or deletes it. The active set's
// button is lit. The grid does not follow changes made elsewhere: it is built
// anew each time it opens. Message thread.
class ViewSetGrid : public GridLayout,
                    public juce::Button::Listener
{
public:
    explicit ViewSetGrid (PluginWindowManager&);
    ~ViewSetGrid() override;

    static constexpr int gridCellWidth = 96;
    static constexpr int gridCellHeight = 42;

    // Every button made anew from the manager's view sets.
    void refresh();
    // Names from the sets, and only the active set's button lit.
    void updateButtons();

    int getNumButtons() const noexcept { return buttons.size(); }
    ViewSetGridButton* getButton (int index) const noexcept { return buttons[index]; }

    // The right-click menu's items (1 rename, 2 clone, 3 delete) on the set of
    // that index.
    void performMenuItem (int index, int result);

    void itemMoved (int oldIndex, int newIndex) override;
    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

private:
    PluginWindowManager& manager;
    juce::OwnedArray<ViewSetGridButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetGrid)
};
