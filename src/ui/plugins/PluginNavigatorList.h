#pragma once

#include "processors/ksProcessorListener.h"
#include "ui/toolkit/lists/FolderItem.h"
#include "ui/toolkit/lists/FolderTree.h"
#include "ui/toolkit/lists/FolderTreeItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataModule;
class KsProcessorBase;
class PluginContainer;
class PluginWindowManager;
class ProcessorChain;

// The navigator's tree: every chain at the top level with its plug-ins below
// it, then the plug-ins outside chains, and folders of the user's own (kept
// in memory only). It mirrors the window manager's selection and sets it when
// a row is clicked; chains and free plug-ins drag as "PluginNavigatorItem",
// and a chain dropped between rows moves its column in the chains view.
// Message thread.
class PluginNavigatorList : public FolderTree,
                            public juce::ChangeListener
{
public:
    PluginNavigatorList (PluginWindowManager&, DataModule&);
    ~PluginNavigatorList() override;

    class PluginNavigatorFolder;
    class PluginNavigatorItem;

    // A plug-in inside a chain goes to the end of its chain's row, which
    // opens; a chain after the last chain row; anything else (and a plug-in
    // whose chain has no row) to the end of the top level.
    void addProcessorItem (std::shared_ptr<KsProcessorBase>);

    // The row of the processor anywhere in the tree, or null.
    PluginNavigatorItem* findItem (const KsProcessorBase*) const;

    // Takes the processor's row out and deletes it; nothing when it has none.
    void removeProcessorItem (const KsProcessorBase*);

    PluginNavigatorFolder& getRootFolder() const noexcept { return *rootFolder; }

    // The menu of a right click on the list where there is no row.
    enum MenuItems
    {
        addNewChainItem = 100,
        addNewPluginItem = 200
    };

    juce::PopupMenu createListMenu() const;
    void handleListMenuResult (int result);

    // The add-plug-in flow of the panel: choose, add in the graph, announce.
    std::function<void (juce::Component* pointedAt)> addNewPlugin;

    // FolderTree
    void addNewFolder (const juce::String& folderName) override;
    void deleteFolder (FolderItem*, bool askFirst) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseDown (const juce::MouseEvent&) override;

    PluginWindowManager& getWindowManager() const noexcept { return windowManager; }
    DataModule& getDataModule() const noexcept { return dataModule; }

private:
    PluginWindowManager& windowManager;
    DataModule& dataModule;
    std::unique_ptr<PluginNavigatorFolder> rootFolder;

    JUCE_DECLARE_NON_COPYABLE (PluginNavigatorList)
};

// A folder of the navigator. Chains dropped on the top level move their
// columns in the chains view; the chain rows follow that move when the chains'
// order changes, so they are not moved here.
class PluginNavigatorList::PluginNavigatorFolder : public FolderItem
{
public:
    PluginNavigatorFolder (const juce::String& name, DataModule&);

    FolderItem* addSubFolder (const juce::String& folderName) override;
    void itemsDropped (const juce::Array<juce::TreeViewItem*>& items, int insertIndex) override;

private:
    DataModule& dataModule;
};

// One chain or plug-in row. It keeps its processor alive while it exists and
// follows it: repaints on changes, and a chain row takes its plug-ins' rows in
// and orders them (and the top level, when chains change places).
class PluginNavigatorList::PluginNavigatorItem : public FolderTreeItem,
                                                 public ksProcessorListener
{
public:
    PluginNavigatorItem (std::shared_ptr<KsProcessorBase>, PluginWindowManager&);
    ~PluginNavigatorItem() override;

    class NavigatorItemContent;

    KsProcessorBase* getProcessor() const noexcept { return processor.get(); }
    ProcessorChain* getChain() const noexcept { return chain.get(); }
    PluginContainer* getPlugin() const noexcept { return plugin.get(); }

    static constexpr int rowHeight = 32;

    bool mightContainSubItems() override { return chain != nullptr; }
    int getItemHeight() const override { return rowHeight; }
    juce::String getUniqueName() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemDoubleClicked (const juce::MouseEvent&) override;
    juce::var getDragSourceDescription() override;
    void renameItem() override;

    // ksProcessorListener
    void processorChanged (KsProcessorBase*) override;
    void pluginListChanged (KsProcessorBase*, int changeKind) override;
    void processorNameChanged (KsProcessorBase*) override { repaintItem(); }

    // Drawing colours of a row.
    static juce::Colour backgroundFor (bool selected, bool isChain);

private:
    PluginNavigatorList* getList() const;
    void takeInMovedPlugins();
    void sortByPluginOrder();
    void sortByChainOrder();

    std::shared_ptr<PluginContainer> plugin;
    std::shared_ptr<ProcessorChain> chain;
    std::shared_ptr<KsProcessorBase> processor;
    PluginWindowManager& windowManager;

    JUCE_DECLARE_NON_COPYABLE (PluginNavigatorItem)
};
