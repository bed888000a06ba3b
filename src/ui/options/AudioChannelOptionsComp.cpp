/*
 * Puts two channel tables, one for each direction, above rows of buttons and turns a button press
 * into a call on the audio core or on the table it concerns. The page holds no channel state:
 * switching channels on or off goes through a table, which knows its direction and selection,
 * while virtual channels, default labels and setup files go straight to the core. The tables
 * listen to the core themselves, so the page refreshes them by hand just after labels or a setup
 * were loaded. One listener serves the buttons and tells them apart by pointer.
 */
#include "ui/options/AudioChannelOptionsComp.h"
#include "engine/AudioCore.h"
#include "project/ProjectDialogs.h"

namespace
{
const juce::Colour warningColour { 0xffffb9cf };
} // namespace

// The core is required. Both tables register with it while they are built and unregister when they
// are destroyed, and the button handler calls it without a check, so it must not be null and must
// outlive the page.
AudioChannelOptionsComp::AudioChannelOptionsComp (AudioCore* core) : audioCore (core)
{
    setComponentID ("AudioChannelOptionsComp");
    const auto white = juce::Colours::white;

    addButton (btnEnableAllInputs, "btnEnableAllInputs", "Enable All", "Enable all available inputs", { 8, 272, 110, 24 });

    // The second argument is the direction, 0 for inputs and 1 for outputs, and stays fixed for
    // the life of the table.
    inputPatchList = std::make_unique<AudioChannelSelectionList> (audioCore, 0);
    addAndMakeVisible (*inputPatchList);
    inputPatchList->setComponentID ("inputPatchList");
    OutputPatchList = std::make_unique<AudioChannelSelectionList> (audioCore, 1);
    addAndMakeVisible (*OutputPatchList);
    OutputPatchList->setComponentID ("OutputPatchList");

    addLabel (audioInputsLabel, "audioInputsLabel", "Audio Inputs", 15.0f, white, { 4, 45, 150, 24 });
    addLabel (audioOutputsLabel, "audioOutputsLabel", "Audio Outputs", 15.0f, white, { 4, 305, 150, 24 });
    addLabel (warningLabel, "warningLabel",
              "Warning!\nEnabling or disabling inputs/outputs might change/shuffle the current audio routing in the project", 12.0f,
              warningColour, { 4, 6, 588, 42 });
    addButton (RestoreDefaultButton, "RestoreDefaultButton", "Load Default Labels",
               "Loads the user labels previously saved using the Use As Default button", { 142, 594, 120, 24 });
    addButton (SaveDefaultButton, "SaveDefaultButton", "Save Default Labels",
               "Sets the current user labels as the default channel names for new projects", { 8, 594, 130, 24 });
    addLabel (defaultLabel, "defaultLabel", "User Labels:", 15.0f, white, { 0, 570, 150, 24 });
    addButton (btnEnableSelected, "btnEnableSelected", "Enable Selected", "Enable all selected inputs", { 123, 272, 110, 24 });
    addButton (btnDisableSelected, "btnDisableSelected", "Disable Selected", "Disable all selected inputs", { 238, 272, 115, 24 });
    addButton (btnEnableAllOutputs, "btnEnableAllOutputs", "Enable All", "Enable all available outputs", { 7, 529, 110, 24 });
    addButton (btnEnableSelectedOutputs, "btnEnableSelectedOutputs", "Enable Selected", "Enable all selected outputs",
               { 122, 529, 110, 24 });
    addButton (btnDisableSelectedOutputs, "btnDisableSelectedOutputs", "Disable Selected", "Disable all selected outputs",
               { 237, 529, 115, 24 });
    addButton (saveChannelsButton, "saveChannelsButton", "Save setup to file", "Save the audio channel setup to a file",
               { 279, 594, 120, 24 });
    addButton (loadChannelsButton, "loadChannelsButton", "Load setup from file", "Load the channels setup from a file",
               { 403, 594, 120, 24 });
    addLabel (ActiveChannels, "ActiveChannels", "Active Channels:", 15.0f, white, { 275, 570, 150, 24 });
    addButton (btnAddVirtualOut, "btnAddVirtualOut", "Add Virtual",
               "Add virtual output. Virtual outputs can be used if you later plan to connect to an audio device with more I/O",
               { 360, 529, 92, 24 });
    addButton (btnRemoveVirtualOut, "btnRemoveVirtualOut", "Remove Virtual", "Remove last virtual output\n", { 456, 529, 112, 24 });
    addButton (btnAddVirtualInput, "btnAddVirtualInput", "Add Virtual",
               "Add virtual input. Virtual inputs can be used if you later plan to connect to an audio device with more I/O",
               { 360, 272, 92, 24 });
    addButton (btnClearVirtualIn, "btnClearVirtualIn", "Clear Virtual", "Remove all virtual inputs", { 572, 272, 92, 24 });
    addButton (btnRemoveVirtualIn, "btnRemoveVirtualIn", "Remove Virtual", "Remove last virtual input\n", { 456, 272, 112, 24 });
    addButton (btnClearVirtualOut, "btnClearVirtualOut", "Clear Virtual", "Remove all virtual outputs", { 572, 529, 92, 24 });

    // Comes last because it sets off resized(), which reaches into both tables, the warning and
    // several buttons without null checks. The size is just a start: the lowest buttons end at 618
    // (594 + 24), so showing them takes more height than this.
    setSize (600, 400);
}

AudioChannelOptionsComp::~AudioChannelOptionsComp()
{
    // The buttons are direct children, so walking the child list reaches them without naming each
    // one; labels and tables fail the cast and are passed over. The members are destroyed after
    // this body, so the buttons still exist here.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->removeListener (this);
}

