#include "ui/plugins/PluginWindowManager.h"

#include "storage/AppSettings.h"
#include "app/main/ksMainWindow.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/toolkit/windows/NativeWindowState.h"
#include "ui/toolkit/windows/OwnedWindow.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{
    PluginContainer* asPlugin (KsProcessorBase* processor)
    {
        return dynamic_cast<PluginContainer*> (processor);
    }
} // namespace

PluginWindowManager::PluginWindowManager (DataModule& data, juce::Component* ownerComponent)
    : dataModule (data), owner (ownerComponent)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

PluginWindowManager::~PluginWindowManager()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    stopTimer();
    activeViewSet = nullptr;
    viewSets.clear();
}

juce::Component* PluginWindowManager::getOwnerWindow() const
{
    if (auto* found = OwnedWindow::findOwner (owner.getComponent()))
        return found;

    return mainWindow;
}

void PluginWindowManager::giveKeysBack() const
{
    auto* target = windowWithTheKeys != nullptr && windowWithTheKeys->isShowing() ? windowWithTheKeys.getComponent() : getOwnerWindow();

    // The native window takes the focus; the framework then gives it to the
    // component in it that had it last, as when the user clicks the window.
    if (target != nullptr && target->isShowing())
        if (auto* peer = target->getPeer())
            peer->grabFocus();

    // The key that closed a window was released in it: the framework still
    // holds its modifier down. Read once the events already come are handled.
    juce::MessageManager::callAsync ([] { NativeWindowState::refreshModifierKeys(); });
}

PluginHeaderWindow* PluginWindowManager::findWindow (const juce::Component* topLevel) const
{
    for (int i = 0; topLevel != nullptr && activeViewSet != nullptr && i < activeViewSet->getNumItems(); ++i)
        if (auto* window = activeViewSet->getItem (i)->getWindow(); window != nullptr && (window == topLevel || &window->getEditorWindow() == topLevel))
            return window;

    return nullptr;
}

void PluginWindowManager::globalFocusChanged (juce::Component* focused)
{
    auto* top = focused != nullptr ? focused->getTopLevelComponent() : nullptr;

    if (top == nullptr)
        return;

    auto* window = findWindow (top);

    if (window == nullptr)
    {
        windowWithTheKeys = top;
        return;
    }

    // A plug-in window takes the keyboard by a click into it. One that takes
    // it by itself, as its editor opens or opens again (Full Screen opens
    // them all again), while the pointer stands elsewhere would leave the GO
    // key dead in the window the user looks at: the keys go back there. Looked
    // at a moment later, so that a click just sent is not taken for nothing;
    // only the window that took the keys last is looked at.
    keysLook.window = top;
    keysLook.startTimer (150);
}

void PluginWindowManager::KeysLook::timerCallback()
{
    stopTimer();
    auto* found = manager.findWindow (window.getComponent());

    if (found == nullptr || ! found->hasTheKeys())
        return;

    const auto pointer = NativeWindowState::pointerPosition();

    if (! found->getScreenBounds().contains (pointer) && ! found->getEditorWindow().getScreenBounds().contains (pointer))
        manager.giveKeysBack();
}

//==============================================================================
void PluginWindowManager::showPluginWindow (KsProcessorBase* processor)
{
    auto* plugin = asPlugin (processor);

    if (plugin == nullptr || activeViewSet == nullptr)
        return;

    allWindowsHidden = false;
    activeViewSet->showWindow (plugin);
    sendChangeMessage();
}

void PluginWindowManager::closePluginWindow (KsProcessorBase* processor)
{
    auto* plugin = asPlugin (processor);

    if (plugin != nullptr && activeViewSet != nullptr)
        if (auto* item = activeViewSet->findItem (plugin))
            item->setVisible (false);

    sendChangeMessage();
}

void PluginWindowManager::togglePluginWindow (KsProcessorBase* processor)
{
    auto* plugin = asPlugin (processor);

    if (plugin == nullptr || activeViewSet == nullptr)
        return;

    activeViewSet->setWindowVisible (plugin, ! plugin->isEditorShown());
    sendChangeMessage();
}

bool PluginWindowManager::isPluginWindowOpen (KsProcessorBase* processor) const
{
    return getPluginWindow (processor) != nullptr;
}

PluginHeaderWindow* PluginWindowManager::getPluginWindow (KsProcessorBase* processor) const
{
    auto* plugin = asPlugin (processor);
    return plugin != nullptr && activeViewSet != nullptr ? activeViewSet->getWindow (plugin) : nullptr;
}

