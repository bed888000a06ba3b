/*
 * Builds the bar over a plug-in's editor and keeps it in step with two sources: the plug-in,
 * through its listener calls, and the editor window, through its size. The state buttons pass a
 * click on to the plug-in or its data module, and are set from the plug-in's state when it reports
 * a change. Layout changes run through updateLayout, which picks the width, the row count and the
 * height; the resize that follows places the children. The plug-in and the editor window are held
 * without ownership, so both must outlive the header.
 */
#include "ui/plugins/PluginHeaderComponent.h"

#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "processors/snapshots/SnapshotListBase.h"
#include "ui/panels/PluginSnapshotComp.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/chains/StateButtonTooltips.h"
#include "ui/toolkit/looks/UiColours.h"

PluginHeaderComponent::PluginHeaderComponent (juce::Component* editor, PluginContainer& plugin, PluginWindowManager& manager)
    : editorWindow (editor),
      processor (plugin),
      windowManager (manager),
      dataModule (plugin.getDataModule()),
      powerButton ("powerButton", juce::translate (StateButtonTooltips::power)),
      bypassButton ("bypassButton", juce::translate (StateButtonTooltips::bypass)),
      audioMuteButton ("audioMuteButton", juce::translate (StateButtonTooltips::audioMute)),
      midiMuteButton ("midiMuteButton", juce::translate (StateButtonTooltips::midiMute)),
      closeButton ("closeButton", juce::translate ("Close the editor window")),
      optionsButton ("optionsButton", juce::translate (StateButtonTooltips::options)),
      isoButton ("isoButton", juce::translate ("Excludes this plugin from all automation"))
{
    for (auto* meter : { &inputMeter, &outputMeter })
    {
        addAndMakeVisible (*meter);
        meter->setNumSegments (8);
        meter->setSource (&processor);
        meter->updateChannelCount();
    }

    nameLabel.setTooltip ("Double click to change name of plugin");
    nameLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 16.0f, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::topLeft);
    nameLabel.setEditable (false, true, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xc2252525));
    nameLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffd7d7d7));
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    typeLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    typeLabel.setJustificationType (juce::Justification::centredLeft);
    typeLabel.setEditable (false, false, false);
    typeLabel.setColour (juce::Label::textColourId, juce::Colour (0xffdfdfdf));
    typeLabel.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    typeLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    typeLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (typeLabel);

    addButton (powerButton, "power", nullptr, UiColours::toggleOn);
    addButton (bypassButton, "bypass", nullptr, UiColours::attention);
    addButton (audioMuteButton, "speaker", "mute", UiColours::attention);
    addButton (midiMuteButton, "midi", "midi-mute", UiColours::attention);
    addButton (closeButton, "XWhite", nullptr, {});
    addButton (optionsButton, "settings", nullptr, {});
    addButton (isoButton, "isolate", nullptr, UiColours::attention);

    scaleFactor = juce::Desktop::getInstance().getGlobalScaleFactor();

    // Presses on the background fall through to the window, which drags.
    setInterceptsMouseClicks (false, true);

    nameLabel.setText (processor.getDisplayName(), juce::dontSendNotification);
    typeLabel.setText (processor.getDescriptionText(), juce::dontSendNotification);
    processor.addProcessorListener (this);

    // A provisional size whose height matches no layout (16, 33 or 66), so updateLayout really
    // changes the bounds and resized places the children for the final width.
    setSize (600, 400);
    updateLayout();
    showStates();

    if (processor.getUseMinimalView() != compact)
        setCompact (processor.getUseMinimalView());

    if (editorWindow != nullptr)
        editorWindow->addComponentListener (this);
}

PluginHeaderComponent::~PluginHeaderComponent()
{
    // The meters are members and are destroyed after this body, so they drop the plug-in as their
    // source first.
    for (auto* meter : { &inputMeter, &outputMeter })
        meter->setSource (nullptr);

    // Needs the editor window alive, so whoever owns both must destroy the header first.
    if (editorWindow != nullptr)
        editorWindow->removeComponentListener (this);

    processor.removeProcessorListener (this);
}

