/*
 * Opens, places, closes and stores the editor windows of a set of plug-ins. An item keeps the
 * place and hidden flag of its plug-in whether or not a window is open, listens to the window
 * while it holds one, and writes the user's moves back to the plug-in. Windows change hands
 * between sets through releaseWindow(), which ends the old item's listening before the new one
 * begins. Items hold plain pointers to plug-ins and use them while closing, so removeProcessor()
 * has to run while the plug-in still exists.
 */
#include "ui/plugins/ViewSet.h"

#include "app/main/ksMainWindow.h"
#include "control/ControllerManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"

#include <algorithm>

namespace
{
    // These names are the stored format: a tree written under other names would load with defaults
    // in place of its values.
    const juce::Identifier viewSetNameKey ("storedViewSetName");
    const juce::Identifier viewSetIdKey ("storedViewSetId");
    const juce::Identifier itemsType ("storedViewSetItems");
    const juce::Identifier itemType ("storedViewSetItem");
    const juce::Identifier pluginIdKey ("storedViewSetItemPluginId");
    const juce::Identifier viewSetXKey ("storedViewSetItemPosX");
    const juce::Identifier viewSetYKey ("storedViewSetItemPosY");
    const juce::Identifier viewSetWidthKey ("storedViewSetItemWidth");
    const juce::Identifier viewSetHeightKey ("storedViewSetItemHeight");
    const juce::Identifier hiddenKey ("storedViewSetItemWindowHidden");

    // The chain strip's view button and the header follow the flag.
    void setEditorOpen (PluginContainer& plugin, bool open)
    {
        // Without a change no notification goes out; otherwise the flag is set first, so that
        // whoever is notified reads the new state.
        if (plugin.isEditorShown() == open)
            return;

        plugin.setEditorShown (open);
        plugin.sendProcessorChanged();
    }

    juce::Rectangle<int> allUserAreas()
    {
        // The rectangle around all displays can include gaps that no display covers, for example
        // beside a smaller screen. That is why isOnScreens() tests the separate areas instead.
        juce::Rectangle<int> area;

        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            area = area.isEmpty() ? display.userArea : area.getUnion (display.userArea);

        return area;
    }

    bool isOnScreens (juce::Rectangle<int> bounds)
    {
        juce::RectangleList<int> areas;

        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            areas.addWithoutMerging (display.userArea);

        // The areas count together, so a window that straddles two adjoining displays is still on
        // the screens.
        return areas.containsRectangle (bounds);
    }
} // namespace

//==============================================================================
ViewSet::ViewSetItem::ViewSetItem (PluginContainer* plugin, PluginWindowManager* owner)
    : processor (plugin), manager (owner)
{
    // A plug-in starts where its window last stood in any set.
    if (processor != nullptr)
    {
        const auto position = processor->getEditorPosition();
        const auto size = processor->getEditorSize();
        x = position.x;
        y = position.y;
        width = size.x;
        height = size.y;
    }
}

ViewSet::ViewSetItem::~ViewSetItem()
{
    // Closing reports to the plug-in and may call the manager, so both must outlive the item.
    closeWindow();
}

void ViewSet::ViewSetItem::openWindow()
{
    if (processor == nullptr)
        return;

    // showAllWindows() calls this for its items without looking at the flag, so it is this test
    // that keeps hidden ones shut.
    if (hidden)
    {
        closeWindow();
        return;
    }

    // A plug-in whose own editor refused to start gets no window, not an
    // empty one; the user is told without the keyboard being taken, and the
    // plug-in plays on.
    if (window == nullptr && ! PluginUIWindow::startEditor (*processor))
    {
        // Marked hidden, so that a later showAllWindows() does not try the editor again and repeat
        // the message. An explicit showWindow() or setVisible (true) clears the flag and makes a
        // new attempt.
        hidden = true;
        setEditorOpen (*processor, false);
        ProjectDialogs::tell ("Plugin editor not opened",
                              "The editor of " + processor->getName() + " did not start: the plugin refused to open it. "
                              "The plugin goes on playing.");
        return;
    }

    // Showing and placing the window call componentMovedOrResized() on this item. Without the flag
    // the automatic position would be stored as if the user had chosen it.
    const juce::ScopedValueSetter<bool> ownMoves (placing, true);

    if (window == nullptr)
        createWindow (processor);

    window->setVisible (true);
    setEditorOpen (*processor, true);
    placeWindow();
}

