/*
 * Builds the patch grid screen and keeps its rows and columns in step with the processors the
 * router holds. The constructor makes viewports, label areas, matrix and buttons, fills the areas
 * from what the rig already contains, then applies the stored visibility settings; later changes
 * arrive through the listener callbacks. Chains and plug-ins are offered to both label areas, the
 * row area for their outputs and the column area for their inputs. A button click runs through a
 * setter to the area, then to the stored setting and the button's state. The matrix refers to both
 * label areas, so it is made after them and destroyed before them.
 */
#include "ui/routing/patchgrid/PatchGridView.h"

#include "cues/audio/AudioCueEngine.h"
#include "engine/AudioCore.h"
#include "engine/graph/ListenProcessor.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "ui/routing/patchgrid/PatchGirdHWProcessorNode.h"
#include "ui/routing/patchgrid/PatchGirdProcessorNode.h"
#include "ui/routing/patchgrid/PatchGridSettings.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
constexpr int labelSize = 150;
// Neighbouring buttons are placed 38 pixels apart, which leaves a one-pixel gap between them.
constexpr int buttonSize = 37;

std::unique_ptr<IconButton> makeButton (const char* name, const char* tooltip, const char* icon)
{
    auto button = std::make_unique<IconButton> (name, tooltip);
    const auto drawable = Icons::create (icon);
    button->setImages (drawable.get(), nullptr, nullptr);
    button->setColour (IconButton::backgroundOnColourId, UiColours::panelBackground);
    // A click must not flip the button by itself: storeVisibility() sets its state from the
    // class's visibility, so the two cannot drift apart.
    button->setClickingTogglesState (false);
    return button;
}
} // namespace

PatchGridView::PatchGridView (DataModule& data) : dataModule (data)
{
    rowViewport = std::make_unique<LinkedViewport>();
    columnViewport = std::make_unique<LinkedViewport>();
    xpointViewport = std::make_unique<LinkedViewport>();

    for (auto* viewport : { rowViewport.get(), columnViewport.get(), xpointViewport.get() })
        addAndMakeVisible (viewport);

    rowArea = std::make_unique<PatchGridLabelArea> (PatchGrid::vertical, dataModule);
    columnArea = std::make_unique<PatchGridLabelArea> (PatchGrid::horizontal, dataModule);
    xpointArea = std::make_unique<PatchGridXpointArea> (dataModule, *rowArea, *columnArea);

    // The false leaves ownership with this view's unique_ptrs; a viewport that deleted its content
    // would free the areas a second time.
    rowViewport->setViewedComponent (rowArea.get(), false);
    columnViewport->setViewedComponent (columnArea.get(), false);
    xpointViewport->setViewedComponent (xpointArea.get(), false);

    // The links run both ways on each axis: matrix and row labels share the vertical position,
    // matrix and column labels the horizontal one. Scrolling either partner therefore has to move
    // the other, while the two label viewports have no direct link.
    xpointViewport->addFollower (rowViewport.get());
    rowViewport->setVerticalSource (xpointViewport.get());
    xpointViewport->addFollower (columnViewport.get());
    columnViewport->setHorizontalSource (xpointViewport.get());
    rowViewport->addFollower (xpointViewport.get());
    xpointViewport->setVerticalSource (rowViewport.get());
    columnViewport->addFollower (xpointViewport.get());
    xpointViewport->setHorizontalSource (columnViewport.get());

    // The row labels carry the vertical bar and the matrix the horizontal one. The last two flags
    // let a viewport scroll along an axis without showing a bar, so the column labels can still be
    // scrolled sideways.
    rowViewport->setScrollBarsShown (true, false, true, false);
    columnViewport->setScrollBarsShown (false, false, false, true);
    xpointViewport->setScrollBarsShown (false, true, true, true);

    dataModule.addProcessorAddRemoveListener (this);
    dataModule.getAudioCore()->getChainManager()->addProcessorAddRemoveListener (this);

    auto* core = dataModule.getAudioCore();
    rowArea->addHardwareNode();
    columnArea->addHardwareNode();
    // These two are added to the rows alone, so they appear as sources and have no columns.
    rowArea->addProcessorNode (core->getAudioCueEngine());
    rowArea->addProcessorNode (core->getListenProcessor());

    // A view made over a rig that already holds chains and plug-ins shows
    // them too, not only those that arrive after it.
    auto* chains = core->getChainManager();

    for (int i = 0; i < chains->getNumChains(); ++i)
        processorAdded (chains->getChainPointer (i));

    auto* plugins = dataModule.getPluginManager();

    // A slot may yield null, and a plug-in may exist without being in the graph; both are passed
    // over, the same rule processorAdded() applies to later arrivals.
    for (int i = 0; i < plugins->getNumPlugins(); ++i)
        if (auto* plugin = plugins->getPlugin (i))
            if (core->getRouter()->hasNode ((std::uint32_t) plugin->getProcessorId()))
                for (auto* area : { rowArea.get(), columnArea.get() })
                    area->addProcessorNode (plugin);

    // The matrix broadcasts its hover cell and the label areas listen. They need no deregistration
    // later because the broadcaster is destroyed before them.
    xpointArea->addChangeListener (columnArea.get());
    xpointArea->addChangeListener (rowArea.get());

    showHwInputsButton = makeButton ("showHwInputsButton", "Show the hardware inputs", "InputSymbol");
    showHwOutputsButton = makeButton ("showHwOutputsButton", "Show the hardware outputs", "OutputSymbol");
    showChainInputsButton = makeButton ("showChainInputsButton", "Show the inputs of chains", "ChainInputSymbol");
    showChainOutputsButton = makeButton ("showChainOutputsButton", "Show the outputs of chains", "ChainOutputSymbol");
    showAudiocueOutputsButton = makeButton ("showAudiocueOutputsButton", "Show the outputs from audio cues", "AudioCueSymbol");

    for (auto* button : { showHwInputsButton.get(), showHwOutputsButton.get(), showChainInputsButton.get(),
                          showChainOutputsButton.get(), showAudiocueOutputsButton.get() })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    // Called by hand so that the label areas have their fixed thickness before the visibility
    // setters run, even though the view has no size of its own yet.
    resized();

    using namespace PatchGridSettings;
    // These come last because each setter dereferences its button and acts on nodes added above.
    // Each also writes back the value just read, which leaves the choice unchanged.
    setHardwareInputsVisible (isShown (showHardwareInputs));
    setHardwareOutputsVisible (isShown (showHardwareOutputs));
    setChainInputsVisible (isShown (showChainInputs));
    setChainOutputsVisible (isShown (showChainOutputs));
    setAudioCueOutputsVisible (isShown (showAudioCueOutputs));
}

