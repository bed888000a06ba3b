/*
 * Ties one box of the strip to one plug-in and keeps the two in step. setPlugin moves the
 * processor listener and both meters from the old plug-in to the new one, and processorChanged
 * then copies the plug-in's state into the labels and buttons. User input runs the other way: the
 * click, label and drop handlers ask the plug-in, its data module or its chain for a change and
 * leave the button states to processorChanged. The shared selection is written on a mouse press,
 * and its change message makes the box repaint. Handlers fetch the plug-in from the weak reference
 * anew, since it can vanish between two messages.
 */
#include "ui/routing/chains/ChainPlugBox.h"

#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/PluginWindowHost.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
const juce::Colour boxBackground { 0xff363636 };
const juce::Colour plugSelectedBackground { 0xff565656 };
const juce::Colour plugSelectionFrame { 0xff29aae1 };
} // namespace

ChainPlugBox::ChainPlugBox (pluginSelection& processorSelection)
    : selection (processorSelection)
{
    nameLabel.setFont (juce::Font (17.0f, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::topLeft);
    nameLabel.setTooltip ("Double click to change name of plugin");
    // A single click does not edit, so it stays free for selecting; a double click does. The last
    // false keeps typed text when the editor loses focus.
    nameLabel.setEditable (false, true, false);
    nameLabel.setBorderSize ({ 0, 3, 0, 3 });
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xc2252525));
    nameLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffd7d7d7));
    // A press or drag on the name acts on the box.
    nameLabel.passToParent();
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    descriptionLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    descriptionLabel.setJustificationType (juce::Justification::centredLeft);
    descriptionLabel.setEditable (false, false, false);
    descriptionLabel.setBorderSize ({ 0, 3, 0, 3 });
    descriptionLabel.setColour (juce::Label::textColourId, juce::Colour (0xffdfdfdf));
    descriptionLabel.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    descriptionLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    // Clicks on the description fall through to the box, so a press there selects or drags like
    // one on bare background.
    descriptionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (descriptionLabel);

    addButton (powerButton, "power", nullptr, UiColours::toggleOn);
    addButton (bypassButton, "bypass", nullptr, UiColours::attention);
    addButton (audioMuteButton, "speaker", "mute", UiColours::attention);
    addButton (midiMuteButton, "midi", "midi-mute", UiColours::attention);
    addButton (isolateButton, "isolate", nullptr, UiColours::attention);
    addButton (viewButton, "eye", nullptr, {});
    // The open editor shows as a green eye.
    viewButton.setImages (nullptr, nullptr, Icons::createInColour ("eye", UiColours::toggleOn).get());
    addButton (listenButton, "listen", nullptr, UiColours::attention);
    addButton (optionsButton, "settings", nullptr, {});

    // Editor windows belong to the plug-in window manager; without one (the
    // model alone) the button cannot open any.
    viewButton.setEnabled (false);

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    busWarningIcon = Icons::create ("bus-warning");

    // Runs resized at once. No plug-in is set yet, so that first pass places the labels and
    // buttons and stops before the meters.
    setSize (boxWidth, boxHeight);
    selection.addChangeListener (this);
}

ChainPlugBox::~ChainPlugBox()
{
    selection.removeChangeListener (this);

    if (auto* shown = plugin.get())
        shown->removeProcessorListener (this);
}

// A transparent onColour, as given by {}, leaves the button's own on-background colour unchanged.
void ChainPlugBox::addButton (IconButton& button, const char* normalIcon, const char* onIcon, juce::Colour onColour)
{
    button.setImages (Icons::get (normalIcon), nullptr, onIcon != nullptr ? Icons::get (onIcon) : nullptr);

    if (! onColour.isTransparent())
        button.setColour (IconButton::backgroundOnColourId, onColour);

    // The size has to be set here, because resized only moves the buttons.
    button.setSize (24, 24);
    button.addListener (this);
    addAndMakeVisible (button);
}

//==============================================================================
PluginContainer* ChainPlugBox::getPlugin() const noexcept
{
    return plugin.get();
}

// Setting the same plug-in again returns early, so the listener is not registered twice and the
// meters are not rebuilt. A plug-in deleted meanwhile reads as null here, and there is then
// nothing to unregister from.
void ChainPlugBox::setPlugin (PluginContainer* newPlugin)
{
    if (newPlugin == plugin.get())
        return;

    if (auto* shown = plugin.get())
    {
        // Must come before the reference changes: detachMeters does nothing once the reference is
        // null.
        shown->removeProcessorListener (this);
        detachMeters();
    }

    // The reference is set before the calls below, because attachMeters and processorChanged read
    // it instead of taking the new plug-in as an argument.
    plugin = newPlugin;

    if (newPlugin != nullptr)
    {
        newPlugin->addProcessorListener (this);
        attachMeters();
        // Fills the labels and buttons now instead of waiting for the plug-in's next change.
        processorChanged (newPlugin);
        repaint();
    }
}