void ViewSet::ViewSetItem::placeWindow()
{
    // Four zeros stand for "never placed"; a window at 0, 0 with a stored size counts as placed.
    if (x != 0 || y != 0 || width != 0 || height != 0)
    {
        window->setWindowPosition ({ x, y });
        return;
    }

    // Never placed: centred across the main display, high up on it, but
    // below the main window's top bar (header and editor together).
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto area = display->userArea;
        // On a 1920 by 1040 area at 0, 0 a window 400 wide gets x = 960 - 200 = 760 and y = 520 /
        // 5 = 104, before the top bar is taken into account.
        const juce::Rectangle<int> wanted { area.getX() + area.getWidth() / 2 - window->getWidth() / 2, (area.getY() + area.getHeight() / 2) / 5,
                                            window->getWidth(), window->getHeight() + window->getEditorWindowSize().y };
        window->setWindowPosition (keepTopBarInSight (wanted, wanted.getHeight()).getPosition());
    }
}

void ViewSet::ViewSetItem::closeWindow()
{
    if (window == nullptr)
        return;

    if (processor != nullptr)
    {
        setEditorOpen (*processor, false);

        // Touch'n Turn must not go on moving a parameter whose editor is gone.
        if (auto* controllers = processor->getDataModule().getControllerManager())
            controllers->clearTouchedParameterOf (processor);
    }

    // A window that goes with the keyboard leaves it with no window at all
    // (not even the one under the pointer): no key, the GO key included,
    // would work until a click. The keys go back to the window that had them
    // before, or to the window the plug-in windows belong to.
    const auto hadTheKeys = window->hasTheKeys();
    // Asked for before this line because the window is destroyed here; the keys can be given back
    // once it is gone.
    releaseWindow().reset();

    if (hadTheKeys)
        manager->giveKeysBack();
}

std::unique_ptr<PluginHeaderWindow> ViewSet::ViewSetItem::releaseWindow()
{
    // An item left registered would go on recording the moves of a window it no longer holds, and
    // would be called after its own destruction.
    if (window != nullptr)
        window->removeComponentListener (this);

    return std::move (window);
}

void ViewSet::ViewSetItem::createWindow (PluginContainer* plugin)
{
    if (window != nullptr || plugin == nullptr)
        return;

    // Windows here are always created DPI-aware: the desktop scale is 1.
    window = std::make_unique<PluginHeaderWindow> (*plugin, *manager);
    window->addComponentListener (this);
}

void ViewSet::ViewSetItem::setVisible (bool show)
{
    hidden = ! show;

    if (show)
        openWindow();
    else
        closeWindow();
}

void ViewSet::ViewSetItem::setProcessor (PluginContainer* plugin)
{
    // The window closes while the old plug-in is still set, so that its open flag and touched
    // parameter are cleared. Place and hidden flag stay, which puts a replacement where its
    // predecessor stood; its window is not opened here.
    closeWindow();
    processor = plugin;
}

void ViewSet::ViewSetItem::takeWindowFrom (ViewSetItem& other)
{
    // The window moves over without closeWindow(), so the plug-in's open flag stays set and the
    // editor is not restarted. If the other item has no window, this one keeps its own.
    auto taken = other.releaseWindow();

    if (taken == nullptr)
        return;

    releaseWindow().reset();
    window = std::move (taken);
    window->addComponentListener (this);
}

