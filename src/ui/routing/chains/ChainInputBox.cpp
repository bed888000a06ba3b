/*
 * Shows the head of one chain, with its name, colour bar, switches, delay readout and level
 * meters, and passes the user's actions on to the chain. The chain holds the state: handlers
 * change it through its setters, and updateState copies it back into the controls without
 * notifications, so that filling them does not count as user input. There may be no chain, so code
 * that reads it checks the pointer first. The meters work on a plain pointer to the chain, set in
 * updateContent and cleared in processorDetached. Selection changes and colour choices both arrive
 * in changeListenerCallback, told apart by their source.
 */
#include "ui/routing/chains/ChainInputBox.h"

#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "ui/routing/chains/DelayCompSelector.h"
#include "ui/toolkit/ColourPalettePicker.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
const juce::Colour headerBackground { 0xff363636 };
const juce::Colour selectedBackground { 0xff565656 };
const juce::Colour selectionFrame { 0xff29aae1 };
const juce::Colour delayShade { 0x2d000000 };
const juce::Colour markText { 0xffb2b2b2 };

// The channel-format mark's square: the header's background a shade darker.
juce::Colour darkenedForMark (juce::Colour background)
{
    // Fractions are cut off: the header's 0x36 (54) becomes 45, or 0x2d, and the selected 0x56
    // (86) becomes 72, or 0x48. Alpha is kept.
    constexpr float factor = 0.8403361f;
    auto scale = [] (juce::uint8 level) { return (juce::uint8) ((float) level * factor); };
    return juce::Colour (scale (background.getRed()), scale (background.getGreen()), scale (background.getBlue()),
                         background.getAlpha());
}

} // namespace

juce::String ChainInputBox::getChannelMark (const ProcessorChain& c)
{
    // Only the first input bus is counted. A chain without input buses is marked "0", one with six
    // channels "6".
    const auto channels = c.getBusCount (true) > 0 ? c.getChannelCountOfBus (true, 0) : 0;

    if (channels == 1)
        return "M";

    if (channels == 2)
        return "St";

    return juce::String (channels);
}

ChainInputBox::ChainInputBox (ChainManager& manager, pluginSelection& processorSelection)
    : chainManager (manager), selection (processorSelection)
{
    nameLabel.setFont (juce::Font (17.0f, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::centredTop);
    // A double click starts editing, a single click does not; losing the focus keeps the typed
    // text.
    nameLabel.setEditable (false, true, false);
    // The 17 px text fills the 17 px strip above the colour bar.
    nameLabel.setBorderSize ({ 0, 2, 0, 2 });
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    nameLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x40b2b2b2));
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    addButton (powerButton, { 1, 29 }, "power", nullptr, UiColours::toggleOn);
    addButton (bypassButton, { 27, 29 }, "bypass", nullptr, UiColours::attention);
    addButton (audioMuteButton, { 53, 29 }, "speaker", "mute", UiColours::attention);
    addButton (midiMuteButton, { 79, 29 }, "midi", "midi-mute", UiColours::attention);
    addButton (isolateButton, { 105, 29 }, "isolate", nullptr, UiColours::attention);
    addButton (listenButton, { 53, 55 }, "listen", nullptr, UiColours::attention);
    // The empty colour is transparent, which tells addButton to set no "on" colour. This button
    // opens a menu and is never toggled.
    addButton (optionsButton, { 79, 55 }, "settings", nullptr, {});
    addButton (delayButton, { 27, 83 }, "time", nullptr, UiColours::toggleOn);

    delayLabel.setTooltip ("This shows the total delay in this chain.");
    delayLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    delayLabel.setJustificationType (juce::Justification::centredLeft);
    delayLabel.setEditable (false, false, false);
    delayLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd5d5d5));
    delayLabel.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    delayLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    delayLabel.setBounds (50, 84, 40, 24);
    addAndMakeVisible (delayLabel);

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    setSize (130, 111);
    // The selection is held by reference and must outlive this box, which signs off in its
    // destructor.
    selection.addChangeListener (this);
}

ChainInputBox::~ChainInputBox()
{
    selection.removeChangeListener (this);

    // The picker belongs to its call-out box, not to this component, so it may still be open now.
    // Left registered, it would report a colour to a destroyed listener.
    if (openPicker != nullptr)
        openPicker->removeChangeListener (this);
}

void ChainInputBox::addButton (IconButton& button, juce::Point<int> position, const char* normalIcon,
                               const char* onIcon, juce::Colour onColour)
{
    button.setImages (Icons::get (normalIcon), nullptr, onIcon != nullptr ? Icons::get (onIcon) : nullptr);

    // A transparent colour leaves the button's own "on" colour in place.
    if (! onColour.isTransparent())
        button.setColour (IconButton::backgroundOnColourId, onColour);

    button.setBounds (position.x, position.y, buttonSize, buttonSize);
    button.addListener (this);
    addAndMakeVisible (button);
}