PatchGridView::~PatchGridView()
{
    // Deregistering comes first, so no callback can reach the areas while they are being taken
    // down.
    dataModule.getAudioCore()->getChainManager()->removeProcessorAddRemoveListener (this);
    dataModule.removeProcessorAddRemoveListener (this);

    showAudiocueOutputsButton.reset();
    showChainOutputsButton.reset();
    showChainInputsButton.reset();
    showHwOutputsButton.reset();
    showHwInputsButton.reset();
    // The matrix goes before the label areas, since its destructor still removes itself as a
    // listener from both.
    xpointArea.reset();
    columnArea.reset();
    rowArea.reset();
    xpointViewport.reset();
    columnViewport.reset();
    rowViewport.reset();
}

void PatchGridView::storeVisibility (const char* key, bool visible, juce::Button& button)
{
    settings::setValue (key, visible);
    // The state is inverted: a hidden class lights its button. Sending a notification here would
    // call buttonClicked() again, which would flip the setting straight back.
    button.setToggleState (! visible, juce::dontSendNotification);
}

void PatchGridView::setHardwareInputsVisible (bool visible)
{
    rowArea->setHardwareNodesVisible (visible);
    storeVisibility (PatchGridSettings::showHardwareInputs, visible, *showHwInputsButton);
}

void PatchGridView::setHardwareOutputsVisible (bool visible)
{
    columnArea->setHardwareNodesVisible (visible);
    storeVisibility (PatchGridSettings::showHardwareOutputs, visible, *showHwOutputsButton);
}

void PatchGridView::setChainInputsVisible (bool visible)
{
    columnArea->setChainNodesVisible (visible);
    storeVisibility (PatchGridSettings::showChainInputs, visible, *showChainInputsButton);
}

void PatchGridView::setChainOutputsVisible (bool visible)
{
    rowArea->setChainNodesVisible (visible);
    storeVisibility (PatchGridSettings::showChainOutputs, visible, *showChainOutputsButton);
}

void PatchGridView::setAudioCueOutputsVisible (bool visible)
{
    rowArea->setAudioCueNodeVisible (visible);
    storeVisibility (PatchGridSettings::showAudioCueOutputs, visible, *showAudiocueOutputsButton);
}