void ViewSet::ViewSetItem::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
{
    if (placing || processor == nullptr)
        return;

    if (wasMoved)
    {
        x = component.getX();
        y = component.getY();
    }

    if (wasResized)
    {
        // The position is that of the header window, but the size is that of the editor window.
        const auto size = window != nullptr ? window->getEditorWindowSize() : juce::Point<int> (100, 100);
        width = size.x;
        height = size.y;
    }

    if (wasMoved || wasResized)
        processor->setEditorBounds ({ x, y }, { width, height });
}

void ViewSet::ViewSetItem::loadFromValueTree (const juce::ValueTree& tree)
{
    const int pluginId = tree.getProperty (pluginIdKey, 0);
    auto* plugins = manager->getDataModule().getPluginManager();

    if (processor == nullptr)
    {
        processor = plugins->getPluginById (pluginId);

        if (processor == nullptr)
            return;
    }
    else if (processor->getProcessorId() != pluginId)
    {
        // A stored id that differs from the current plug-in goes through setProcessor(), so a
        // window still showing the old one is closed first.
        setProcessor (plugins->getPluginById (pluginId));
    }

    // A property missing from the tree leaves the present value in place.
    x = tree.getProperty (viewSetXKey, x);
    y = tree.getProperty (viewSetYKey, y);
    width = tree.getProperty (viewSetWidthKey, width);
    height = tree.getProperty (viewSetHeightKey, height);
    hidden = tree.getProperty (hiddenKey, hidden);

    // Pulled back onto the screens it was moved off; what stays outside
    // (left of every display, or larger than all of them) starts at 100, 100.
    if (processor != nullptr)
    {
        const auto area = allUserAreas();

        // With the right edge at 1920, a window 400 wide stored at x 1800 moves to 1520.
        if (x + width > area.getRight())
            x = area.getRight() - width;

        if (y < 0)
            y = 0;

        // This comes after the test for negative y: a window 1200 high above a bottom edge of 1080
        // gets y = -120, which the screen test below then turns into 100, 100.
        if (y + height > area.getBottom())
            y = area.getBottom() - height;
    }

    if (! isOnScreens ({ x, y, width, height }))
    {
        x = 100;
        y = 100;
    }
}

void ViewSet::ViewSetItem::saveToValueTree (juce::ValueTree& tree) const
{
    if (processor == nullptr)
        return;

    tree.setProperty (pluginIdKey, processor->getProcessorId(), nullptr);
    tree.setProperty (viewSetXKey, x, nullptr);
    tree.setProperty (viewSetYKey, y, nullptr);
    tree.setProperty (viewSetWidthKey, width, nullptr);
    tree.setProperty (viewSetHeightKey, height, nullptr);
    tree.setProperty (hiddenKey, hidden, nullptr);
}

//==============================================================================
ViewSet::ViewSet (PluginWindowManager* ownerManager)
    : owner (ownerManager), id (createId())
{
}

ViewSet::~ViewSet() = default;

int ViewSet::createId()
{
    // The counter is unsigned and outgrows int at 2147483648; halved, that becomes 1073741824,
    // which is positive again.
    const auto counter = juce::Time::getApproximateMillisecondCounter();
    const auto asSigned = (int) counter;
    return asSigned >= 0 ? asSigned : (int) (counter >> 1);
}

ViewSet::ViewSetItem* ViewSet::getItem (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) items.size()) ? items[(size_t) index].get() : nullptr;
}

ViewSet::ViewSetItem* ViewSet::findItem (PluginContainer* plugin) const
{
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->getProcessor() == plugin)
            return it->get();

    return nullptr;
}

ViewSet::ViewSetItem* ViewSet::addItem (PluginContainer* plugin)
{
    items.push_back (std::make_unique<ViewSetItem> (plugin, owner));
    return items.back().get();
}

void ViewSet::showWindow (PluginContainer* plugin)
{
    auto* item = findItem (plugin);

    if (item == nullptr)
        item = addItem (plugin);

    // Cleared before opening, since openWindow() closes the window of a hidden item.
    item->setHidden (false);
    item->openWindow();
}

