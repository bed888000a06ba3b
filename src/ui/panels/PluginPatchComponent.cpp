/*
 * Shows one side of a processor's audio routing as clickable rows and turns menu choices into
 * routing changes. setProcessor reads the bus layout and has rebuildRows make a label per channel,
 * whose wording updateTexts asks of the router. A row carries its channel in its component ID,
 * which mouseDown reads back before it opens the router's menu. The choice then goes to the
 * router, or through applyToPatch to the stored patch. The processor is a weak reference and can
 * turn null between calls, so the methods test it before use.
 */
#include "ui/panels/PluginPatchComponent.h"

#include "engine/AudioCore.h"
#include "engine/graph/PatchContainer.h"
#include "engine/graph/Router.h"
#include "processors/KsProcessorBase.h"
#include "project/DataModule.h"

namespace
{
    constexpr int patchRowHeight = 12;
    constexpr int busGap = 14;

    // Null while the data module has no audio core, so callers test the result.
    AudioEngine::Router* routerOf (DataModule& data)
    {
        auto* core = data.getAudioCore();
        return core != nullptr ? core->getRouter() : nullptr;
    }

    // Rows are 12 px apart: the text takes the whole height, without the
    // label's usual top and bottom border, so nothing of it is cut off.
    void setUpTextLabel (juce::Label& label, float fontHeight)
    {
        label.setFont (juce::Font (fontHeight));
        label.setBorderSize ({ 0, 3, 0, 3 });
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label.setMinimumHorizontalScale (1.0f);
    }
} // namespace

PluginPatchComponent::PluginPatchComponent (bool input, DataModule& data)
    : isInput (input), dataModule (data)
{
    if (auto* router = routerOf (dataModule))
        router->addChangeListener (this);
}

PluginPatchComponent::~PluginPatchComponent()
{
    if (auto* router = routerOf (dataModule))
        router->removeChangeListener (this);

    processor = nullptr;
    busNames.clear();
    rows.clear();
}

const juce::Array<juce::AudioChannelSet>& PluginPatchComponent::ownBuses() const
{
    return isInput ? layout.inputBuses : layout.outputBuses;
}

// The patch is kept as a plain pointer and must stay alive until another call replaces it.
// Processor, patch and layout are all stored before rebuildRows, because that calls resized and
// updateTexts, which read them.
void PluginPatchComponent::setProcessor (KsProcessorBase* newProcessor, PatchContainer* newPatch)
{
    processor = newProcessor;
    patch = newPatch;

    if (newProcessor == nullptr)
    {
        rebuildRows (0);
        return;
    }

    layout = newProcessor->getBusesLayout();

    if (! isInput)
    {
        rebuildRows (newProcessor->getTotalNumOutputChannels());
        return;
    }

    rebuildRows (newProcessor->getTotalNumInputChannels());

    // Bus 0 gets no name, so the label at index n belongs to bus n + 1. The names are added after
    // rebuildRows, which clears the old ones, and need the closing resized to be placed. Clicks
    // pass through them to this component, where mouseDown ignores them.
    for (int bus = 1; bus < newProcessor->getBusCount (true); ++bus)
    {
        auto* label = busNames.add (new juce::Label ("busName" + juce::String (bus)));
        setUpTextLabel (*label, 11.0f);
        label->setText (newProcessor->getBus (true, bus)->getName(), juce::dontSendNotification);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    }

    resized();
}

int PluginPatchComponent::getRequiredHeight() const
{
    return juce::jmax (10, patchRowHeight * rows.size() + busGap * ownBuses().size() - busGap);
}

void PluginPatchComponent::rebuildRows (int numRows)
{
    busNames.clear();
    rows.clear();

    for (int i = 0; i < numRows; ++i)
    {
        auto* row = rows.add (new juce::Label ("input" + juce::String (i)));
        row->setComponentID (juce::String (i));
        setUpTextLabel (*row, 12.0f);
        addAndMakeVisible (row);
        // A label takes its own clicks, so without this listener mouseDown would hear nothing of
        // the rows.
        row->addMouseListener (this, false);
    }

    // setSize calls resized only when the size really changes. Four rows replaced by four others
    // would stay unplaced without the explicit call.
    setSize (getWidth(), numRows == 0 ? 10 : patchRowHeight * numRows);
    resized();
    updateTexts();

    if (auto* parent = getParentComponent())
        parent->resized();
}