void PluginWindowManager::hideAllPluginWindows()
{
    allWindowsHidden = true;

    if (activeViewSet != nullptr)
        activeViewSet->hideAllWindows();

    sendChangeMessage();
}

void PluginWindowManager::showAllPluginWindows()
{
    allWindowsHidden = false;

    if (activeViewSet != nullptr)
        activeViewSet->showAllWindows();

    sendChangeMessage();
}

void PluginWindowManager::toggleAllPluginWindows()
{
    if (allWindowsHidden)
        showAllPluginWindows();
    else
        hideAllPluginWindows();
}

void PluginWindowManager::sendAllWindowsToBack()
{
    if (activeViewSet != nullptr)
        activeViewSet->sendWindowsToBack();

    if (auto* top = getOwnerWindow())
        top->toFront (true);
}

void PluginWindowManager::bringAllWindowsToFront()
{
    if (activeViewSet != nullptr)
        activeViewSet->bringWindowsToFront();
}

void PluginWindowManager::replaceProcessor (KsProcessorBase* old, KsProcessorBase* replacement)
{
    auto* oldPlugin = asPlugin (old);

    if (oldPlugin == nullptr)
        return;

    for (auto& set : viewSets)
        set->replaceProcessor (oldPlugin, asPlugin (replacement));
}

//==============================================================================
pluginSelection& PluginWindowManager::getSelection() const
{
    return *dataModule.getProcessorSelection();
}

KsProcessorBase* PluginWindowManager::getSelectedProcessor() const
{
    auto& selection = getSelection();
    return selection.getNumSelected() > 0 ? selection.getSelectedItem (0) : nullptr;
}

void PluginWindowManager::setSelectedProcessor (KsProcessorBase* processor)
{
    if (processor != nullptr)
        getSelection().selectOnly (processor);
    else
        getSelection().deselectAll();
}

//==============================================================================
int PluginWindowManager::indexOf (const ViewSet* set) const
{
    for (size_t i = 0; i < viewSets.size(); ++i)
        if (viewSets[i].get() == set)
            return (int) i;

    return -1;
}

bool PluginWindowManager::isIdInUse (int id) const
{
    return std::any_of (viewSets.begin(), viewSets.end(), [id] (auto& set) { return set->getId() == id; });
}

ViewSet* PluginWindowManager::addViewSet (bool recall)
{
    auto set = std::make_unique<ViewSet> (this);

    // Cues, snapshots and workspaces recall by id: two sets made in the same
    // millisecond must not share one.
    while (isIdInUse (set->getId()))
        set->setId (set->getId() == std::numeric_limits<int>::max() ? 1 : set->getId() + 1);

    auto* added = set.get();
    viewSets.push_back (std::move (set));

    if (recall)
        recallViewSet (indexOf (added));

    added->setName ("View Set " + juce::String (getNumViewSets()));
    viewSetsEdited();
    sendChangeMessage();
    sendActionMessage ("ViewSetAdded");
    return added;
}

// The view sets, their names and order are saved with the project: adding,
// removing, renaming or moving one is an edit. Showing, hiding and placing
// windows, and recalling a view set, are looks: a save keeps them as they
// stand, but they ask for none.
void PluginWindowManager::viewSetsEdited()
{
    if (auto* project = dataModule.getProject())
        project->setChanged();
}

void PluginWindowManager::cloneViewSet (ViewSet& source)
{
    auto* clone = addViewSet (false);

    juce::ValueTree stored ("storedViewSet");
    source.saveToValueTree (stored);
    clone->loadFromValueTree (stored, false, false);
    clone->setName (clone->getName() + " " + juce::translate ("Copy"));
    sendChangeMessage();

    recallViewSetById (clone->getId());
}

void PluginWindowManager::removeViewSet (ViewSet* set)
{
    const auto active = getActiveViewSetIndex();

    if (set != nullptr && set == activeViewSet)
        recallViewSet (active > 0 ? active - 1 : active + 1);

    if (viewSets.size() > 1)
    {
        if (const auto index = indexOf (set); index >= 0)
        {
            if (activeViewSet == set)
                activeViewSet = nullptr;

            viewSets.erase (viewSets.begin() + index);
            viewSetsEdited();
        }
    }

    sendChangeMessage();
    sendActionMessage ("ViewSetRemoved");
}

void PluginWindowManager::renameViewSet (ViewSet* set, const juce::String& name)
{
    if (set != nullptr && set->getName() != name)
    {
        set->setName (name);
        viewSetsEdited();
    }

    sendChangeMessage();
    sendActionMessage ("ViewSetRename");
}