// Fills the given slot, which owns the button; the child list merely refers to it. The slot's
// pointer is also what buttonClicked compares with, so a new button needs its own member and its
// own branch there.
juce::TextButton& AudioChannelOptionsComp::addButton (std::unique_ptr<juce::TextButton>& button, const juce::String& id,
                                                      const juce::String& text, const juce::String& tooltip,
                                                      juce::Rectangle<int> bounds)
{
    button = std::make_unique<juce::TextButton> (text);
    addAndMakeVisible (*button);
    button->setComponentID (id);
    // The constructor took the visible text as the name as well. This replaces the name and leaves
    // the text alone.
    button->setName (id);
    button->setTooltip (tooltip);
    button->addListener (this);
    button->setBounds (bounds);
    return *button;
}

juce::Label& AudioChannelOptionsComp::addLabel (std::unique_ptr<juce::Label>& label, const juce::String& id, const juce::String& text,
                                                float fontHeight, juce::Colour colour, juce::Rectangle<int> bounds)
{
    label = std::make_unique<juce::Label> (id, text);
    addAndMakeVisible (*label);
    label->setComponentID (id);
    label->setFont (juce::Font (fontHeight, juce::Font::plain));
    label->setJustificationType (juce::Justification::centredLeft);
    // Neither a single nor a double click opens an editor, so the user cannot change these
    // captions.
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, colour);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    label->setBounds (bounds);
    return *label;
}

void AudioChannelOptionsComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3c3c3c));
}

// The tables and the warning follow the width, while heights and buttons stay fixed. At a width of
// 600 the tables are 580 wide and the warning 588 (0.9792 * 600 = 587.52, rounded), the width it
// was built with.
void AudioChannelOptionsComp::resized()
{
    const auto w = getWidth();
    inputPatchList->setBounds (8, 69, w - 20, 195);
    OutputPatchList->setBounds (8, 329, w - 20, 193);
    warningLabel->setBounds (4, 6, juce::roundToInt (0.9792 * w), 42);
    // These rectangles repeat the ones the constructor passes to addButton, so a button moved in
    // one place has to be moved in the other too. Buttons not listed here, such as the two "Enable
    // All" ones, keep the bounds from the constructor.
    btnEnableSelected->setBounds (123, 272, 110, 24);
    btnDisableSelected->setBounds (238, 272, 115, 24);
    btnEnableSelectedOutputs->setBounds (122, 529, 110, 24);
    btnDisableSelectedOutputs->setBounds (237, 529, 115, 24);
    btnAddVirtualOut->setBounds (360, 529, 92, 24);
    btnRemoveVirtualOut->setBounds (456, 529, 112, 24);
    btnAddVirtualInput->setBounds (360, 272, 92, 24);
    btnClearVirtualIn->setBounds (572, 272, 92, 24);
    btnRemoveVirtualIn->setBounds (456, 272, 112, 24);
    btnClearVirtualOut->setBounds (572, 529, 92, 24);
}

// For changes made in the core that both tables have to show at once, without waiting for a change
// message.
void AudioChannelOptionsComp::updateTables()
{
    for (auto* table : { inputPatchList.get(), OutputPatchList.get() })
    {
        table->updateContent();
        table->repaint();
    }
}

void AudioChannelOptionsComp::buttonClicked (juce::Button* button)
{
    // The "Selected" buttons work on the selection of their own table. With no row selected they
    // hand the core the set of active channels it already has.
    if (button == btnEnableAllInputs.get())
        inputPatchList->enableAll();
    else if (button == btnEnableAllOutputs.get())
        OutputPatchList->enableAll();
    else if (button == btnEnableSelected.get())
        inputPatchList->getChannelModel().setSelectedEnabled (true);
    else if (button == btnEnableSelectedOutputs.get())
        OutputPatchList->getChannelModel().setSelectedEnabled (true);
    else if (button == btnDisableSelected.get())
        inputPatchList->getChannelModel().setSelectedEnabled (false);
    else if (button == btnDisableSelectedOutputs.get())
        OutputPatchList->getChannelModel().setSelectedEnabled (false);
    else if (button == btnAddVirtualInput.get())
        audioCore->addVirtualInput();
    else if (button == btnAddVirtualOut.get())
        audioCore->addVirtualOutput();
    else if (button == btnRemoveVirtualIn.get())
        audioCore->removeVirtualInput();
    else if (button == btnRemoveVirtualOut.get())
        audioCore->removeVirtualOutput();
    else if (button == btnClearVirtualIn.get())
        audioCore->removeAllVirtualInputs();
    else if (button == btnClearVirtualOut.get())
        audioCore->removeAllVirtualOutputs();
    else if (button == SaveDefaultButton.get())
        audioCore->saveDefaultUserLabels();
    else if (button == RestoreDefaultButton.get())
    {
        // The core replaces the labels first; refreshing the tables before that would read the old
        // ones again.
        audioCore->loadDefaultUserLabels();
        updateTables();
    }
    else if (button == saveChannelsButton.get())
    {
        const auto file = ProjectDialogs::chooseFileToSave ("Save Audio Channels Settings",
                                                            juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.xml");

        // An empty File stands for no choice, and then nothing is written.
        if (file != juce::File())
            audioCore->exportChannelSetup (file);
    }
    else if (button == loadChannelsButton.get())
    {
        const auto file = ProjectDialogs::chooseFileToOpen ("Load Audio Channels Settings",
                                                            juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.xml");

        if (file != juce::File())
        {
            // A setup file is not tied to one direction, so both tables are read again after the
            // import. Without a chosen file the core and the tables stay as they are.
            audioCore->importChannelSetup (file);
            updateTables();
        }
    }
}
