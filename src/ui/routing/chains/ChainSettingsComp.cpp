/*
 * Builds the chain settings dialog and carries its input into a settings record. The name, colour
 * and mute option go into the record as soon as their control changes. Bus choices first alter a
 * working layout, which storeLayout then copies into the record, so the two hold the same buses
 * after each choice. The multi-chain selector is read only when the OK message arrives, and for
 * that reason showModal delivers a pending message before its content goes out of scope.
 */
#include "ui/routing/chains/ChainSettingsComp.h"

#include "ui/toolkit/ColourPalettePicker.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/NameDialog.h"

namespace
{
constexpr int dialogWidth = 400;
constexpr int dialogHeight = 430;
// Highest channel count whose layouts the combos offer; a main bus with more channels matches no
// entry.
constexpr int maxLayoutChannels = 35;

void setUpLabel (juce::Component& owner, juce::Label& label, const juce::String& name, const juce::String& text,
                 juce::Font font, juce::Rectangle<int> bounds)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setBounds (bounds);
    owner.addAndMakeVisible (label);
}

// Which sub-menu of the chooser a layout goes to, by its description; null
// for the top level.
juce::PopupMenu* groupFor (const juce::String& text, juce::PopupMenu& surround, juce::PopupMenu& ambisonic,
                           juce::PopupMenu& discrete)
{
    // The first match wins and the case of letters counts, so the order of the tests matters.
    // "LCRS" reaches the surround menu through "RS", while "Stereo" matches nothing and stays at
    // the top level.
    if (text.contains ("Ambisonics"))
        return &ambisonic;

    if (text.contains ("Discrete"))
        return &discrete;

    for (auto* word : { "Surround", "Quad", "Hex", "Octa", "Penta", "RS" })
        if (text.contains (word))
            return &surround;

    return nullptr;
}
} // namespace

