#pragma once

#include "ui/cues/CueNamesWatch.h"
#include "ui/toolkit/PropertiesPanelBase.h"

#include <memory>

class CueListManager;
class CueListWindowManager;
class IconButton;
class LiquidButtonBar;

// The "Cue Lists" side panel: one row per cue list of the project, and
// buttons to add a list (whose window opens at once), rename or delete the
// selected one. A double-click opens a list's window. Message thread.
class CueListPanel : public PropertiesPanelBase,
                     public juce::ListBoxModel,
                     public juce::ChangeListener,
                     public juce::Button::Listener
{
public:
    CueListPanel (DataModule*, CueListManager*, CueListWindowManager*);
    ~CueListPanel() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void resized() override;

    juce::ListBox& getListBox() const noexcept { return *cueListBox; }

private:
    void followListNames();

    CueListManager* cueListManager;
    CueListWindowManager* windowManager;
    std::unique_ptr<IconButton> createbutton;
    std::unique_ptr<IconButton> renameButton;
    std::unique_ptr<IconButton> deleteButton;
    std::unique_ptr<LiquidButtonBar> buttonBar;
    std::unique_ptr<juce::ListBox> cueListBox;
    // A list renamed in its settings says so only to its own listeners.
    CueNamesWatch listNames { [this] { cueListBox->repaint(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListPanel)
};
