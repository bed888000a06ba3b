#pragma once

#include "ui/cues/CueNamesWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CueList;
class CueListComponent;
class CueListManager;
class CueListWindowManager;
class DataModule;
class IconButton;

// The "Live Cue List" main view: one cue list, chosen at the top, in a full
// cue list component that fills the view. Which list it shows is the window
// manager's "SelectedLiveListId", so workspaces keep and recall it; without a
// list the component is hidden. Message thread.
class LiveCueList : public juce::Component,
                    public juce::ChangeListener,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener
{
public:
    LiveCueList (CueListWindowManager*, CueListManager*, DataModule*);
    ~LiveCueList() override;

    // The one step every path takes: the component shows the list (or none)
    // and the window manager's live list id follows, without a message.
    void showList (CueList*);
    CueList* getShownList() const;

    // One item per list with a name and an id, the shown one selected.
    void refreshListChooser();

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox& getChooser() const noexcept { return *comboList; }
    CueListComponent& getCueListComponent() const noexcept { return *cueUi; }
    IconButton& getAddButton() const noexcept { return *addButton; }

private:
    CueListWindowManager* windowManager;
    CueListManager* cueListManager;
    std::unique_ptr<juce::ComboBox> comboList;
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<CueListComponent> cueUi;
    std::unique_ptr<IconButton> addButton;
    // A list renamed in its settings says so only to its own listeners.
    CueNamesWatch listNames { [this] { refreshListChooser(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveCueList)
};
