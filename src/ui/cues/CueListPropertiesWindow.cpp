/*
 * Lets the user edit one cue list, writing each change straight into the list or, for the two Midi
 * Show Control settings, into the data module's CueListManager. The constructor loads the controls
 * from the model and registers its listeners afterwards, so loading does not count as an edit.
 * Edits then arrive through the listener callbacks, which reach the list through a weak reference
 * and leave it alone once it is gone. The device row has its own path: a press on its label opens
 * a menu, and the choice goes through applyDeviceChoice and back to the label by
 * updateDeviceLabel.
 */
#include "ui/cues/CueListPropertiesWindow.h"

#include "app/main/AppServices.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/midi/MidiHandler.h"
#include "project/DataModule.h"
#include "ui/cues/pages/CuePageWidgets.h"

namespace
{
// The alpha 0xc1 is 193 of 255, about three quarters opaque, so the call-out's own background
// shows through the bands.
const juce::Colour bandColour (0xc151565b);

// The style is a typeface style name, here "Regular" or "Bold"; the weight comes from that name
// and not from the font's plain flag. The caller owns the label and still has to add it to a
// parent.
std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text, float height, const char* style)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (juce::Font (height, juce::Font::plain).withTypefaceStyle (style));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    return label;
}

} // namespace

CueListPropertiesWindow::CueListPropertiesWindow (CueList* list, DataModule* data)
    : cueList (list), dataModule (data)
{
    nameEditor = cuepages::makeLineEditor ("nameEditor");
    nameLabel = makeLabel ("new label", TRANS ("List Name:"), 18.0f, "Regular");
    midiDeviceLabel = makeLabel ("midiDeviceLabel", TRANS ("Midi Input Device:"), 18.0f, "Bold");
    midiDeviceLabel->setTooltip (TRANS ("The Midi Device used to midiTrigger cues in this cue list. The same device is used for Midi Show Control"));
    lblDeviceName = makeLabel ("lblDeviceName", TRANS ("No Device Selected"), 15.0f, "Regular");
    lblDeviceName->setTooltip (TRANS ("The Midi Device used to midiTrigger cues in this cue list"));
    // Reads as a field that can be clicked.
    lblDeviceName->setColour (juce::Label::backgroundColourId, juce::Colour (0x0dffffff));
    labelDeviceDescription = makeLabel ("labelDeviceDescription", TRANS ("Device used by Cue triggers and MIDI Show Control"), 12.0f,
                                        "Regular");

    sliderMSCid = std::make_unique<juce::Slider> ("sliderMSCid");
    // Whole steps from 0 to 127, the range of one MIDI data byte. The step of 1 means the cast to
    // int in sliderValueChanged drops no fraction.
    sliderMSCid->setRange (0.0, 127.0, 1.0);
    sliderMSCid->setSliderStyle (juce::Slider::IncDecButtons);
    sliderMSCid->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 35, 25);

    MSCidLabel = makeLabel ("MSCidLabel", TRANS ("Midi Show Control ID:"), 15.0f, "Regular");
    mscEnableButton = std::make_unique<juce::ToggleButton> (TRANS ("Enable Midi Show Control"));
    mscEnableButton->setName ("mscEnableButton");
    mscSettingsLabel = makeLabel ("mscSettingsLabel", TRANS ("Midi Show Control: (Global)"), 18.0f, "Bold");
    lblListNumber = makeLabel ("lblListNumber", TRANS ("List Number:"), 18.0f, "Regular");
    toggleMidiArm = std::make_unique<juce::ToggleButton> (TRANS ("Only Use Midi Triggers When Armed"));
    toggleMidiArm->setName ("toggleMidiArm");
    numberEditor = cuepages::makeLineEditor ("numberEditor");
    numberEditor->setTooltip (TRANS ("Cue list number is used by Midi Show Control"));

    // The casts give the braced list a single element type, without which the loop would not
    // compile. Adding a child does not pass ownership: the unique_ptr members keep it.
    for (juce::Component* child : { (juce::Component*) nameEditor.get(), (juce::Component*) nameLabel.get(),
                                    (juce::Component*) midiDeviceLabel.get(), (juce::Component*) lblDeviceName.get(),
                                    (juce::Component*) labelDeviceDescription.get(), (juce::Component*) sliderMSCid.get(),
                                    (juce::Component*) MSCidLabel.get(), (juce::Component*) mscEnableButton.get(),
                                    (juce::Component*) mscSettingsLabel.get(), (juce::Component*) lblListNumber.get(),
                                    (juce::Component*) toggleMidiArm.get(), (juce::Component*) numberEditor.get() })
        addAndMakeVisible (child);

    if (auto* shown = cueList.get())
    {
        nameEditor->setText (shown->getDisplayName(), false);
        numberEditor->setText (shown->getListNumber(), false);
        toggleMidiArm->setToggleState (shown->getArmedMidi(), juce::dontSendNotification);
    }

    updateDeviceLabel();

    // A missing data module and a missing manager both end up as null here; the two shared
    // controls then keep their defaults, and their callbacks write nothing.
    if (auto* lists = dataModule != nullptr ? dataModule->getCueListManager() : nullptr)
    {
        sliderMSCid->setValue (lists->getShowControlId(), juce::dontSendNotification);
        mscEnableButton->setToggleState (lists->isShowControlEnabled(), juce::dontSendNotification);
    }

    nameEditor->addListener (this);
    numberEditor->addListener (this);
    sliderMSCid->addListener (this);
    mscEnableButton->addListener (this);
    toggleMidiArm->addListener (this);
    // A juce::Label reports no plain click to its listeners, so the panel listens to its mouse
    // events instead. The true also delivers events from children of the label, which mouseDown
    // accepts through its isParentOf test.
    lblDeviceName->addMouseListener (this, true);

    // Keys typed outside the fields reach this component: Escape closes the
    // call-out, the others reach the commands (the fields follow the
    // program's own rule for text fields).
    setWantsKeyboardFocus (true);

    // Comes after the controls are made, because setSize calls resized at once and that
    // dereferences each of them.
    setSize (350, 350);
}