void PluginPatchComponent::updateTexts()
{
    auto* router = routerOf (dataModule);

    // Channels count from 0 here and from 1 in the number text. Without a processor or a router a
    // row shows that number alone.
    for (int i = 0; i < rows.size(); ++i)
    {
        auto text = AudioEngine::Router::getChannelNumberText (i + 1);

        if (processor != nullptr && router != nullptr)
            text << " - " << router->getAudioConnectionText ((std::uint32_t) processor->getProcessorId(), i, isInput, patch);

        rows.getUnchecked (i)->setText (text, juce::dontSendNotification);
    }
}

void PluginPatchComponent::resized()
{
    const auto width = getWidth();
    int y = 0;
    int next = 0;

    for (int bus = 0; bus < ownBuses().size(); ++bus)
    {
        // With two stereo input buses the first rows stand at 0 and 12, then y goes from 24 to 38.
        // The second bus's name fills 26 to 38, inside the gap, and its rows follow at 38 and 50.
        if (bus >= 1 && bus - 1 < busNames.size())
            busNames.getUnchecked (bus - 1)->setBounds (3, y - patchRowHeight, width - 3, patchRowHeight);

        for (int c = 0; c < ownBuses().getReference (bus).size() && next < rows.size(); ++c)
        {
            rows.getUnchecked (next++)->setBounds (3, y, width - 3, patchRowHeight);
            y += patchRowHeight;
        }

        y += busGap;
    }
}

void PluginPatchComponent::mouseDown (const juce::MouseEvent& e)
{
    // A click in the gaps between the rows lands on this component itself.
    if (e.eventComponent == this || e.eventComponent == nullptr || processor == nullptr)
        return;

    auto* router = routerOf (dataModule);

    if (router == nullptr)
        return;

    const auto channel = e.eventComponent->getComponentID().getIntValue();
    const auto nodeId = (std::uint32_t) processor->getProcessorId();

    juce::PopupMenu menu;
    router->addAudioConnectionItems (menu, nodeId, channel, isInput, patch, false);
    const auto result = menu.showMenu (juce::PopupMenu::Options().withTargetComponent (e.eventComponent));

    // The menu's loop may have outlived the processor.
    if (processor == nullptr)
        return;

    if (patch != nullptr)
    {
        applyToPatch (channel, result);
        return;
    }

    if (isInput)
        router->handleInputMenuResult (nodeId, channel, result);
    else
        router->handleOutputMenuResult (nodeId, channel, result);
}

void PluginPatchComponent::applyToPatch (int channel, int menuResult)
{
    auto* router = routerOf (dataModule);

    // Zero means the menu was dismissed. Below, a negative result removes connections and a
    // positive one is decoded into a peer node and its channel.
    if (menuResult == 0 || router == nullptr || processor == nullptr)
        return;

    const auto nodeId = (std::uint32_t) processor->getProcessorId();

    if (menuResult < 0)
    {
        if (isInput)
            patch->removeConnectionTo (nodeId, channel, true);
        else
            patch->removeSource (nodeId, channel, true);
    }
    else
    {
        std::uint32_t peer = 0;
        int peerChannel = 0;
        router->decodeMenuItemId (peer, peerChannel, menuResult);

        // Tested before anything is removed, so a choice that decodes to no peer leaves the patch
        // as it was.
        if (peer == 0)
            return;

        const auto modifiers = juce::ModifierKeys::getCurrentModifiers();

        // A plain choice takes the place of a stored connection; with Shift
        // or Ctrl it is added beside them.
        if (! modifiers.isShiftDown() && ! modifiers.isCtrlDown())
        {
            if (isInput)
                patch->removeConnectionTo (nodeId, channel, false);
            else
                patch->removeSource (nodeId, channel, false);
        }

        // The source comes first, then the destination. Picking channel 1 of node 5 for channel 2
        // of node 7 stores 5/1 to 7/2 on the input side, and 7/2 to 5/1 on the output side.
        if (isInput)
            patch->addConnection (peer, peerChannel, nodeId, channel);
        else
            patch->addConnection (nodeId, channel, peer, peerChannel);
    }

    // Nothing else tells the rows that the stored patch changed.
    updateTexts();
}

void PluginPatchComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateTexts();

    if (processor == nullptr)
        return;

    const auto current = processor->getBusesLayout();

    if (current.inputBuses != layout.inputBuses || current.outputBuses != layout.outputBuses)
        layout = current;
}
