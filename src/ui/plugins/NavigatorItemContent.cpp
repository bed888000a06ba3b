/*
 * Draws the controls laid over one navigator row: an eye that toggles a plugin's window and a set
 * of state switches. At rest the states show as small painted dots; while the mouse is over the
 * row, real buttons replace them. Clicks change the processor or the data module, and the new
 * state returns through processorStateChanged into copyStates, which feeds both buttons and dots.
 * Once the processor leaves the project, detach drops the listeners and the shared pointers, and
 * the row stays inert until it is deleted.
 */
#include "ui/plugins/NavigatorItemContent.h"

#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/chains/StateButtonTooltips.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

using NavigatorContent = PluginNavigatorList::PluginNavigatorItem::NavigatorItemContent;

namespace
{
struct StateButtonSpec
{
    const char* name;
    const char* tooltip;
    const char* icon;
    const char* onIcon;
    const char* dotIcon;
};

// The rows must follow the order of the state constants, since one index picks the spec, the
// button, the dot icons and the entry in states.
const StateButtonSpec stateButtonSpecs[] = {
    { "powerButton", StateButtonTooltips::power, "power", nullptr, "power" },
    { "bypassButton", StateButtonTooltips::bypass, "bypass", nullptr, "bypass" },
    { "audioMuteButton", StateButtonTooltips::audioMute, "speaker", "mute", "mute" },
    { "midiMuteButton", StateButtonTooltips::midiMute, "midi", "midi-mute", "midi-mute" },
    { "isolateButton", "Exclude this plugin from all automation", "isolate", nullptr, "isolate" },
};

// Gives null when there is no data module or no audio core, so callers have to test the result.
ChainManager* chainManagerOf (DataModule* data)
{
    return data != nullptr && data->getAudioCore() != nullptr ? data->getAudioCore()->getChainManager() : nullptr;
}
} // namespace

// Members are initialised in the order the class declares them, not the order written here. The
// processor must come after plugin and chain, because it moves p away, and before dataModule,
// which reads it.
NavigatorContent::NavigatorItemContent (std::shared_ptr<KsProcessorBase> p, PluginWindowManager& manager)
    : plugin (std::dynamic_pointer_cast<PluginContainer> (p)),
      chain (std::dynamic_pointer_cast<ProcessorChain> (p)),
      processor (std::move (p)),
      isChain (chain != nullptr),
      windowManager (&manager),
      dataModule (&processor->getDataModule())
{
    for (int i = 0; i < numStates; ++i)
    {
        const auto& spec = stateButtonSpecs[i];
        auto button = std::make_unique<IconButton> (spec.name, juce::translate (spec.tooltip));
        button->setImages (Icons::get (spec.icon), nullptr, spec.onIcon != nullptr ? Icons::get (spec.onIcon) : nullptr);
        button->setColour (IconButton::backgroundOnColourId, i == power ? UiColours::toggleOn : UiColours::attention);
        button->addListener (this);
        // Added hidden; the buttons first appear in mouseEnter.
        addChildComponent (*button);
        stateButtons[(size_t) i] = std::move (button);

        whiteDots[(size_t) i] = Icons::create (spec.dotIcon);
        blackDots[(size_t) i] = Icons::create (spec.dotIcon);

        // The black copy is for light dots, where white would not read; paint chooses between the
        // two.
        if (blackDots[(size_t) i] != nullptr)
            blackDots[(size_t) i]->replaceColour (juce::Colours::white, juce::Colours::black);
    }

    // The open editor shows as a green eye.
    auto greenEye = Icons::createInColour ("eye", UiColours::toggleOn);
    eyeButton.setImages (Icons::get ("eye"), nullptr, greenEye.get());
    eyeButton.addListener (this);
    addAndMakeVisible (eyeButton);
    eyeButton.setVisible (! isChain);

    // Each registration made from here on is undone in detach, so a new one needs its counterpart
    // there.
    processor->addProcessorListener (this);
    windowManager->addChangeListener (this);
    dataModule->addProcessorAddRemoveListener (this);

    // A chain leaves the project through the chain manager.
    if (isChain)
        if (auto* chains = chainManagerOf (dataModule))
            chains->addProcessorAddRemoveListener (this);

    // Listeners report only later changes, so the present state is fetched once by hand.
    copyStates();
    showEditorState();
}

