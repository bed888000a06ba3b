/*
 * Keeps a tree of rows in step with the project's processors and turns button presses into
 * requests. Additions and removals are reported by both the data module and its chain manager, and
 * either report ends in the list's addProcessorItem or removeProcessorItem. The buttons that add
 * do not touch the tree themselves; they ask the data module or the chain manager.
 */
#include "ui/plugins/PluginNavigator.h"

#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/looks/UiColours.h"

PluginNavigator::PluginNavigator (DataModule* data, PluginWindowManager* manager)
    : PropertiesPanelBase (data), windowManager (*manager), list (*manager, *data)
{
    addAndMakeVisible (list);
    // The list calls this from its own menu and passes itself as the component to point at, while
    // the button passes the whole panel.
    list.addNewPlugin = [this] (juce::Component* pointedAt) { addNewPlugin (pointedAt); };

    for (auto [button, icon] : { std::pair<IconButton*, const char*> { &addPluginButton, "add-plugin" },
                                 { &addChainButton, "add-chain" },
                                 { &renameButton, "rename" } })
    {
        // Dark, so that the green of the add marks reads on it.
        button->setColour (IconButton::backgroundColourId, UiColours::itemBackground);
        button->setImages (Icons::get (icon), nullptr, nullptr);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    dataModule->addProcessorAddRemoveListener (this);
    dataModule->getAudioCore()->getChainManager()->addProcessorAddRemoveListener (this);
    windowManager.addChangeListener (this);
    setSize (260, 200);
}

PluginNavigator::~PluginNavigator()
{
    // The listeners come off here, before the members are destroyed, so that no late report can
    // reach a list that is already gone.
    windowManager.removeChangeListener (this);
    dataModule->getAudioCore()->getChainManager()->removeProcessorAddRemoveListener (this);
    dataModule->removeProcessorAddRemoveListener (this);
}

void PluginNavigator::processorAdded (std::shared_ptr<KsProcessorBase> processor)
{
    list.addProcessorItem (std::move (processor));
}

void PluginNavigator::processorRemoved (KsProcessorBase* processor)
{
    list.removeProcessorItem (processor);
}

void PluginNavigator::changeListenerCallback (juce::ChangeBroadcaster*)
{
    list.repaint();
}

void PluginNavigator::resized()
{
    // At the initial 260 by 200 the list gets 254 by 166 and ends at y 169; the buttons run from
    // 173 to 198.
    list.setBounds (3, 3, getWidth() - 6, getHeight() - 34);
    addPluginButton.setBounds (3, getHeight() - 27, 45, 25);
    addChainButton.setBounds (50, getHeight() - 27, 45, 25);
    renameButton.setBounds (97, getHeight() - 27, 45, 25);
}

void PluginNavigator::buttonClicked (juce::Button* button)
{
    if (button == &addPluginButton)
    {
        addNewPlugin (this);
    }
    else if (button == &addChainButton)
    {
        dataModule->getAudioCore()->getChainManager()->addNewChain();
    }
    else if (button == &renameButton)
    {
        // With nothing selected this is null, both casts fail and the press does nothing.
        auto* selected = list.getSelectedItem (0);

        if (auto* folder = dynamic_cast<FolderItem*> (selected))
            folder->renameFolder();
        else if (auto* item = dynamic_cast<FolderTreeItem*> (selected))
            item->renameItem();
    }
}

void PluginNavigator::addNewPlugin (juce::Component* pointedAt)
{
    // The data module adds it with the default patch, resumes it and tells
    // every listener it was placed; its row comes through processorAdded.
    std::shared_ptr<PluginContainer> added;
    dataModule->choosePluginAndAdd (added, pointedAt, nullptr);
}