void ViewSet::setWindowVisible (PluginContainer* plugin, bool show)
{
    // Hiding a plug-in that has no item does nothing; an item is added just for showing.
    if (auto* item = findItem (plugin))
        item->setVisible (show);
    else if (show)
        addItem (plugin)->openWindow();
}

void ViewSet::removeProcessor (PluginContainer* plugin)
{
    // The remembered pointer goes with the plug-in, or it would be left dangling.
    if (rememberedPlugin == plugin)
        rememberedPlugin = nullptr;

    items.erase (std::remove_if (items.begin(), items.end(), [plugin] (auto& item) { return item->getProcessor() == plugin; }),
                 items.end());
}

void ViewSet::replaceProcessor (PluginContainer* old, PluginContainer* replacement)
{
    if (auto* item = findItem (old))
        item->setProcessor (replacement);
}

PluginHeaderWindow* ViewSet::getWindow (PluginContainer* plugin) const
{
    auto* item = findItem (plugin);
    return item != nullptr ? item->getWindow() : nullptr;
}

void ViewSet::hideAllWindows()
{
    // The hidden flags are not touched, so showAllWindows() brings back the windows that were
    // meant to be seen.
    for (auto& item : items)
        item->closeWindow();
}

void ViewSet::showAllWindows()
{
    for (auto& item : items)
        item->openWindow();
}

void ViewSet::sendWindowsToBack()
{
    auto* mainWindow = owner->getOwnerWindow();

    if (mainWindow == nullptr)
        return;

    for (auto& item : items)
        if (auto* window = item->getWindow())
        {
            // The header goes second and lands directly behind the main window, and so above its
            // editor.
            window->getEditorWindow().toBehind (mainWindow);
            window->toBehind (mainWindow);
        }
}

void ViewSet::bringWindowsToFront()
{
    for (auto& item : items)
        if (auto* window = item->getWindow())
            window->toFront (false);
}

void ViewSet::takeOverWindows (ViewSet& outgoing)
{
    for (auto& item : items)
    {
        // Two items without a plug-in would otherwise match each other through null.
        if (item->getProcessor() == nullptr)
            continue;

        // Has to run before the outgoing set closes its windows, or there is nothing left to take.
        if (auto* previous = outgoing.findItem (item->getProcessor()); previous != nullptr && previous->getWindow() != nullptr)
            item->takeWindowFrom (*previous);
    }
}

void ViewSet::loadFromValueTree (const juce::ValueTree& tree, bool openWindows, bool readId)
{
    name = tree.getProperty (viewSetNameKey, "").toString();

    // Without readId the set keeps the id it already has.
    if (readId)
        id = tree.getProperty (viewSetIdKey, 0);

    // A tree without stored items gives an invalid child list with no children, and the loop does
    // not run.
    const auto stored = tree.getChildWithName (itemsType);
    auto* plugins = owner->getDataModule().getPluginManager();

    for (int i = 0; i < stored.getNumChildren(); ++i)
    {
        const auto child = stored.getChild (i);

        if (auto* item = getItem (i))
            item->loadFromValueTree (child);
        else if (auto* plugin = plugins->getPluginById (child.getProperty (pluginIdKey, 0)))
            addItem (plugin)->loadFromValueTree (child);
    }

    if (openWindows)
        showAllWindows();
}

void ViewSet::saveToValueTree (juce::ValueTree& tree) const
{
    tree.setProperty (viewSetNameKey, name, nullptr);
    tree.setProperty (viewSetIdKey, id, nullptr);
    // The old list is dropped first, so saving twice into one tree does not pile up items.
    tree.removeAllChildren (nullptr);

    juce::ValueTree stored (itemsType);

    for (auto& item : items)
    {
        juce::ValueTree child (itemType);
        item->saveToValueTree (child);
        // An item without a plug-in still adds its empty child, so a child's index equals that of
        // its item.
        stored.appendChild (child, nullptr);
    }

    tree.appendChild (stored, nullptr);
}