CueListPropertiesWindow::~CueListPropertiesWindow()
{
    // The members still exist while this body runs, so the label can drop its pointer to the panel
    // before it is destroyed itself.
    lblDeviceName->removeMouseListener (this);
}

juce::CallOutBox& CueListPropertiesWindow::launch (CueList& list, DataModule* data, juce::Rectangle<int> screenArea)
{
    // The raw pointer is taken before the move, which leaves settings empty. With a null parent
    // the box sits on the desktop, so screenArea is in screen coordinates. Focus is requested only
    // after the launch, since a component has to be showing to receive it. The returned reference
    // is good only for as long as the call-out stays open.
    auto settings = std::make_unique<CueListPropertiesWindow> (&list, data);
    auto* content = settings.get();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (settings), screenArea, nullptr);
    content->grabKeyboardFocus();
    return box;
}

bool CueListPropertiesWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress (juce::KeyPress::escapeKey))
    {
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();

        return true;
    }

    // Returning false, also when there is no command manager, lets the key travel on to the parent
    // components.
    return commandManager != nullptr && commandManager->getKeyMappings()->keyPressed (key, this);
}

// With a handler the text is whatever the handler gives for the id, 0 included. Without one the id
// decides: 0 gives "No Device Selected", while 3, say, gives "Device Not Found". A list that is
// gone counts as id 0.
void CueListPropertiesWindow::updateDeviceLabel()
{
    auto* list = cueList.get();
    auto* handler = dataModule != nullptr ? dataModule->getMidiHandler() : nullptr;
    const auto id = list != nullptr ? list->getMidiTriggerDeviceId() : 0;
    const auto text = handler != nullptr ? handler->getInputDeviceName (id)
                                         : (id == 0 ? juce::String ("No Device Selected") : juce::String ("Device Not Found"));
    lblDeviceName->setText (text, juce::dontSendNotification);
}

juce::PopupMenu CueListPropertiesWindow::createDeviceMenu() const
{
    juce::PopupMenu menu;
    // A popup menu returns 0 when it is dismissed, so disconnecting needs an id of its own;
    // applyDeviceChoice turns -1 back into device id 0.
    menu.addItem (-1, TRANS ("Not Connected"));

    auto* handler = dataModule != nullptr ? dataModule->getMidiHandler() : nullptr;
    auto* inputs = handler != nullptr ? handler->getInputDeviceList() : nullptr;

    // A null list ends the loop before its first pass, leaving only "Not Connected". The device id
    // serves as the item id, so the menu's result can be stored without a lookup. A disabled
    // device is left out even if the list is set to it.
    for (int i = 0; inputs != nullptr && i < inputs->getNumDevices(); ++i)
        if (auto device = inputs->getDevice (i); device != nullptr && device->isEnabled())
            menu.addItem (device->getDeviceId(), device->getUserLabel());

    return menu;
}