NavigatorContent::~NavigatorItemContent()
{
    // The parent holds a plain pointer to this mouse listener, so it has to be taken back before
    // the object goes.
    watchParent (nullptr);
    detach();
}

// Runs once: the cleared processor makes a second call return at once, as when the destructor
// follows processorRemoved. The listeners are removed before the pointers are reset, since the
// reset may release the last reference to the processor.
void NavigatorContent::detach()
{
    if (processor == nullptr)
        return;

    processor->removeProcessorListener (this);
    windowManager->removeChangeListener (this);

    if (auto* chains = chainManagerOf (dataModule))
        chains->removeProcessorAddRemoveListener (this);

    dataModule->removeProcessorAddRemoveListener (this);
    plugin.reset();
    chain.reset();
    processor.reset();
}

void NavigatorContent::processorRemoved (KsProcessorBase* removed)
{
    if (removed != nullptr && removed == processor.get())
        detach();
}

//==============================================================================
void NavigatorContent::copyStates()
{
    if (processor == nullptr)
        return;

    states[power] = processor->isEnabled();
    states[bypass] = processor->isBypassed();
    states[audioMute] = processor->isAudioMuted();
    states[midiMute] = processor->isMidiMuted();
    states[isolate] = processor->isIsolated();

    // Sent without notification, because this follows the processor and must not act as a click.
    for (int i = 0; i < numStates; ++i)
        stateButtons[(size_t) i]->setToggleState (states[(size_t) i], juce::dontSendNotification);

    repaint();
}

void NavigatorContent::showEditorState()
{
    if (plugin != nullptr)
        eyeButton.setToggleState (plugin->isEditorShown(), juce::dontSendNotification);
}

// The argument can be ignored, as the row listens to its own processor alone.
void NavigatorContent::processorStateChanged (KsProcessorBase*)
{
    copyStates();
}

void NavigatorContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showEditorState();
}

void NavigatorContent::buttonClicked (juce::Button* button)
{
    // A row whose processor has left the project waits to be deleted.
    if (processor == nullptr)
        return;

    if (button == &eyeButton)
    {
        if (plugin != nullptr)
            windowManager->togglePluginWindow (plugin.get());

        return;
    }

    // The new value is the opposite of the processor's present state, not of the button's toggle
    // state or the copy in states, so an outdated display cannot turn the switch the wrong way.
    // MIDI mute alone goes through the data module.
    if (button == stateButtons[power].get())
        processor->setProcessingEnabled (! processor->isEnabled(), true);
    else if (button == stateButtons[bypass].get())
        processor->setBypassed (! processor->isBypassed(), true);
    else if (button == stateButtons[audioMute].get())
        processor->setAudioMute (! processor->isAudioMuted(), true);
    else if (button == stateButtons[midiMute].get())
        dataModule->toggleMidiMute (processor.get());
    else if (button == stateButtons[isolate].get())
        processor->setIsolated (! processor->isIsolated(), true);
}

//==============================================================================
void NavigatorContent::resized()
{
    // In a row 22 high, c is 13 (15.4 - 2, cut off) and y is 3. Isolate then starts at w - 16,
    // MIDI mute at w - 30 and power at w - 72, which leaves one pixel between buttons and three at
    // the right edge.
    const auto w = getWidth();
    const auto h = getHeight();
    const auto c = (int) (0.7 * h - 2.0);
    const auto y = (h - c) / 2 - 1;

    // From the right: isolate, MIDI mute, audio mute, bypass, power.
    const int order[] = { isolate, midiMute, audioMute, bypass, power };

    for (int k = 0; k < numStates; ++k)
        stateButtons[(size_t) order[k]]->setBounds (w - (k + 1) * c - (k + 3), y, c, c + 2);

    eyeButton.setBounds (3, y, c, c);
}