// Also serves to reread the channel counts of the plug-in already shown. It ends in resized
// because the meter widths depend on those counts.
void ChainPlugBox::attachMeters()
{
    if (auto* shown = plugin.get())
    {
        for (auto* meter : { &inputMeter, &outputMeter })
        {
            meter->setSource (shown);
            meter->updateChannelCount();
        }
    }

    resized();
}

void ChainPlugBox::detachMeters()
{
    if (plugin.get() == nullptr)
        return;

    for (auto* meter : { &inputMeter, &outputMeter })
    {
        meter->setSource (nullptr);
        meter->updateChannelCount();
    }
}

// Rereads the same plug-in's channels, state and layout. The listener registration is left alone,
// so repeated calls do not add up.
void ChainPlugBox::refresh()
{
    attachMeters();
    processorChanged (plugin.get());
    resized();
}

//==============================================================================
void ChainPlugBox::processorChanged (KsProcessorBase*)
{
    // The argument is not needed: the box registers with one plug-in at a time, the one it shows.
    auto* shown = plugin.get();

    if (shown == nullptr)
        return;

    // Everything here is set without notification. Otherwise the label would call labelTextChanged
    // and write the name back, and a changed toggle would call buttonClicked and flip the
    // plug-in's state again.
    nameLabel.setText (shown->getName(), juce::dontSendNotification);
    descriptionLabel.setText (shown->getDescriptionText(), juce::dontSendNotification);
    powerButton.setToggleState (shown->isEnabled(), juce::dontSendNotification);
    bypassButton.setToggleState (shown->isBypassed(), juce::dontSendNotification);
    audioMuteButton.setToggleState (shown->isAudioMuted(), juce::dontSendNotification);
    midiMuteButton.setToggleState (shown->isMidiMuted(), juce::dontSendNotification);
    viewButton.setToggleState (shown->isEditorShown(), juce::dontSendNotification);
    viewButton.setEnabled (shown->getDataModule().getPluginWindows() != nullptr);
    isolateButton.setToggleState (shown->isIsolated(), juce::dontSendNotification);
    listenButton.setToggleState (shown->isListening(), juce::dontSendNotification);
}

// The repaint is for the bus warning, which paint draws from the plug-in's current layout state;
// attachMeters takes care of the meter widths.
void ChainPlugBox::processorIOChanged (KsProcessorBase*)
{
    attachMeters();
    repaint();
}

// The message does not say which plug-in was selected or deselected, so a box with a plug-in
// repaints and paint asks it for its state.
void ChainPlugBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &selection && plugin.get() != nullptr)
        repaint();
}

// Only edits by the user get here, because processorChanged sets the text silently.
void ChainPlugBox::labelTextChanged (juce::Label* label)
{
    if (auto* shown = plugin.get())
        if (label == &nameLabel)
            shown->setName (nameLabel.getText(), true);
}

// The new value is the inverse of what the plug-in reports, not of the button's toggle state, so a
// button that lags behind cannot send the wrong value.
void ChainPlugBox::buttonClicked (juce::Button* button)
{
    auto* p = plugin.get();

    if (p == nullptr)
        return;

    if (button == &powerButton)
        p->setProcessingEnabled (! p->isEnabled(), true);
    else if (button == &bypassButton)
        p->setBypassed (! p->isBypassed(), true);
    else if (button == &audioMuteButton)
        p->setAudioMute (! p->isAudioMuted(), true);
    else if (button == &midiMuteButton)
        p->getDataModule().toggleMidiMute (p);
    else if (button == &isolateButton)
        p->setIsolated (! p->isIsolated(), true);
    else if (button == &listenButton)
    {
        // Solo in place works on whole chains: a plug-in has nothing to solo.
        const auto* project = p->getDataModule().getProject();

        // With solo in place on, the click does nothing. Without a project the plug-in can still
        // be listened to.
        if (project == nullptr || ! project->getUseSIPmode())
            p->setListening (! p->isListening(), true);
    }
    else if (button == &optionsButton)
        p->showContextMenu (this);
    else if (button == &viewButton)
        toggleEditorWindow();
}

// A double click gets here even while the view button is disabled, so the window host has to be
// checked again.
void ChainPlugBox::toggleEditorWindow()
{
    if (auto* p = plugin.get())
        if (auto* windows = p->getDataModule().getPluginWindows())
            windows->togglePluginWindow (p);
}

