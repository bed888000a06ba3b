#pragma once

#include "processors/ProcessorAddRemoveListener.h"
#include "ui/plugins/PluginNavigatorList.h"
#include "ui/toolkit/PropertiesPanelBase.h"
#include "ui/toolkit/buttons/IconButton.h"

class DataModule;
class PluginWindowManager;

// The navigator panel: every chain and plug-in of the project in one tree
// (PluginNavigatorList), following processors as they come and go, with
// buttons below it that add a plug-in, add a chain and rename the selected
// row. Message thread.
class PluginNavigator : public PropertiesPanelBase,
                        public ProcessorAddRemoveListener,
                        public juce::ChangeListener,
                        public juce::Button::Listener
{
public:
    PluginNavigator (DataModule*, PluginWindowManager*);
    ~PluginNavigator() override;

    PluginNavigatorList& getList() noexcept { return list; }

    // ProcessorAddRemoveListener
    void processorAdded (std::shared_ptr<KsProcessorBase>) override;
    void processorRemoved (KsProcessorBase*) override;
    void processorInserted (KsProcessorBase*) override {}

    // The window manager: an editor window opened or closed.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;

    // Lets the user choose a plug-in (the chooser pointing at the component)
    // and adds it in the graph, outside any chain, announced as placed.
    void addNewPlugin (juce::Component* pointedAt);

private:
    PluginWindowManager& windowManager;
    PluginNavigatorList list;
    IconButton addPluginButton { "addPluginButton", juce::translate ("Add new plugin") };
    IconButton addChainButton { "addChainButton", juce::translate ("Add new chain") };
    IconButton renameButton { "renameButton", juce::translate ("Rename the selected chain or plugin") };

    JUCE_DECLARE_NON_COPYABLE (PluginNavigator)
};