// Returning false lets the mouse reach the component behind. In a row 200 by 22 with an eye, that
// is x 16 to 128 and y 6 to 16; in a chain's row, which has no eye, it begins at x 6. The power
// button's position counts even while it is hidden, so the area does not change on hovering.
bool NavigatorContent::hitTest (int x, int y)
{
    // The name area belongs to the tree row below.
    const auto overName = y > 5 && y <= getHeight() - 6 && x > 5 && x <= stateButtons[power]->getX()
                          && (x >= eyeButton.getRight() || ! eyeButton.isVisible());
    return ! overName;
}

juce::Colour NavigatorContent::dotColour (int stateIndex, bool on)
{
    if (! on)
        return UiColours::panelBackground.brighter (0.4f);

    return stateIndex == power ? UiColours::toggleOn : UiColours::attention;
}

void NavigatorContent::paint (juce::Graphics& g)
{
    // The state buttons occupy this space while the mouse is over the row.
    if (mouseOver)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = 0.45f * h;
    const auto top = 0.5f * h - 1.0f;
    // Five dots with one pixel after each, ending three pixels from the right edge like the
    // buttons. At a height of 22, d is 9.9, the first dot starts at w - 56.5 and the last ends at
    // w - 3.
    auto x = w - 5.0f * (d + 1.0f) - 2.0f;

    for (int i = 0; i < numStates; ++i, x += d + 1.0f)
    {
        const auto colour = dotColour (i, states[(size_t) i]);
        const juce::Rectangle<float> dot (x, top, d, d);
        g.setColour (colour);
        g.fillEllipse (dot);

        // The speaker fills its dot less; the isolate mark is narrower than tall.
        auto iconArea = dot.reduced (2.0f);

        if (i == audioMute)
            iconArea = dot.reduced (3.0f);
        else if (i == isolate)
            iconArea = dot.reduced (2.0f, 3.0f);

        const auto& icons = ReadableInk::on (colour) == juce::Colours::black ? blackDots : whiteDots;

        if (auto* icon = icons[(size_t) i].get())
            icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
    }
}

//==============================================================================
void NavigatorContent::setStateButtonsVisible (bool shouldShow)
{
    for (auto& button : stateButtons)
        button->setVisible (shouldShow);
}

// One entry can arrive twice, directly and through the watched parent, so only the first has an
// effect.
void NavigatorContent::mouseEnter (const juce::MouseEvent&)
{
    if (mouseOver)
        return;

    mouseOver = true;
    setStateButtonsVisible (true);
    repaint();
}

void NavigatorContent::mouseExit (const juce::MouseEvent& e)
{
    // Onto one of the row's own buttons, or between the row's parts: still over it.
    const auto p = e.getEventRelativeTo (this).position;

    // An exit is also sent when the mouse moves onto a child button or the name area, so the
    // position decides. The two-pixel margin makes a point close to the edge count as outside.
    if (p.x > 2.0f && p.x < (float) getWidth() - 2.0f && p.y > 2.0f && p.y < (float) getHeight() - 2.0f)
        return;

    mouseOver = false;
    setStateButtonsVisible (false);
    repaint();
}

// Also called when a more distant ancestor changes; watchParent then finds the same parent and
// does nothing.
void NavigatorContent::parentHierarchyChanged()
{
    watchParent (getParentComponent());
}

// Mouse events over the name area go to the component behind, so hovering is followed through the
// parent and its nested children. The old parent is held by a pointer that turns null when it is
// deleted, so the listener is removed only from a living one.
void NavigatorContent::watchParent (juce::Component* parent)
{
    if (watchedParent.getComponent() == parent)
        return;

    if (auto* old = watchedParent.getComponent())
        old->removeMouseListener (this);

    watchedParent = parent;

    if (parent != nullptr)
        parent->addMouseListener (this, true);
}