void PluginWindowManager::moveViewSet (ViewSet* set, int newIndex)
{
    const auto index = indexOf (set);
    const auto count = getNumViewSets();

    if (index >= 0 && newIndex != index)
    {
        if (newIndex < 0 || newIndex >= count)
            newIndex = count - 1;

        auto moving = std::move (viewSets[(size_t) index]);
        viewSets.erase (viewSets.begin() + index);
        viewSets.insert (viewSets.begin() + newIndex, std::move (moving));
        viewSetsEdited();
    }

    sendChangeMessage();
}

void PluginWindowManager::clearViewSets()
{
    hideAllPluginWindows();
    activeViewSet = nullptr;
    viewSets.clear();

    addViewSet (false);
    recallViewSet (0);

    sendChangeMessage();
    sendActionMessage ("ViewSetsClear");
}

void PluginWindowManager::recallViewSet (int index)
{
    const auto count = getNumViewSets();

    if (count == 0)
        return;

    // -1 and the count name the first and the last set.
    if (index < 0)
        ++index;

    if (index >= count)
        --index;

    if (index >= count)
        return;

    index = juce::jmax (0, index);
    auto* target = viewSets[(size_t) index].get();

    if (target == activeViewSet)
        return;

    if (auto* outgoing = activeViewSet)
    {
        auto& selection = getSelection();

        if (selection.getNumSelected() > 0)
        {
            outgoing->setRememberedPlugin (asPlugin (selection.getSelectedItem (0)));
            selection.deselectAll();
        }
        else
        {
            outgoing->setRememberedPlugin (nullptr);
        }

        target->takeOverWindows (*outgoing);
        outgoing->hideAllWindows();
    }

    activeViewSet = target;
    target->showAllWindows();

    // After the windows open: an editor window that opens takes the focus,
    // which would select its own plug-in instead.
    if (auto* remembered = target->getRememberedPlugin())
        getSelection().selectOnly (remembered);

    sendChangeMessage();
    sendActionMessage ("ViewSetRecalled");
    allWindowsHidden = false;
}

void PluginWindowManager::recallViewSetById (int id)
{
    for (int i = 0; i < getNumViewSets(); ++i)
        if (viewSets[(size_t) i]->getId() == id)
            recallViewSet (i);
}

ViewSet* PluginWindowManager::getViewSet (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumViewSets()) ? viewSets[(size_t) index].get() : nullptr;
}

int PluginWindowManager::getActiveViewSetIndex() const noexcept
{
    return indexOf (activeViewSet);
}

int PluginWindowManager::getActiveViewSetId() const noexcept
{
    return activeViewSet != nullptr ? activeViewSet->getId() : -1;
}

void PluginWindowManager::loadFromValueTree (const juce::ValueTree& tree)
{
    if (! tree.hasType ("WindowManager"))
        return;

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);

        if (! child.hasType ("ViewSet"))
            continue;

        auto* set = getViewSet (i);

        if (set == nullptr)
        {
            viewSets.push_back (std::make_unique<ViewSet> (this));
            set = viewSets.back().get();
        }

        // Stored ids are kept as they are: cues and snapshots refer to them.
        set->loadFromValueTree (child, false, true);
    }

    sendChangeMessage();
}

void PluginWindowManager::saveToValueTree (juce::ValueTree& tree)
{
    for (auto& set : viewSets)
    {
        juce::ValueTree child ("ViewSet");
        set->saveToValueTree (child);
        tree.appendChild (child, nullptr);
    }
}

//==============================================================================
void PluginWindowManager::processorRemoved (KsProcessorBase* processor)
{
    // A plug-in removed while its window waits to open never gets one.
    if (processor == pendingProcessor)
    {
        pendingProcessor = nullptr;
        stopTimer();
    }

    auto* plugin = asPlugin (processor);

    if (plugin == nullptr)
        return;

    auto& selection = getSelection();
    selection.deselectAll();

    for (auto& set : viewSets)
        set->removeProcessor (plugin);

    // Every selection listener lets go of the plug-in before it is deleted.
    selection.deselectAll();
    selection.sendSynchronousChangeMessage();
}

void PluginWindowManager::processorInserted (KsProcessorBase* processor)
{
    if (! settings::getBool ("OpenPluginWindowWhenAddingPlugin", true))
        return;

    // Of several placed in quick succession only the last one opens.
    pendingProcessor = processor;
    startTimer (openDelayMs);
}

void PluginWindowManager::timerCallback()
{
    stopTimer();

    if (auto* processor = std::exchange (pendingProcessor, nullptr))
        showPluginWindow (processor);
}