// A button without an on icon gets a null on image, and a transparent colour, as passed for close
// and options, leaves its on background as it is.
void PluginHeaderComponent::addButton (IconButton& button, const char* normalIcon, const char* onIcon, juce::Colour onColour)
{
    button.setImages (Icons::get (normalIcon), nullptr, onIcon != nullptr ? Icons::get (onIcon) : nullptr);

    if (! onColour.isTransparent())
        button.setColour (IconButton::backgroundOnColourId, onColour);

    button.addListener (this);
    addAndMakeVisible (button);
}

// Compact wins over two rows. With a base height of 33 the results are 16 (integer division), 66
// and 33.
int PluginHeaderComponent::getHeaderHeight() const noexcept
{
    if (compact)
        return baseHeight / 2;

    return twoRows ? 2 * baseHeight : baseHeight;
}

void PluginHeaderComponent::updateLayout()
{
    const auto editorWidth = editorWindow != nullptr ? editorWindow->getWidth() : 0;
    // The extra pixel and the scale come in before rounding: an editor 699 wide at scale 2 gives
    // 350, which still fits one row, and 599 gives 300, which takes two. Without an editor the
    // width falls to the minimum of 30.
    const auto w = juce::jmax (30, juce::roundToInt ((editorWidth + 1) / scaleFactor));

    // getHeaderHeight reads this, so it has to be set before the size is.
    twoRows = w < 350 && ! compact;
    setSize (w, getHeaderHeight());
    repaint();
}

void PluginHeaderComponent::setCompact (bool shouldBeCompact)
{
    compact = shouldBeCompact;

    for (juce::Component* c : { (juce::Component*) &powerButton, (juce::Component*) &bypassButton,
                                (juce::Component*) &audioMuteButton, (juce::Component*) &midiMuteButton,
                                (juce::Component*) &isoButton, (juce::Component*) &inputMeter, (juce::Component*) &outputMeter })
        c->setVisible (! compact);

    updateLayout();
}

void PluginHeaderComponent::resized()
{
    const auto w = getWidth();
    const auto x0 = processor.isInsideChain() ? chainStripWidth : 2;
    const auto topButtonHeight = compact ? 15 : 30;

    closeButton.setBounds (w - 22, 1, 20, topButtonHeight);
    optionsButton.setBounds (w - 43, 1, 20, topButtonHeight);
    isoButton.setBounds (w - 64, 1, 20, 30);

    // About 48% of the width, so 145 at 300. The compact and the two-row bar keep this width,
    // while the one-row bar replaces it below.
    nameLabel.setBounds (x0, 0, juce::roundToInt (w * 0.4821), 18);
    typeLabel.setBounds (x0, baseHeight - 14, w - 137, 12);

    if (twoRows)
    {
        // Right to left with no gaps between the buttons: at a width of 300 they start at 271,
        // 244, 217 and 190, the output meter at 122 and the input meter at 54.
        midiMuteButton.setBounds (w - 29, 32, 27, 27);
        audioMuteButton.setBounds (w - 56, 32, 27, 27);
        bypassButton.setBounds (w - 83, 32, 27, 27);
        powerButton.setBounds (w - 110, 32, 27, 27);
        outputMeter.setBounds (powerButton.getX() - 68, 32, 64, 30);
        inputMeter.setBounds (outputMeter.getX() - 68, 32, 64, 30);
        return;
    }

    powerButton.setBounds (w - 190, 1, 30, 30);
    bypassButton.setBounds (w - 159, 1, 30, 30);
    audioMuteButton.setBounds (w - 128, 1, 30, 30);
    midiMuteButton.setBounds (w - 97, 1, 30, 30);

    // 15 pixels a channel, at least 15 and at most the width divided by 5.5. At a width of 600,
    // two channels get 30 and eight get 109 instead of 120. The output meter is placed first
    // because the input meter goes to its left: with stereo both ways they start at 378 and 346.
    auto meterWidth = [w] (int channels) { return juce::jmin (juce::roundToInt (w / 5.5), juce::jmax (15, channels * 15)); };
    const auto m = meterWidth (processor.getTotalNumOutputChannels());
    outputMeter.setBounds (powerButton.getX() - m - 2, 1, m, 30);
    const auto n = meterWidth (processor.getTotalNumInputChannels());
    inputMeter.setBounds (outputMeter.getX() - n - 2, 1, n, 30);

    // The texts end where the meters begin.
    if (! compact)
        for (auto* label : { (juce::Label*) &nameLabel, &typeLabel })
            label->setSize (inputMeter.getX() - label->getX(), label->getHeight());
}