void CueListPropertiesWindow::applyDeviceChoice (int result)
{
    auto* list = cueList.get();

    if (result == 0 || list == nullptr)
        return;

    // The list follows one device id at a time: choosing its own device again
    // leaves a single registration.
    list->setMidiTriggerDevice (result == -1 ? 0 : result);
    updateDeviceLabel();
}

// Presses on the panel's own surface arrive here as well as those on the label, so the source is
// checked before the menu opens.
void CueListPropertiesWindow::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != lblDeviceName.get() && ! lblDeviceName->isParentOf (e.eventComponent))
        return;

    // showMenu runs its own message loop until the menu closes, and the panel can be deleted
    // during that time. Members must not be touched after it returns until self has been tested.
    const juce::Component::SafePointer<CueListPropertiesWindow> self (this);
    const auto result = createDeviceMenu().showMenu (juce::PopupMenu::Options().withTargetComponent (lblDeviceName.get()));

    // The call-out may have closed while the menu was up.
    if (self != nullptr)
        applyDeviceChoice (result);
}

// Runs for each change of the text, not on Return or loss of focus, so the list also receives the
// half-typed stages. The number is handed over as text, without any parsing here.
void CueListPropertiesWindow::textEditorTextChanged (juce::TextEditor& editor)
{
    auto* list = cueList.get();

    if (list == nullptr)
        return;

    if (&editor == nameEditor.get())
        list->setName (editor.getText());
    else if (&editor == numberEditor.get())
        list->setListNumber (editor.getText());
}

void CueListPropertiesWindow::buttonClicked (juce::Button* button)
{
    auto* lists = dataModule != nullptr ? dataModule->getCueListManager() : nullptr;

    if (button == toggleMidiArm.get())
    {
        // Inverted from the list, whatever the button shows.
        if (auto* list = cueList.get())
            list->setArmedMidi (! list->getArmedMidi());
    }
    else if (button == mscEnableButton.get() && lists != nullptr)
    {
        // A toggle button flips before it reports the click, so its state is already the one the
        // user asked for.
        lists->setShowControlEnabled (mscEnableButton->getToggleState());
    }
}

void CueListPropertiesWindow::sliderValueChanged (juce::Slider* slider)
{
    if (auto* lists = dataModule != nullptr ? dataModule->getCueListManager() : nullptr; slider == sliderMSCid.get() && lists != nullptr)
        lists->setShowControlId ((int) slider->getValue());
}

// The bands lie behind rows that resized places with its own fixed offsets: 0 to 104 behind name
// and number, 115 to 143 behind the device heading (118 to 142), 232 to 260 behind the show
// control heading (234 to 258). Move a row and its band together.
void CueListPropertiesWindow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.setColour (bandColour);
    g.fillRect (0, 0, w, 104);
    g.fillRect (0, 115, w, 28);
    g.fillRect (0, 232, w, 28);
}

// Vertical positions are fixed and the lowest row ends at 324 of the 350 set in the constructor.
// Only the widths follow the panel: at 350 the name field is 340 wide, the number field 175, and
// the slider runs from 209 to 306.
void CueListPropertiesWindow::resized()
{
    const int w = getWidth();
    nameEditor->setBounds (5, 26, w - 10, 24);
    nameLabel->setBounds (0, 2, w, 24);
    midiDeviceLabel->setBounds (0, 118, w, 24);
    lblDeviceName->setBounds (6, 165, w - 12, 25);
    labelDeviceDescription->setBounds (0, 144, w, 15);
    sliderMSCid->setBounds (w - 141, 299, 97, 24);
    MSCidLabel->setBounds (2, 299, 158, 25);
    mscEnableButton->setBounds (0, 268, w - 2, 24);
    mscSettingsLabel->setBounds (0, 234, w, 24);
    lblListNumber->setBounds (0, 50, w, 24);
    toggleMidiArm->setBounds (0, 194, w, 24);
    numberEditor->setBounds (5, 73, juce::roundToInt (w * 0.5), 24);
}
