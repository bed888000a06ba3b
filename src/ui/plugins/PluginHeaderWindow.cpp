/*
 * Joins two desktop windows so they act as one: this one holds the header, and the plug-in's
 * editor sits in a second window placed just below it. A new editor size makes the header lay
 * itself out again, this window fits itself to the header, and resized then passes through moved,
 * which puts the editor back in place. A press or keyboard focus here selects the plug-in, and the
 * selection's change message repaints the background.
 */
#include "ui/plugins/PluginHeaderWindow.h"

#include "app/main/AppServices.h"
#include "storage/AppSettings.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "ui/plugins/PluginHeaderComponent.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/OwnedWindow.h"

const juce::Colour PluginHeaderWindow::selectedOutline { 0xff29aae1 };

juce::Colour PluginHeaderWindow::backgroundFor (bool selected)
{
    return selected ? UiColours::panelBackground.brighter (0.19f) : UiColours::panelBackground.darker (0.05f);
}

PluginHeaderWindow::PluginHeaderWindow (PluginContainer& plugin, PluginWindowManager& manager)
    : juce::ResizableWindow (plugin.getName(), false),
      processor (plugin),
      windowManager (manager)
{
    setUsingNativeTitleBar (true);
    setSize (400, PluginHeaderComponent::baseHeight); // until the header bar gives its own
    auto* owner = manager.getOwnerWindow();
    // Done here and not by the base constructor, where the virtual call for the style flags would
    // not yet reach this class.
    addToDesktop (getDesktopWindowStyleFlags());

    if (owner != nullptr)
        OwnedWindow::attach (*this, *owner);

    writeToDebugLog ("Open UI");

    // The editor comes first because the header takes its width from it and listens to its size.
    editorWindow = std::make_unique<PluginUIWindow> (plugin, owner, *this);
    header = std::make_unique<PluginHeaderComponent> (editorWindow.get(), plugin, manager);
    manager.getSelection().addChangeListener (this);
    processor.addProcessorListener (this);

    setContentNonOwned (header.get(), true);
    header->updateLayout();

    if (commandManager != nullptr)
        addKeyListener (commandManager->getKeyMappings());

    setOpaque (true);
}

PluginHeaderWindow::~PluginHeaderWindow()
{
    processor.removeProcessorListener (this);
    windowManager.getSelection().removeChangeListener (this);
    // The base class does not own the content, so it is detached before the header is deleted. The
    // header goes before the editor, on which its destructor still calls removeComponentListener.
    clearContentComponent();
    header.reset();
    editorWindow.reset();
}

int PluginHeaderWindow::getDesktopWindowStyleFlags() const
{
    return PluginUIWindow::ownedWindowStyleFlags (juce::ResizableWindow::getDesktopWindowStyleFlags());
}

bool PluginHeaderWindow::hasTheKeys() const
{
    // The native focus, not the framework's: an editor drawn by the plug-in
    // itself takes the keyboard into a window the framework does not know.
    for (const auto* window : { static_cast<const juce::Component*> (this), static_cast<const juce::Component*> (editorWindow.get()) })
        if (auto* peer = window != nullptr ? window->getPeer() : nullptr; peer != nullptr && peer->isFocused())
            return true;

    return false;
}

void PluginHeaderWindow::setWindowPosition (juce::Point<int> topLeft)
{
    setTopLeftPosition (topLeft);
    // Setting an unchanged position does not trigger moved, so this call lines up the editor in
    // that case too.
    moved();
}

juce::Point<int> PluginHeaderWindow::getEditorWindowSize() const
{
    if (editorWindow == nullptr)
        return { 100, 100 };

    const auto onScreen = editorWindow->getScreenBounds();
    return { onScreen.getWidth(), onScreen.getHeight() };
}

void PluginHeaderWindow::paint (juce::Graphics& g)
{
    const auto selected = processor.isSelected();
    g.fillAll (backgroundFor (selected));

    if (selected)
    {
        g.setColour (selectedOutline);
        g.drawRect (getLocalBounds(), 1);
    }
}

void PluginHeaderWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void PluginHeaderWindow::processorNameChanged (KsProcessorBase*)
{
    setName (processor.getName());

    if (editorWindow != nullptr)
        editorWindow->setName (PluginUIWindow::titleFor (processor));
}

void PluginHeaderWindow::selectPlugin()
{
    windowManager.getSelection().selectOnly (&processor);
}

void PluginHeaderWindow::mouseDown (const juce::MouseEvent& e)
{
    juce::ResizableWindow::mouseDown (e);
    selectPlugin();
}

void PluginHeaderWindow::mouseUp (const juce::MouseEvent& e)
{
    juce::ResizableWindow::mouseUp (e);
}

void PluginHeaderWindow::focusGained (FocusChangeType)
{
    selectPlugin();
}

void PluginHeaderWindow::resized()
{
    juce::ResizableWindow::resized();
    // The header's height may have changed: with this window at y 100, the editor goes from 133 to
    // 166 when the bar takes a second row.
    moved();
}

void PluginHeaderWindow::moved()
{
    juce::ResizableWindow::moved();

    // Both are still null while the constructor sets the first size.
    if (editorWindow != nullptr && header != nullptr)
        editorWindow->setTopLeftPosition (getX() + 1, getY() + header->getHeaderHeight());
}

void PluginHeaderWindow::broughtToFront()
{
    // False leaves the keyboard focus where it is.
    if (editorWindow != nullptr)
        editorWindow->toFront (false);
}