void PluginHeaderComponent::paint (juce::Graphics& g)
{
    // Outside a chain nothing is painted and the window's own background shows; inside one,
    // resized starts the texts to the right of the strip.
    if (! processor.isInsideChain())
        return;

    if (auto* chain = processor.getOwnerChain())
    {
        g.setColour (juce::Colour (chain->getColour()));
        g.fillRect (0, 0, chainStripWidth, baseHeight);
    }
}

void PluginHeaderComponent::showStates()
{
    // Without notification, because a notified toggle reaches buttonClicked as if it were a click
    // and would flip the plug-in's state again.
    powerButton.setToggleState (processor.isEnabled(), juce::dontSendNotification);
    bypassButton.setToggleState (processor.isBypassed(), juce::dontSendNotification);
    audioMuteButton.setToggleState (processor.isAudioMuted(), juce::dontSendNotification);
    midiMuteButton.setToggleState (processor.isMidiMuted(), juce::dontSendNotification);
    isoButton.setToggleState (processor.isIsolated(), juce::dontSendNotification);
}

void PluginHeaderComponent::buttonClicked (juce::Button* button)
{
    // The plug-in's current state is inverted, not the button's toggle; showStates brings the
    // button in line when the plug-in reports a change.
    if (button == &powerButton)
        processor.setProcessingEnabled (! processor.isEnabled(), true);
    else if (button == &bypassButton)
        processor.setBypassed (! processor.isBypassed(), true);
    else if (button == &audioMuteButton)
        processor.setAudioMute (! processor.isAudioMuted(), true);
    else if (button == &midiMuteButton)
        dataModule.toggleMidiMute (&processor);
    else if (button == &isoButton)
        processor.setIsolated (! processor.isIsolated(), true);
    else if (button == &optionsButton)
        processor.showContextMenu (this);
    else if (button == &closeButton)
    {
        // Closing deletes this header: not from inside its own button's click.
        juce::Component::SafePointer<PluginHeaderComponent> header (this);
        // The safe pointer turns null once the header is gone, so a second click queued before the
        // first is handled finds nothing and does not toggle the window open again.
        juce::MessageManager::callAsync ([header]
        {
            if (header != nullptr)
                header->windowManager.togglePluginWindow (&header->processor);
        });
    }
}

void PluginHeaderComponent::labelTextChanged (juce::Label* label)
{
    if (label == &nameLabel)
        processor.setName (nameLabel.getText(), true);
}

void PluginHeaderComponent::processorChanged (KsProcessorBase*)
{
    typeLabel.setText (processor.getDescriptionText(), juce::dontSendNotification);

    if (processor.getUseMinimalView() != compact)
        setCompact (processor.getUseMinimalView());
}

void PluginHeaderComponent::processorNameChanged (KsProcessorBase*)
{
    nameLabel.setText (processor.getDisplayName(), juce::dontSendNotification);
}

void PluginHeaderComponent::processorStateChanged (KsProcessorBase*)
{
    showStates();
}

void PluginHeaderComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored. The owning window repositions the editor whenever it is moved or resized
    // itself, so reacting to moves would lay the header out again at each step of a drag.
    if (wasResized)
        updateLayout();
}

bool PluginHeaderComponent::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == PluginSnapshotComp::SnapshotListItem::dragDescription;
}

// The drag source is held weakly and may have been deleted during the drag; the cast then gives
// null and nothing is pasted.
void PluginHeaderComponent::itemDropped (const SourceDetails& details)
{
    if (details.description.toString() != PluginSnapshotComp::SnapshotListItem::dragDescription)
        return;

    // The list copies a snapshot of the same kind of plug-in and tells the
    // user about any other; a row whose snapshot has gone gives nothing.
    if (auto* row = dynamic_cast<PluginSnapshotComp::SnapshotListItem*> (details.sourceComponent.get()))
        if (auto* snapshot = row->snapshot.get())
            processor.getSnapshotList().pasteSnapshot (snapshot);
}