//==============================================================================
void ChainPlugBox::mouseDown (const juce::MouseEvent& e)
{
    auto* p = plugin.get();

    if (p == nullptr)
        return;

    // Selecting comes before the menu, so the menu opens on a plug-in that is already the selected
    // one.
    selection.selectOnly (p);

    if (e.mods.isRightButtonDown())
        p->showContextMenu (this);
}

// Called for each movement while the button is down, so a drag already under way must not start
// another. The distance must exceed the threshold: 20 px does nothing, 21 px starts the drag.
void ChainPlugBox::mouseDrag (const juce::MouseEvent& e)
{
    if (plugin.get() == nullptr || isDragAndDropActive())
        return;

    // The box is its own drag container, so the last argument must be true: otherwise the drag
    // would be confined to this box and could not reach another.
    if (e.getDistanceFromDragStart() > dragThreshold)
        startDragging (dragDescription, this, juce::ScaledImage(), true);
}

void ChainPlugBox::mouseDoubleClick (const juce::MouseEvent&)
{
    toggleEditorWindow();
}

bool ChainPlugBox::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == dragDescription && details.sourceComponent.get() != this;
}

void ChainPlugBox::itemDropped (const SourceDetails& details)
{
    if (details.description.toString() != dragDescription)
        return;

    // The description is only text, so the cast makes sure that the source really is a box with a
    // plug-in to move.
    auto* source = dynamic_cast<ChainPlugBox*> (details.sourceComponent.get());
    auto* dragged = source != nullptr ? source->getPlugin() : nullptr;
    auto* target = plugin.get();

    if (dragged == nullptr || target == nullptr)
        return;

    auto* chain = target->getOwnerChain();

    // Between chains a plug-in moves by a drop on the other row, not on a box.
    if (chain == nullptr || dragged->getOwnerChain() != chain)
        return;

    // The keys count at the moment of the drop, not when the drag began.
    const auto mods = juce::ModifierKeys::getCurrentModifiers();
    chain->movePlugin (chain->indexOfPlugin (target), dragged, mods.isCtrlDown() || mods.isAltDown());
}

//==============================================================================
void ChainPlugBox::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    nameLabel.setBounds (0, 0, w, 20);
    // One pixel lower and two taller than the name's overlap would leave it:
    // the 11 px text keeps its descenders above the buttons.
    descriptionLabel.setBounds (0, 17, w, 12);

    // Offsets are measured from the right edge. At a width of 188, power sits at x 2 and options
    // at 163; the step of 23 lets neighbouring 24 px buttons share one pixel.
    const std::pair<IconButton*, int> row[] = {
        { &powerButton, 186 }, { &bypassButton, 163 }, { &audioMuteButton, 140 }, { &midiMuteButton, 117 },
        { &isolateButton, 94 }, { &viewButton, 71 },   { &listenButton, 48 },     { &optionsButton, 25 },
    };

    for (const auto& [button, fromRight] : row)
        button->setTopLeftPosition (w - fromRight, 29);

    auto* shown = plugin.get();

    if (shown == nullptr)
        return;

    const auto inputs = shown->getTotalNumInputChannels();
    const auto outputs = shown->getTotalNumOutputChannels();

    if (inputs + outputs == 0)
        return;

    // With a 188 x 100 box the buttons end at 29 + 24 = 53, so the meters start at 54 and are 44
    // high. Half is 90: two wide meters cover x 2 to 92 and 96 to 186. Below four channels a meter
    // is 24 wide, which puts the output meter at 162.
    const auto top = isolateButton.getBottom() + 1;
    const auto half = (w - 8) / 2;
    const auto meterHeight = h - top - 2;
    inputMeter.setBounds (2, top, inputs < 4 ? 24 : half, meterHeight);
    const auto outputWidth = outputs < 4 ? 24 : half;
    outputMeter.setBounds (w - outputWidth - 2, top, outputWidth, meterHeight);
}

void ChainPlugBox::paint (juce::Graphics& g)
{
    auto* shown = plugin.get();

    if (shown == nullptr)
    {
        g.fillAll (boxBackground);
        return;
    }

    // The frame follows the plug-in's own selected flag; the shared selection only triggers the
    // repaint.
    if (shown->isSelected())
    {
        g.fillAll (plugSelectedBackground);
        g.setColour (plugSelectionFrame);
        g.drawRect (getLocalBounds(), 1);
    }
    else
    {
        g.fillAll (boxBackground);
    }

    if (shown->isLayoutRefused() && busWarningIcon != nullptr)
        busWarningIcon->drawWithin (g, juce::Rectangle<float> ((float) getWidth() - 20.0f, 2.0f, 15.0f, 15.0f),
                                    juce::RectanglePlacement::centred, 1.0f);
}