//==============================================================================
void ChainInputBox::processorDetached (std::shared_ptr<ProcessorChain> oldChain)
{
    // Without an old chain the meters have no source to let go of.
    if (oldChain == nullptr)
        return;

    for (auto* meter : { &inputMeter, &outputMeter })
    {
        // The meters do not share ownership of the chain, so their pointer must be dropped here,
        // before the chain can go away. The channel count is refreshed after the change of source.
        meter->setSource (nullptr);
        meter->updateChannelCount();
    }
}

void ChainInputBox::updateContent()
{
    if (chain != nullptr)
    {
        for (auto* meter : { &inputMeter, &outputMeter })
        {
            meter->setSource (chain.get());
            meter->updateChannelCount();
        }
    }

    // The meters are placed only when there is a chain. A new chain does not change this
    // component's size, so the layout has to be run by hand.
    resized();
}

void ChainInputBox::updateState()
{
    if (chain != nullptr)
    {
        // A notification here would reach labelTextChanged and set the name again; on the switches
        // below it would reach buttonClicked and flip the state just read.
        nameLabel.setText (chain->getName(), juce::dontSendNotification);
        powerButton.setToggleState (chain->isEnabled(), juce::dontSendNotification);
        bypassButton.setToggleState (chain->isBypassed(), juce::dontSendNotification);
        audioMuteButton.setToggleState (chain->isAudioMuted(), juce::dontSendNotification);
        midiMuteButton.setToggleState (chain->isMidiMuted(), juce::dontSendNotification);
        isolateButton.setToggleState (chain->isIsolated(), juce::dontSendNotification);
        delayButton.setToggleState (chain->isDelayActive(), juce::dontSendNotification);
        listenButton.setToggleState (chain->isListening(), juce::dontSendNotification);

        // The chain's own conversion answers 0 without a rate, never "inf".
        delayLabel.setText (juce::String (chain->getLatencyMs(), 1) + "ms", juce::dontSendNotification);
    }

    // The selection frame, colour bar, delay group and channel mark are no controls: paint reads
    // them from the chain, so they change only with a redraw. Without a chain this clears the box
    // to the plain header.
    repaint();
}

void ChainInputBox::processorStateChanged (KsProcessorBase*)
{
    // Only the listen button is brought up to date here; the other controls follow in updateState.
    refreshListenButton();
}

void ChainInputBox::refreshListenButton()
{
    if (chain == nullptr)
        return;

    listenButton.setToggleState (chain->isListening(), juce::dontSendNotification);

    // Once the chain has been soloed in place its button stays green when on.
    if (chain->isSoloed())
        listenButton.setColour (IconButton::backgroundOnColourId, UiColours::toggleOn);

    // A chain silenced by another's solo gets the warning colour as its normal background, apart
    // from the "on" colour above. Removing the override brings back the default, so the mark goes
    // when the solo ends.
    if (chain->isMutedBySolo())
        listenButton.setColour (IconButton::backgroundColourId, UiColours::attention);
    else
        listenButton.removeColour (IconButton::backgroundColourId);

    listenButton.repaint();
}

//==============================================================================
void ChainInputBox::buttonClicked (juce::Button* button)
{
    if (chain == nullptr)
        return;

    auto& c = *chain;

    // Each switch asks for the opposite of the chain's current state, not of the button's own
    // toggle state, which only mirrors the chain. The options and delay buttons open a menu and a
    // call-out instead. The call-out is launched asynchronously, so it is still open after this
    // method has returned, and its selector is given the chain rather than this box.
    if (button == &powerButton)
        c.setProcessingEnabled (! c.isEnabled(), true);
    else if (button == &bypassButton)
        c.setBypassed (! c.isBypassed(), true);
    else if (button == &audioMuteButton)
        c.setAudioMute (! c.isAudioMuted(), true);
    else if (button == &midiMuteButton)
        c.getDataModule().toggleMidiMute (&c);
    else if (button == &isolateButton)
        c.setIsolatedWithPlugins (! c.isIsolated());
    else if (button == &listenButton)
        c.setListening (! c.isListening(), true);
    else if (button == &optionsButton)
        chainManager.showChainMenu (&c, nullptr);
    else if (button == &delayButton)
        juce::CallOutBox::launchAsynchronously (std::make_unique<DelayCompSelector> (chain),
                                                delayButton.getScreenBounds(), nullptr);
}

