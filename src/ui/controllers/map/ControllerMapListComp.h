#pragma once

#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/buttons/LiquidButtonBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerManager;

// The project's controller maps, the active one highlighted, with the map
// commands: create, rename, delete, duplicate, Quick Assign and Open Map
// Editor. A double click makes a map active. Shown in call-outs from the
// status bar's map field and the controller editor; it follows the manager's
// change messages.
//
// Message thread only.
class ControllerMapListComp : public juce::Component,
                              public juce::ListBoxModel,
                              public juce::Button::Listener,
                              public juce::ChangeListener
{
public:
    explicit ControllerMapListComp (ControllerManager* manager);
    ~ControllerMapListComp() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    // Asks "Remove Controller Map ?"; on Yes removes the selected map. Only
    // the active map's removal activates another, the last map stays, and
    // with no row selected nothing happens.
    void deleteSelectedMap();

    static constexpr juce::uint32 backgroundColour = 0xff454545;

    juce::Label headLabel { "headLabel", "Controller Maps:" };
    juce::ListBox listBox { "listBox" };
    LiquidButtonBar buttonBar;
    IconButton createbutton { "createbutton", "Create a new controller map" };
    IconButton renameButton { "renameButton", "Rename the selected controller map" };
    IconButton deleteButton { "deleteButton", "Delete selected controller map" };
    IconButton duplicateButton { "duplicateButton", "Duplicate selected controller map" };
    IconButton quickAssignButton { "quickAssignButton", "Enable Quick Assign" };
    IconButton mapEditorButton { "mapEditorButton", "Open Map Editor" };

private:
    juce::WeakReference<ControllerManager> manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapListComp)
};
