#include "ui/routing/wire/ProcessorView.h"

#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "project/PluginWindowHost.h"
#include "resources/Icons.h"
#include "ui/routing/chains/StateButtonTooltips.h"
#include "ui/routing/wire/GraphView.h"
#include "ui/toolkit/looks/UiColours.h"

ProcessorView::ProcessorView (int id, AudioEngine::Router& r, GraphView& view)
    : NodeBase (id, r, view),
      powerButton ("powerButton", StateButtonTooltips::power),
      bypassButton ("bypassButton", StateButtonTooltips::bypass),
      audioMuteButton ("audioMuteButton", StateButtonTooltips::audioMute),
      midiMuteButton ("midiMuteButton", StateButtonTooltips::midiMute),
      optionsButton ("optionsButton", StateButtonTooltips::options),
      viewPluginButton ("viewPluginButton", "View / Hide the plugins editor window"),
      isolateButton ("isolateButton", "Exclude plugin from all automation")
{
    updateProcessor();

    addButton (powerButton, "power", nullptr, UiColours::toggleOn);
    addButton (bypassButton, "bypass", nullptr, UiColours::attention);
    addButton (audioMuteButton, "speaker", "mute", UiColours::attention);
    addButton (midiMuteButton, "midi", "midi-mute", UiColours::attention);
    addButton (optionsButton, "settings", nullptr, {});
    addButton (viewPluginButton, "eye", nullptr, {});
    // The open editor shows as a green eye.
    viewPluginButton.setImages (nullptr, nullptr, Icons::createInColour ("eye", UiColours::toggleOn).get());
    addButton (isolateButton, "isolate", nullptr, UiColours::attention);

    viewPluginButton.setVisible (plugin != nullptr);

    resized();
    updateButtons();
}

ProcessorView::~ProcessorView()
{
    stopListening();
}

void ProcessorView::addButton (IconButton& button, const char* normalIcon, const char* onIcon, juce::Colour onColour)
{
    button.setImages (Icons::get (normalIcon), nullptr, onIcon != nullptr ? Icons::get (onIcon) : nullptr);

    if (! onColour.isTransparent())
        button.setColour (IconButton::backgroundOnColourId, onColour);

    button.setClickingTogglesState (false);
    button.addListener (this);
    addAndMakeVisible (button);
}

void ProcessorView::stopListening()
{
    // A processor that has gone took its listener list with it.
    if (listenedTo != nullptr && getProcessor() != nullptr)
        listenedTo->removeProcessorListener (this);

    listenedTo = nullptr;
}

void ProcessorView::updateProcessor()
{
    stopListening();
    NodeBase::updateProcessor();
    plugin = nullptr;
    chain = nullptr;

    if (processorBase == nullptr)
        return;

    plugin = dynamic_cast<PluginContainer*> (processorBase);
    chain = dynamic_cast<ProcessorChain*> (processorBase);

    // The listen bus and the audio cues have boxes of their own kind.
    if (plugin == nullptr && chain == nullptr)
    {
        processorBase = nullptr;
        return;
    }

    processorBase->addProcessorListener (this);
    listenedTo = processorBase;
}

PluginContainer* ProcessorView::getPlugin() const
{
    return getProcessorBase() != nullptr ? plugin : nullptr;
}

ProcessorChain* ProcessorView::getChain() const
{
    return getProcessorBase() != nullptr ? chain : nullptr;
}

void ProcessorView::updateButtons()
{
    auto* base = getProcessorBase();

    if (base == nullptr)
        return;

    powerButton.setToggleState (base->isEnabled(), juce::dontSendNotification);
    bypassButton.setToggleState (base->isBypassed(), juce::dontSendNotification);
    audioMuteButton.setToggleState (base->isAudioMuted(), juce::dontSendNotification);
    midiMuteButton.setToggleState (base->isMidiMuted(), juce::dontSendNotification);
    isolateButton.setToggleState (base->isIsolated(), juce::dontSendNotification);

    if (auto* p = getPlugin())
    {
        viewPluginButton.setToggleState (p->isEditorShown(), juce::dontSendNotification);
        // Editor windows belong to the plug-in window manager; without one
        // (the model alone) the button cannot open any.
        viewPluginButton.setEnabled (base->getDataModule().getPluginWindows() != nullptr);
    }
}

void ProcessorView::toggleEditorWindow()
{
    if (auto* p = getPlugin())
        if (auto* windows = p->getDataModule().getPluginWindows())
            windows->togglePluginWindow (p);
}

void ProcessorView::buttonClicked (juce::Button* button)
{
    auto* base = getProcessorBase();

    if (base == nullptr)
        return;

    if (button == &powerButton)
        base->setProcessingEnabled (! base->isEnabled(), true);
    else if (button == &bypassButton)
        base->setBypassed (! base->isBypassed(), true);
    else if (button == &audioMuteButton)
        base->setAudioMute (! base->isAudioMuted(), true);
    else if (button == &midiMuteButton)
        base->getDataModule().toggleMidiMute (base);
    else if (button == &isolateButton)
    {
        if (auto* c = getChain())
            c->setIsolatedWithPlugins (! c->isIsolated());
        else
            base->setIsolated (! base->isIsolated(), true);
    }
    else if (button == &viewPluginButton)
        toggleEditorWindow();
    else if (button == &optionsButton)
    {
        if (auto* p = getPlugin())
            p->showContextMenu (this);
        else if (auto* c = getChain())
            base->getDataModule().getAudioCore()->getChainManager()->showChainMenu (c, nullptr);
    }
}

//==============================================================================
void ProcessorView::mouseDown (const juce::MouseEvent& e)
{
    juce::Component::SafePointer<ProcessorView> self (this);
    NodeBase::mouseDown (e);

    // The node may have gone while its menu was open.
    if (self == nullptr)
        return;

    if (auto* selection = graphView.getProcessorSelection())
    {
        if (auto* base = getProcessorBase())
            selection->selectOnly (base);
        else
            selection->deselectAll();
    }
}

void ProcessorView::mouseDoubleClick (const juce::MouseEvent&)
{
    toggleEditorWindow();
}

void ProcessorView::resized()
{
    NodeBase::resized();

    const auto a = labelColumnWidth();
    const auto x0 = a + 6;
    const auto c = (getWidth() - 2 * a - 10) / 4;
    const auto size = c - 1;
    const auto row2 = 38 + c;

    powerButton.setBounds (x0, 38, size, size);
    bypassButton.setBounds (x0 + c, 38, size, size);
    audioMuteButton.setBounds (x0 + 2 * c, 38, size, size);
    midiMuteButton.setBounds (x0 + 3 * c, 38, size, size);
    optionsButton.setBounds (x0, row2, size, size);

    if (plugin != nullptr)
    {
        viewPluginButton.setBounds (x0 + c, row2, size, size);
        isolateButton.setBounds (x0 + 2 * c, row2, size, size);
    }
    else
    {
        isolateButton.setBounds (x0 + c, row2, size, size);
    }
}

void ProcessorView::paint (juce::Graphics& g)
{
    NodeBase::paint (g);

    if (auto* base = getProcessorBase(); base != nullptr && base->isSelected())
    {
        g.setColour (UiColours::buttonOn);
        g.drawRect (2, 2, getWidth() - 4, getHeight() - 4, 2);
    }
}