ChainSettingsComp::ChainSettingsComp (ChainSettingsValues& record, DataModule* data, bool addMode)
    : values (record), multiChainSelector (data)
{
    const juce::Font bold (15.0f, juce::Font::bold), small (13.0f, juce::Font::plain);
    const auto w = dialogWidth, h = dialogHeight;

    setUpLabel (*this, labelName, "labelName", "Chain Name:", bold, { 0, 3, 150, 20 });
    setUpLabel (*this, labelColor, "labelColor", "Chain Color:", bold, { 205, 3, 150, 20 });
    setUpLabel (*this, labelCfg, "labelCfg", "I/O Configuration:", bold, { 2, 59, 150, 20 });
    setUpLabel (*this, lblMainBus, "lblMainBus", "Main Bus", bold, { 1, 79, 150, 24 });
    setUpLabel (*this, lblInputs, "lblInputs", "Inputs:", small, { 1, 101, 167, 18 });
    setUpLabel (*this, lblOutputs, "lblInputs", "Outputs:", small, { 215, 101, 167, 18 });
    // Wider than its column: at 170 pixels this font cuts the text.
    setUpLabel (*this, lblSideChain, "lblSideChain", "Side-Chain Input Channels:", bold, { 1, 163, 214, 24 });
    setUpLabel (*this, lblAuxOuts, "lblAuxOuts", "Aux Outputs:", bold, { 218, 162, 150, 24 });

    nameEditor.setName ("nameEditor");
    nameEditor.setTooltip ("The name of this chain (e.g. \"Drums\")");
    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setScrollbarsShown (true);
    nameEditor.setCaretVisible (true);
    nameEditor.setPopupMenuEnabled (true);
    // Escape must reach the window, which closes as Cancel.
    nameEditor.setEscapeAndReturnKeysConsumed (false);
    addAndMakeVisible (nameEditor);

    colorArea.setName ("colorArea");
    addAndMakeVisible (colorArea);

    for (auto* combo : { &comboMainInput, &comboMainOutput })
    {
        combo->setEditableText (false);
        combo->setJustificationType (juce::Justification::centredLeft);
        combo->setTextWhenNothingSelected ("Mono");
        combo->addListener (this);
        addAndMakeVisible (combo);
    }

    comboMainInput.setName ("comboMainInput");
    comboMainInput.setTooltip ("Set the input configuration for this chain");
    comboMainOutput.setName ("comboMainOutput");
    comboMainOutput.setTooltip ("Set the number of inputs and outputs for this chain");
    comboMainOutput.setTextWhenNoChoicesAvailable ("(no choices)");

    mainBusLink.setName ("mainBusLink");
    mainBusLink.setButtonText ("Link");
    // Linked at the start, so choosing an input layout also sets the output until the user unlinks
    // them.
    mainBusLink.setToggleState (true, juce::dontSendNotification);
    mainBusLink.addListener (this);
    addAndMakeVisible (mainBusLink);

    // Both sliders carry the same component name.
    for (auto* slider : { &sideChainSlider, &auxSlider })
    {
        slider->setName ("sideChainSilder");
        // Whole steps only. The value 0 means no such bus, and setSideBus then removes it.
        slider->setRange (0.0, 32.0, 1.0);
        slider->addListener (this);
        addAndMakeVisible (slider);
    }

    sideChainSlider.setTooltip ("Number of channels in the side chain bus. 0 = no side chain");
    sideChainSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 20);
    auxSlider.setTooltip ("Number of aux channels");
    auxSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 20);

    preMuteBtn.setName ("preMuteBtn");
    preMuteBtn.setButtonText ("Audio mute affects input");
    preMuteBtn.setTooltip ("When enabled, the mute button affects the input signal. To keep reverb tails.");
    preMuteBtn.addListener (this);
    addAndMakeVisible (preMuteBtn);

    multiChainSelector.setName ("multiChainSelector");
    addAndMakeVisible (multiChainSelector);
    okCancelButtons.setName ("okCancelButtons");
    // Return takes the settings, as in any dialog.
    okCancelButtons.getOkButton().addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    addAndMakeVisible (okCancelButtons);

    // The working layout is filled before the combos, because fillLayoutCombo looks in it for the
    // entry to select.
    layout.inputBuses = values.inputBuses;
    layout.outputBuses = values.outputBuses;
    okCancelButtons.addChangeListener (this);
    multiChainSelector.setVisible (addMode);
    nameEditor.addListener (this);
    // The area's clicks arrive in this component's mouseDown together with its own, which is why
    // that method checks the event's component.
    colorArea.addMouseListener (this, false);
    nameEditor.setText (values.name, false);
    fillLayoutCombo (true);
    fillLayoutCombo (false);
    // The sliders are set silently. A notification would run setSideBus, which replaces bus 1 with
    // a discrete set of the same size, so merely opening the dialog could change a side bus with
    // named speakers.
    sideChainSlider.setValue (values.getNumSideChainChannels(), juce::dontSendNotification);
    auxSlider.setValue (values.getNumAuxChannels(), juce::dontSendNotification);
    preMuteBtn.setToggleState (values.muteAffectsInput, juce::dontSendNotification);

    // A tab shape: the left part starts at y 82 behind the "Main Bus" heading, then the edge
    // curves down to 98 and runs to the right. It encloses the main bus combos, which lie at y 119
    // to 143.
    backgroundPath.startNewSubPath (2.0f, 82.0f);
    backgroundPath.lineTo (131.0f, 82.0f);
    backgroundPath.quadraticTo (135.0f, 95.0f, 151.0f, 98.0f);
    backgroundPath.lineTo (399.0f, 97.0f);
    backgroundPath.lineTo (399.0f, 148.0f);
    backgroundPath.lineTo (2.0f, 148.0f);
    backgroundPath.closeSubPath();

    setSize (w, h);
    fillLayoutCombo (true);
    fillLayoutCombo (false);
}