void ChainInputBox::labelTextChanged (juce::Label* label)
{
    // Reached only by the user's edits, since updateState sets the text silently.
    if (chain != nullptr && label == &nameLabel)
        chain->setName (nameLabel.getText(), true);
}

void ChainInputBox::mouseDown (const juce::MouseEvent& e)
{
    // Only a right click on the colour bar opens the picker. The same rectangle serves for
    // painting and for this test, so the two cannot drift apart.
    if (! e.mods.isRightButtonDown() || ! colourBar.contains (e.position))
        return;

    auto picker = std::make_unique<ColourPalettePicker> (4, 4);
    picker->setSize (300, 300);
    picker->addChangeListener (this);
    // Taken before the move below, which leaves the local pointer empty; the destructor needs it
    // to sign off.
    openPicker = picker.get();

    // With no parent component given, the call-out box expects its target area in screen
    // coordinates, hence the conversion.
    juce::CallOutBox::launchAsynchronously (std::move (picker),
                                            localAreaToGlobal (colourBar.toNearestInt()), nullptr);
}

void ChainInputBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &selection)
    {
        // Nothing is stored: paint asks the chain itself whether it is selected.
        repaint();
        return;
    }

    auto* picker = dynamic_cast<ColourPalettePicker*> (source);

    // The picker can stay open while the chain is taken away; a colour chosen then is ignored.
    if (picker == nullptr || chain == nullptr)
        return;

    // Every view of the chain shows its colour.
    chain->setColour (picker->getSelectedColour().getARGB());
    chain->sendProcessorChanged();
    repaint();

    // One choice is enough, so the call-out closes itself. It is found through the picker's
    // parents, because no pointer to it is kept.
    if (auto* box = picker->findParentComponentOfClass<juce::CallOutBox>())
        box->exitModalState (1);
}

//==============================================================================
void ChainInputBox::resized()
{
    // Set with or without a chain, unlike the meters. The bar covers y 18 to 26, just below the 17
    // px name strip.
    colourBar = { 1.0f, 18.0f, (float) getWidth() - 1.0f, 8.0f };
    nameLabel.setBounds (0, 0, getWidth(), 17);

    if (chain != nullptr)
    {
        // The meters take the space from 1 px below the power button to 2 px above the bottom
        // edge. At a width of 130 they span x 1 to 25 and x 103 to 127, leaving the middle to the
        // buttons.
        const auto top = powerButton.getBottom() + 1;
        const auto height = getHeight() - top - 2;
        inputMeter.setBounds (1, top, 24, height);
        outputMeter.setBounds (getWidth() - 27, top, 24, height);
    }
}

void ChainInputBox::paint (juce::Graphics& g)
{
    if (chain == nullptr)
    {
        g.fillAll (headerBackground);
        return;
    }

    const auto background = chain->isSelected() ? selectedBackground : headerBackground;
    g.fillAll (background);

    if (chain->isSelected())
    {
        g.setColour (selectionFrame);
        g.drawRect (getLocalBounds(), 1);
    }

    g.setColour (juce::Colour (chain->getColour()));
    g.fillRect (colourBar);

    // Automatic mode splits the delay strip: shade from x 26 to 88, then the 15 px group box up to
    // 103. The other modes shade the same 77 px in one piece, so a change to either branch needs
    // its match in the other.
    if (chain->getDelayMode() == ProcessorChain::delayAutomatic)
    {
        const juce::Rectangle<float> groupBox (88.0f, 83.0f, 15.0f, 26.0f);

        // Under another look and feel the group has no tint, but its number is still drawn.
        if (auto* look = dynamic_cast<HalvornLookAndFeel*> (&getLookAndFeel()))
        {
            g.setColour (look->getTintColour (chain->getAdcGroup()));
            g.fillRect (groupBox);
        }

        g.setColour (juce::Colours::black);
        g.setFont (12.0f);
        g.drawText (juce::String (chain->getAdcGroup()), groupBox, juce::Justification::centred, true);
        g.setColour (delayShade);
        g.fillRect (26, 83, 62, 26);
    }
    else
    {
        g.setColour (delayShade);
        g.fillRect (26, 83, 77, 26);
    }

    const juce::Rectangle<float> mark (29.0f, 58.0f, 19.0f, 19.0f);
    // Derived from the background chosen above, so the mark stays darker than the header whether
    // or not the chain is selected.
    g.setColour (darkenedForMark (background));
    g.fillRect (mark);
    g.setColour (juce::Colours::black);
    g.drawRect (mark, 1.0f);
    g.setColour (markText);
    g.setFont (12.0f);
    g.drawText (getChannelMark (*chain), mark, juce::Justification::centred, false);
}
