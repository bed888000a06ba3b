#include "ui/plugins/PluginUIWindow.h"

#include "app/main/AppServices.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/OwnedWindow.h"

PluginUIWindow::PluginUIWindow (PluginContainer& plugin, juce::Component* owner, PluginHeaderWindow& header)
    : juce::ResizableWindow (titleFor (plugin), UiColours::panelBackground, false),
      processor (plugin),
      headerWindow (header)
{
    setSize (400, 300);
    setUsingNativeTitleBar (true);
    // The window moves with its header only: dragged by its own background
    // (the empty window of a plug-in without an editor) it left the header
    // behind it, hidden, with the close button.
    setDraggable (false);

    startEditor (plugin);

    if (auto* instance = plugin.getPluginInstance())
        if (auto* editor = instance->getActiveEditor())
            setContentOwned (editor, true);

    addToDesktop (getDesktopWindowStyleFlags());

    if (owner != nullptr)
        OwnedWindow::attach (*this, *owner);

    if (commandManager != nullptr)
        addKeyListener (commandManager->getKeyMappings());

    setVisible (true);
}

PluginUIWindow::~PluginUIWindow()
{
    // The editor goes while its plug-in still exists.
    clearContentComponent();
}

juce::String PluginUIWindow::titleFor (const PluginContainer& plugin)
{
    return plugin.getName() + "UI";
}

int PluginUIWindow::ownedWindowStyleFlags (int resizableWindowFlags)
{
    // Off the task bar and without a title bar; the owner is set on the
    // native window afterwards (OwnedWindow::attach), never through a flag.
    return resizableWindowFlags & ~(juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar
                                    | juce::ComponentPeer::windowIsResizable);
}

int PluginUIWindow::getDesktopWindowStyleFlags() const
{
    return ownedWindowStyleFlags (juce::ResizableWindow::getDesktopWindowStyleFlags());
}

bool PluginUIWindow::startEditor (PluginContainer& plugin)
{
    auto* instance = plugin.getPluginInstance();

    if (instance == nullptr)
        return true;

    if (instance->getActiveEditor() == nullptr)
    {
        const juce::ScopedLock lock (instance->getCallbackLock());
        instance->createEditorIfNeeded();
    }

    return instance->getActiveEditor() != nullptr || ! instance->hasEditor();
}

juce::AudioProcessorEditor* PluginUIWindow::getEditor() const
{
    return dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent());
}

void PluginUIWindow::focusGained (FocusChangeType)
{
    headerWindow.toFront (false);
    processor.getDataModule().getProcessorSelection()->selectOnly (&processor);
}
