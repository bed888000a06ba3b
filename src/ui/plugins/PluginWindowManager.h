#pragma once

#include "processors/ProcessorAddRemoveListener.h"
#include "project/PluginWindowHost.h"
#include "ui/plugins/ViewSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DataModule;
class KsProcessorBase;
class PluginContainer;
class pluginSelection;

// The one owner of every plug-in editor window, of the view sets that arrange
// them and the way to the processor selection. Window operations act on the
// active view set. It follows plug-ins that are inserted (their window opens
// 500 ms later), replaced and removed (their windows close and their items
// go before the plug-in does).
//
// It is also the target of the plug-in window commands (the selected
// plug-in's window and states, its snapshots, view sets, stacking and moving
// the selection through chains and plug-ins), which the main component
// registers and answers for on its behalf, so that their keys work in the
// main window and in every plug-in window.
//
// Action messages for remote clients: "ViewSetAdded", "ViewSetRemoved",
// "ViewSetRecalled", "ViewSetRename", "ViewSetsClear". Its change message
// says that the view sets or the window layout changed. Message thread only.
class PluginWindowManager : public juce::ActionBroadcaster,
                            public juce::ChangeBroadcaster,
                            public ProcessorAddRemoveListener,
                            public PluginWindowHost,
                            public juce::ApplicationCommandTarget,
                            private juce::Timer,
                            private juce::FocusChangeListener
{
public:
    // owner: a component inside the window that plug-in windows stay in front
    // of; the main window when null.
    explicit PluginWindowManager (DataModule&, juce::Component* owner = nullptr);
    ~PluginWindowManager() override;

    DataModule& getDataModule() const noexcept { return dataModule; }
    juce::Component* getOwnerWindow() const;

    // Gives the keyboard back to the last window of the program other than
    // a plug-in window that had it (a cue list window, a dialog), or else to
    // the owner window: called when a plug-in window that had it goes, which
    // would leave it with no window at all.
    void giveKeysBack() const;

    //==============================================================================
    // Windows of the active view set.
    void showPluginWindow (KsProcessorBase*) override;
    void closePluginWindow (KsProcessorBase*) override;
    void togglePluginWindow (KsProcessorBase*) override;
    bool isPluginWindowOpen (KsProcessorBase*) const override;
    void hideAllPluginWindows() override;
    void showAllPluginWindows();
    void toggleAllPluginWindows();
    void sendAllWindowsToBack();
    void bringAllWindowsToFront();
    bool areAllWindowsHidden() const noexcept { return allWindowsHidden; }
    PluginHeaderWindow* getPluginWindow (KsProcessorBase*) const;
    void replaceProcessor (KsProcessorBase* old, KsProcessorBase* replacement) override;

    //==============================================================================
    // The selection: the data module's, which the model uses too.
    pluginSelection& getSelection() const;
    KsProcessorBase* getSelectedProcessor() const;
    void setSelectedProcessor (KsProcessorBase*);

    //==============================================================================
    // View sets.
    ViewSet* addViewSet (bool recall);
    void cloneViewSet (ViewSet& source);
    void removeViewSet (ViewSet*);
    void renameViewSet (ViewSet*, const juce::String& name);
    void moveViewSet (ViewSet*, int newIndex);
    void clearViewSets() override;
    void recallViewSet (int index) override;
    void recallViewSetById (int id) override;
    ViewSet* getViewSet (int index) const noexcept;
    int getNumViewSets() const noexcept { return (int) viewSets.size(); }
    ViewSet* getActiveViewSet() const noexcept { return activeViewSet; }
    int getActiveViewSetIndex() const noexcept;
    int getActiveViewSetId() const noexcept;
    void loadFromValueTree (const juce::ValueTree&) override;
    void saveToValueTree (juce::ValueTree&) override;
    void deliverPendingChanges() override { dispatchPendingMessages(); }

    //==============================================================================
    // Commands. Each reports success for its own ids, also when there is
    // nothing to act on; the first selected processor is the one acted on.
    enum CommandIds : juce::CommandID
    {
        showHideSelectedPlugin = 0x100600,
        toggleProcessingOfSelected = 0x100807,
        toggleBypassOfSelected = 0x100808,
        toggleAudioMuteOfSelected = 0x100809,
        toggleMidiMuteOfSelected = 0x10080A,
        toggleIsolateOfSelected = 0x10080B,
        updateActiveSnapshot = 0x100800,
        createPluginSnapshot = 0x100802,
        renameActiveSnapshot = 0x100801,
        addNewViewSet = 0x1001650,
        togglePluginWindows = 0x100660,
        sendAllToBack = 0x100661,
        sendAllToFront = 0x100662,
        selectNextChainCommand = 0x100803,
        selectPreviousChainCommand = 0x100804,
        selectNextPluginCommand = 0x100805,
        selectPreviousPluginCommand = 0x100806,
        recallFirstViewSet = 0x100651, // to 0x10065A for view set 10
        numViewSetRecallCommands = 10
    };

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    // The selection moves by chains' view order and within a chain by the
    // plug-ins' order; next plug-in past a chain's last one goes to the
    // chain, whose next plug-in is its first one again.
    void selectNextChain();
    void selectPreviousChain();
    void selectNextPlugin();
    void selectPreviousPlugin();

    //==============================================================================
    // ProcessorAddRemoveListener
    void processorAdded (std::shared_ptr<KsProcessorBase>) override {}
    void processorRemoved (KsProcessorBase*) override;
    void processorInserted (KsProcessorBase*) override;

    // The plug-in whose window the insertion timer will open, or null.
    KsProcessorBase* getPendingProcessor() const noexcept { return pendingProcessor; }
    static constexpr int openDelayMs = 500;

private:
    void timerCallback() override;
    void globalFocusChanged (juce::Component*) override;
    void viewSetsEdited();
    PluginHeaderWindow* findWindow (const juce::Component* topLevel) const;
    int indexOf (const ViewSet*) const;
    bool isIdInUse (int id) const;

    DataModule& dataModule;
    juce::Component::SafePointer<juce::Component> owner;
    std::vector<std::unique_ptr<ViewSet>> viewSets;
    ViewSet* activeViewSet = nullptr;
    bool allWindowsHidden = false;
    KsProcessorBase* pendingProcessor = nullptr;
    // The last window other than a plug-in window that had the keyboard.
    juce::Component::SafePointer<juce::Component> windowWithTheKeys;

    // The look, a moment later, at a plug-in window that took the keyboard
    // (globalFocusChanged). Owned here, so that one still pending goes with
    // the manager: a timer of its own left for the framework to delete after
    // it fired was never freed when the program ended first.
    struct KeysLook : juce::Timer
    {
        explicit KeysLook (PluginWindowManager& m) : manager (m) {}
        void timerCallback() override;

        PluginWindowManager& manager;
        juce::Component::SafePointer<juce::Component> window; // the top-level window that took the keys
    };

    KeysLook keysLook { *this };

    JUCE_DECLARE_NON_COPYABLE (PluginWindowManager)
};