// The picker belongs to its call-out and can still exist after this component, so it must stop
// reporting here first. If the user has already closed the call-out, the safe pointer is null and
// nothing is left to do.
ChainSettingsComp::~ChainSettingsComp()
{
    colorArea.removeMouseListener (this);

    // The colour call-out outlives nothing it points at.
    if (openPicker != nullptr)
    {
        openPicker->removeChangeListener (this);

        if (auto* box = openPicker->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    }
}

//==============================================================================
void ChainSettingsComp::fillLayoutCombo (bool isInput)
{
    // Rebuilds the whole menu of one combo and selects the entry equal to that side's main bus. It
    // runs again after each choice, so the shown entry comes from the layout and not from the
    // click.
    auto& combo = isInput ? comboMainInput : comboMainOutput;
    const auto& buses = isInput ? layout.inputBuses : layout.outputBuses;
    // A side without buses gives a set with no channels. The loop starts at one channel, so that
    // set matches no entry.
    const auto current = buses.isEmpty() ? juce::AudioChannelSet() : buses.getReference (0);

    combo.clear (juce::dontSendNotification);
    auto& root = *combo.getRootMenu();
    juce::PopupMenu surround, ambisonic, discrete;
    // The actions stay in the menu and run later, when the component may already be gone; a plain
    // this could then dangle.
    juce::Component::SafePointer<ChainSettingsComp> safeThis (this);
    int id = 1, selection = -1;

    // The running id covers every channel count, so a layout has the same id
    // in both combos.
    for (int n = 1; n <= maxLayoutChannels; ++n)
    {
        for (const auto& set : juce::AudioChannelSet::channelSetsWithNumberOfChannels (n))
        {
            juce::PopupMenu::Item item (set.getDescription());
            item.itemID = id;
            // The choice travels through this action, not through the combo's id. Each action
            // holds its own copy of the set, so nothing has to be looked up from the id
            // afterwards.
            item.action = [safeThis, isInput, set]
            {
                if (safeThis == nullptr)
                    return;

                if (isInput)
                    safeThis->chooseMainInputLayout (set);
                else
                    safeThis->chooseMainOutputLayout (set);
            };

            if (auto* group = groupFor (item.text, surround, ambisonic, discrete))
                group->addItem (std::move (item));
            else
                root.addItem (std::move (item));

            // The comparison covers sets in the sub-menus too, so a surround layout is also found
            // as the current one.
            if (set == current)
                selection = id;

            ++id;
        }
    }

    // The sub-menus are attached only after the loop, because addSubMenu takes the menu as it is
    // at that moment. Empty ones are left out.
    if (surround.getNumItems() > 0)
        root.addSubMenu ("Surround", surround);

    if (ambisonic.getNumItems() > 0)
        root.addSubMenu ("Ambisonic", ambisonic);

    if (discrete.getNumItems() > 0)
        root.addSubMenu ("Discreet channels", discrete);

    // Id 0 is the combo's state for nothing selected, so without a match it shows its placeholder
    // text.
    combo.setSelectedId (selection > 0 ? selection : 0, juce::sendNotificationAsync);
}

// Replaces bus 0 only; a side-chain bus behind it keeps its place. For example, stereo plus 2
// discrete channels becomes mono plus 2 discrete channels when mono is chosen.
void ChainSettingsComp::chooseMainInputLayout (juce::AudioChannelSet set)
{
    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.remove (0);

    layout.inputBuses.insert (0, set);
    storeLayout();
    fillLayoutCombo (true);

    // The link works in one direction: an output choice leaves the input as it is.
    if (mainBusLink.getToggleState())
        chooseMainOutputLayout (set);
}

void ChainSettingsComp::chooseMainOutputLayout (juce::AudioChannelSet set)
{
    // Like the input side, a layout without a main output bus gets one: a
    // choice the combo then shows must not be dropped without a word.
    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.remove (0);

    layout.outputBuses.insert (0, set);
    storeLayout();
    fillLayoutCombo (false);
}

// With a main bus in place, a value of 4 turns a lone stereo bus into stereo plus 4 discrete
// channels, a later 6 replaces the 4, and 0 takes the second bus away again.
void ChainSettingsComp::setSideBus (bool isInput, int numChannels)
{
    auto& buses = isInput ? layout.inputBuses : layout.outputBuses;

    // Only bus 1 is ever touched, and it is always discrete.
    if (numChannels <= 0)
    {
        if (buses.size() > 1)
            buses.remove (1);
    }
    else if (buses.size() < 2)
    {
        buses.add (juce::AudioChannelSet::discreteChannels (numChannels));
    }
    else
    {
        buses.set (1, juce::AudioChannelSet::discreteChannels (numChannels));
    }

    storeLayout();
}

// Has to follow each change to the working layout, because the settings leave the dialog through
// the record and not through the layout.
void ChainSettingsComp::storeLayout()
{
    values.inputBuses = layout.inputBuses;
    values.outputBuses = layout.outputBuses;
}

//==============================================================================
void ChainSettingsComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Several broadcasters report here. The picker is recognised by its type and handled first;
    // its colour is stored at once, and the repaint updates the swatch that paint draws from the
    // record.
    if (auto* picker = dynamic_cast<ColourPalettePicker*> (source))
    {
        values.colour = picker->getSelectedColour().getARGB();
        repaint();
        return;
    }

    // OK: the selector's choices join the record; it stays hidden when a
    // chain is edited, and then they are not asked for.
    if (source != &okCancelButtons || ! multiChainSelector.isVisible())
        return;

    values.inputNodeId = multiChainSelector.getFirstInputNode();
    values.firstInputChannel = multiChainSelector.getFirstInputChannel();
    values.outputNodeId = multiChainSelector.getFirstOutputNode();
    values.firstOutputChannel = multiChainSelector.getFirstOutputChannel();
    values.numberOfChains = multiChainSelector.getChainCount();
    values.adcGroup = multiChainSelector.getGroupId();

    // Only switches the automatic mode on. With time alignment off, the delay mode already in the
    // record stays.
    if (multiChainSelector.isTimeAlignOn())
        values.delayMode = ProcessorChain::delayAutomatic;
}