void PatchGridView::buttonClicked (juce::Button* button)
{
    using namespace PatchGridSettings;

    // The new value is the opposite of the stored setting, not of the button's state. With nothing
    // stored yet isShown() gives true, so the first click hides the class.
    if (button == showHwInputsButton.get())
        setHardwareInputsVisible (! isShown (showHardwareInputs));
    else if (button == showHwOutputsButton.get())
        setHardwareOutputsVisible (! isShown (showHardwareOutputs));
    else if (button == showChainInputsButton.get())
        setChainInputsVisible (! isShown (showChainInputs));
    else if (button == showChainOutputsButton.get())
        setChainOutputsVisible (! isShown (showChainOutputs));
    else if (button == showAudiocueOutputsButton.get())
        setAudioCueOutputsVisible (! isShown (showAudioCueOutputs));
}

void PatchGridView::sortNodes()
{
    columnArea->sortNodes();
    rowArea->sortNodes();
}

void PatchGridView::refreshHardwareNodes()
{
    for (auto* area : { rowArea.get(), columnArea.get() })
    {
        // An area whose hardware node is absent or of another type is skipped. The layout follows
        // the refresh because a node takes a cell per channel, so a new channel count shifts its
        // neighbours.
        if (auto* hardware = dynamic_cast<PatchGirdHWProcessorNode*> (area->getHardwareNode()))
        {
            hardware->refreshLayout();
            area->relayout();
        }
    }
}

void PatchGridView::processorAdded (std::shared_ptr<KsProcessorBase> processor)
{
    // A null processor, or one the graph does not hold, gets no row or column, as there would be
    // nothing to patch.
    if (processor == nullptr || ! dataModule.getAudioCore()->getRouter()->hasNode ((std::uint32_t) processor->getProcessorId()))
        return;

    rowArea->addProcessorNode (processor.get());
    columnArea->addProcessorNode (processor.get());
}

void PatchGridView::processorRemoved (KsProcessorBase* processor)
{
    // A plug-in replaced under its id keeps its rows and columns for the
    // replacement, which the graph holds already.
    if (processor != nullptr)
        if (const auto held = dataModule.getAudioCore()->getRouter()->getProcessorForNodeId ((std::uint32_t) processor->getProcessorId());
            held != nullptr && held.get() != processor)
            return;

    // Reached when the graph holds nothing under the id, or still holds this very processor. A
    // null pointer skips the test above and is handed on to both areas.
    rowArea->removeProcessorNode (processor);
    columnArea->removeProcessorNode (processor);
}

void PatchGridView::processorReplaced (KsProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    // The node is looked up by id, so the replacement must carry the id of the processor it
    // replaces. The existing node is kept and pointed at the new one; an area without such a node
    // is left alone.
    for (auto* area : { rowArea.get(), columnArea.get() })
        if (auto* node = area->findProcessorNode (processor->getProcessorId()))
            node->attachProcessor (processor);

    // The replacement may have a different number of channels, and so a different extent, which
    // moves the nodes after it.
    rowArea->relayout();
    columnArea->relayout();
}

void PatchGridView::paint (juce::Graphics& g)
{
    g.fillAll (PatchGrid::viewBackground);
}

void PatchGridView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto t = rowViewport->getScrollBarThickness();

    // Only the thickness of the label areas is set here; their length along the axis is passed
    // back unchanged.
    rowArea->setSize (labelSize, rowArea->getHeight());
    columnArea->setSize (columnArea->getWidth(), labelSize);

    // The row viewport is wider than its labels by t, the room for its vertical bar. With t = 8
    // and a view of 808 by 650, the rows get 158 by 500, the columns 650 by 150 and the matrix 650
    // by 500 starting at x = 158.
    rowViewport->setBounds (0, 0, labelSize + t, h - labelSize);
    columnViewport->setBounds (labelSize + t, h - labelSize, w - labelSize - t, labelSize);
    xpointViewport->setBounds (labelSize + t, 0, w - labelSize - t, h - labelSize);

    // The classes of the rows along the bottom-left square's top, the classes
    // of the columns stacked at its right edge.
    showHwInputsButton->setBounds (0, h - 148, buttonSize, buttonSize);
    showChainOutputsButton->setBounds (38, h - 148, buttonSize, buttonSize);
    showAudiocueOutputsButton->setBounds (76, h - 148, buttonSize, buttonSize);
    // With t = 8 these two start at x = 120 and end at 157, one pixel short of the column labels
    // at 158.
    showChainInputsButton->setBounds (labelSize + t - 38, h - 38, buttonSize, buttonSize);
    showHwOutputsButton->setBounds (labelSize + t - 38, h - 76, buttonSize, buttonSize);
}
