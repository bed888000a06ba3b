#include "ui/plugins/PluginListTree.h"

#include "processors/plugins/PluginManager.h"
#include "ui/plugins/PluginGrid.h"

PluginListTree::PluginListTree (DataModule*, PluginManager& manager)
    : pluginManager (manager),
      root (std::make_unique<PluginListFolder> ("Root"))
{
    setRootItem (root.get());
    pluginManager.getKnownPlugins().addChangeListener (this);
    rebuildTree ({});
}

PluginListTree::~PluginListTree()
{
    pluginManager.getKnownPlugins().removeChangeListener (this);
    setRootItem (nullptr);
    root.reset();
}

void PluginListTree::setSortType (int type)
{
    sortType = type;
    rebuildTree ({});
}

void PluginListTree::setThumbnailView (bool shouldShowThumbnails)
{
    thumbnailView = shouldShowThumbnails;
    rebuildTree ({});
}

void PluginListTree::rebuildTree (const juce::String& filter)
{
    root->clearSubItems();

    auto method = juce::KnownPluginList::sortByFileSystemLocation;

    if (filter.isNotEmpty())
        method = juce::KnownPluginList::sortAlphabetically;
    else if (sortType == 1)
        method = juce::KnownPluginList::sortByManufacturer;
    else if (sortType == 2)
        method = juce::KnownPluginList::sortAlphabetically;
    else if (sortType == 3)
        method = juce::KnownPluginList::sortByCategory;

    // getTypes copies the list under its own lock.
    const auto tree = juce::KnownPluginList::createTree (pluginManager.getKnownPlugins().getTypes(), method);

    if (tree != nullptr)
        addTreeLevel (*tree, *root, filter);

    // The list always ends in an empty grid row: room to scroll the last
    // tiles clear of the call-out's edge.
    root->addSubItem (new ThumbnailListItem());
    repaint();
}

void PluginListTree::addTreeLevel (const juce::KnownPluginList::PluginTree& level, juce::TreeViewItem& parent,
                                   const juce::String& filter)
{
    // A level that only wraps one folder shows that folder's content.
    const auto* node = &level;

    if (node->plugins.isEmpty() && node->subFolders.size() == 1)
        node = node->subFolders.getFirst();

    for (const auto* sub : node->subFolders)
    {
        // A file location holding a single plug-in is no folder worth opening.
        if (sortType == 0 && sub->plugins.size() == 1 && sub->subFolders.isEmpty())
        {
            addTreeLevel (*sub, parent, filter);
            continue;
        }

        auto folder = std::make_unique<PluginListFolder> (sub->folder);
        addTreeLevel (*sub, *folder, filter);
        parent.addSubItem (folder.release());
    }

    ThumbnailListItem* thumbnails = nullptr;
    std::unique_ptr<ThumbnailListItem> newThumbnails;

    if (thumbnailView)
    {
        for (int i = 0; i < parent.getNumSubItems() && thumbnails == nullptr; ++i)
            thumbnails = dynamic_cast<ThumbnailListItem*> (parent.getSubItem (i));

        if (thumbnails == nullptr)
        {
            newThumbnails = std::make_unique<ThumbnailListItem>();
            thumbnails = newThumbnails.get();
        }
    }

    for (const auto& type : node->plugins)
    {
        if (filter.isNotEmpty() && ! type.descriptiveName.containsIgnoreCase (filter))
            continue;

        if (pluginManager.isPluginHidden (type))
            continue;

        if (thumbnails != nullptr)
            thumbnails->addPlugin (type);
        else
            parent.addSubItem (new PluginListItem (type));
    }

    if (newThumbnails != nullptr)
        parent.addSubItem (newThumbnails.release());
}

//==============================================================================
bool PluginListTree::hasChosenPlugin() const
{
    // A selected folder row is no choice: it must not hide a tile clicked in
    // the recent strip.
    return getChosenPlugin() != nullptr;
}

const juce::PluginDescription* PluginListTree::getChosenPlugin() const
{
    if (auto* row = dynamic_cast<PluginListItem*> (getSelectedItem (0)))
        return &row->getDescription();

    return thumbnailChoice.get();
}

void PluginListTree::clearChoice()
{
    thumbnailChoice.reset();
    clearSelectedItems();
}

void PluginListTree::chooseSelectedItem()
{
    if (auto* row = dynamic_cast<PluginListItem*> (getSelectedItem (0)))
        row->pickPlugin();
}

void PluginListTree::closeCallOutBox (juce::Component& component, int result)
{
    if (auto* box = component.findParentComponentOfClass<juce::CallOutBox>())
        box->exitModalState (result);
}

void PluginListTree::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &pluginManager.getKnownPlugins())
    {
        rebuildTree ({});
        return;
    }

    // Only the grids of this tree's rows report here.
    if (auto* grid = dynamic_cast<PluginGrid*> (source); grid != nullptr && grid->getChosenPlugin() != nullptr)
    {
        thumbnailChoice = std::make_unique<juce::PluginDescription> (*grid->getChosenPlugin());
        closeCallOutBox (*this, 1);
    }
}

void PluginListTree::textEditorTextChanged (juce::TextEditor& editor)
{
    searchText = editor.getText();
    rebuildTree (searchText);
    clearSelectedItems();

    // In the text view the first match is ready for the Return key; a grid
    // row cannot be selected.
    if (root->getNumSubItems() > 0)
        root->getSubItem (0)->setSelected (true, true);
}