// Runs on each edit, so the record follows the typing without waiting for Return or a loss of
// focus.
void ChainSettingsComp::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor == &nameEditor)
        values.name = nameEditor.getText();
}

void ChainSettingsComp::buttonClicked (juce::Button* button)
{
    // "Link" acts when a layout is chosen.
    if (button == &preMuteBtn)
        values.muteAffectsInput = preMuteBtn.getToggleState();
}

void ChainSettingsComp::sliderValueChanged (juce::Slider* slider)
{
    // The side chain is the second input bus and the aux channels are the second output bus, so
    // the comparison doubles as the isInput argument. The cast loses nothing, because the sliders
    // move in whole steps.
    if (slider == &sideChainSlider || slider == &auxSlider)
        setSideBus (slider == &sideChainSlider, (int) slider->getValue());
}

void ChainSettingsComp::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &colorArea)
        showColourPicker();
}

void ChainSettingsComp::showColourPicker()
{
    auto picker = std::make_unique<ColourPalettePicker> (4, 4);
    picker->setSize (300, 300);
    picker->addChangeListener (this);
    // The pointer has to be kept before the move below empties the unique_ptr. It clears itself
    // when the call-out deletes the picker.
    openPicker = picker.get();

    // The box stays open through several picks, until the user dismisses it.
    juce::CallOutBox::launchAsynchronously (std::move (picker), colorArea.getScreenBounds(), nullptr);
}

//==============================================================================
void ChainSettingsComp::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::dialogBackground);
    g.setColour (juce::Colour (0xff585c68));
    g.fillRect (2, 55, getWidth() - 4, 171);
    g.setColour (juce::Colour (0x29000000));
    g.fillPath (backgroundPath);
    g.setColour (juce::Colour (values.colour));
    // The swatch is painted by this component, not by the colour area. Its left edge, 205 + 5 =
    // 210, equals the area's, so a click on the swatch lands on the area; the two must move
    // together.
    g.fillRect (labelColor.getX() + 5, 24, 100, 24);
}

void ChainSettingsComp::resized()
{
    // The upper controls have fixed places that fit the labels and the painted panel. Only the
    // name's width and the lower two rows follow the size: at 400 x 430 the name is 197 wide, the
    // selector spans y 266 to 394 and the buttons start at 400.
    const auto w = getWidth(), h = getHeight();

    nameEditor.setBounds (3, 24, juce::roundToInt (0.4925 * w), 24);
    colorArea.setBounds (210, 24, 162, 24);
    comboMainInput.setBounds (4, 119, 141, 24);
    mainBusLink.setBounds (158, 121, 52, 24);
    comboMainOutput.setBounds (219, 119, 142, 24);
    sideChainSlider.setBounds (4, 184, 163, 24);
    auxSlider.setBounds (222, 183, 144, 24);
    preMuteBtn.setBounds (4, 229, 193, 24);
    multiChainSelector.setBounds (1, h - 164, w - 2, 128);
    okCancelButtons.setBounds (w - 214, h - 30, 210, 24);
}

//==============================================================================
int ChainSettingsComp::showModal (ChainSettingsValues& record, DataModule* data, bool addMode)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    // The content lives on the stack for the whole modal run and is passed as non-owned, so the
    // window does not delete it.
    ChainSettingsComp content (record, data, addMode);

    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&content);
    options.dialogTitle = "Chain Settings";
    options.dialogBackgroundColour = UiColours::dialogBackground;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.escapeKeyTriggersCloseButton = true;
    const auto result = runWithKeysInField (options, content.nameEditor);

    // OK's message carries the selector's choices; it must not be lost with
    // the window if the loop ended before it was delivered.
    if (result == 1)
        content.okCancelButtons.dispatchPendingMessages();

    return result;
#else
    // Without modal loops no dialog opens: the record stays as it was and the result differs from
    // the 1 that stands for OK.
    juce::ignoreUnused (record, data, addMode);
    return 0;
#endif
}
