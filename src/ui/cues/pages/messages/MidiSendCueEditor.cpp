/*
 * Edits a MIDI send cue's message in one of three formats, chooses its output and can learn the
 * message from incoming MIDI. refresh() is the path from cue to controls: it picks the visible
 * editor by the cue's format and fills it. The handlers go the other way, writing to the cue and
 * then reporting the change. Two pieces of state tie this together: rawTextShown tells typed hex
 * text from displayed text, and the message editor's visibility decides whether its late
 * notifications count. Outside objects hold callbacks and listeners into the page, so the
 * destructor detaches them first.
 */
#include "ui/cues/pages/messages/MidiSendCueEditor.h"

#include "cues/midi/MidiSendCue.h"
#include "engine/AudioCore.h"
#include "engine/graph/PatchContainer.h"
#include "engine/graph/Router.h"
#include "engine/midi/MidiHandler.h"
#include "engine/midi/MidiMessageAssign.h"
#include "project/DataModule.h"

namespace
{
void setUpSendLabel (juce::Label& label, float fontHeight, juce::Rectangle<int> bounds)
{
    label.setFont (juce::Font (fontHeight, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setBounds (bounds);
}

// Takes a copy, so that a message's bytes can be compared before and after an edit made in place.
// Null gives an empty block.
juce::MemoryBlock bytesOf (const juce::MidiMessage* message)
{
    if (message == nullptr)
        return {};

    return { message->getRawData(), (size_t) message->getRawDataSize() };
}

// Note on, note off, controller and program change are what the standard
// editor shows; everything else is edited as raw bytes.
bool isStandardMessage (const juce::MidiMessage& message)
{
    // An empty message has no status byte to read below.
    if (message.getRawDataSize() <= 0)
        return false;

    // The low four bits of a channel message's status byte are the channel, so masking them leaves
    // the kind: 0x93 becomes 0x90, a note on. Pitch bend (0xe0) and sysex (0xf0) match none of the
    // four and count as raw.
    const auto kind = message.getRawData()[0] & 0xf0;
    return kind == 0x90 || kind == 0x80 || kind == 0xb0 || kind == 0xc0;
}

// Amber ink for the raw entry's complaint: more than 7:1 on the panels' grey.
const juce::Colour problemInk { 0xffffcc66 };
} // namespace

//==============================================================================
template<typename Edit>
void MidiSendCueEditor::CueMessageEditor::editChecked (Edit&& edit)
{
    // Hidden, the editor still hears its channel combo's late notifications:
    // it must not write into a cue that shows another format meanwhile.
    if (! isVisible())
        return;

    // The message is looked up anew because the pointer the editor holds may belong to a cue that
    // is gone. If the two differ, the editor is moved to the live message, or to null, before the
    // base class handler runs.
    auto* live = findMessage != nullptr ? findMessage() : nullptr;

    if (live != getMessage())
        setMessage (live);

    const auto before = bytesOf (live);
    edit();

    // Comparing bytes keeps a notification that changed nothing from being reported as an edit.
    if (live != nullptr && bytesOf (live) != before && onEdited != nullptr)
        onEdited();
}

// This and the two handlers below hand the base class's own handler to editChecked(), so its
// checks surround the actual edit.
void MidiSendCueEditor::CueMessageEditor::buttonClicked (juce::Button* b)
{
    editChecked ([&] { MidiMessageEditor::buttonClicked (b); });
}

void MidiSendCueEditor::CueMessageEditor::sliderValueChanged (juce::Slider* s)
{
    editChecked ([&] { MidiMessageEditor::sliderValueChanged (s); });
}

void MidiSendCueEditor::CueMessageEditor::comboBoxChanged (juce::ComboBox* c)
{
    editChecked ([&] { MidiMessageEditor::comboBoxChanged (c); });
}

//==============================================================================
MidiSendCueEditor::MidiSendCueEditor (Cue* editedCue, DataModule* data)
    : CueEditorContentBase (editedCue, data)
{
    setUpSendLabel (formatLabel, 16.0f, { 0, 0, 160, 24 });
    setUpSendLabel (outputLabel, 16.0f, { 0, 57, 176, 24 });
    setUpSendLabel (labelMidiOutput, 15.0f, { 0, 78, 152, 24 });
    setUpSendLabel (rawLabel, 15.0f, { 208, 0, 272, 24 });
    setUpSendLabel (rawProblemLabel, 15.0f, { 215, 116, 360, 24 });
    rawProblemLabel.setColour (juce::Label::textColourId, problemInk);
    labelMidiOutput.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    labelMidiOutput.setTooltip ("Click to choose where the cue sends its message");

    // The order of these items carries meaning: the selected index, 0 to 2, is passed to the cue
    // as its message format, and refresh() selects by the same number.
    comboCommandType.addItem ("Standard Midi Message", 1);
    comboCommandType.addItem ("Raw Midi Data (Sysex)", 2);
    comboCommandType.addItem ("Instrument Patch/Bank Change", 3);
    comboCommandType.setEditableText (false);
    comboCommandType.setJustificationType (juce::Justification::centredLeft);
    comboCommandType.setTextWhenNothingSelected ("Standard Midi Message");
    comboCommandType.setTextWhenNoChoicesAvailable ("(no choices)");
    comboCommandType.setBounds (5, 24, 171, 24);

    learnButton.setBounds (4, 112, 77, 24);
    messageEditor.setBounds (208, 0, 274, 144);
    patchBankEditor.setBounds (208, 5, 300, 150);

    midiDataEditor.setMultiLine (true);
    // Return submits the text instead of breaking the line, and so leads to
    // textEditorReturnKeyPressed().
    midiDataEditor.setReturnKeyStartsNewLine (false);
    midiDataEditor.setReadOnly (false);
    midiDataEditor.setScrollbarsShown (true);
    midiDataEditor.setCaretVisible (true);
    midiDataEditor.setPopupMenuEnabled (true);
    midiDataEditor.setTooltip ("Enter raw midi data in hexadecimals (ex. F7 02 08 7F) This way you can send any type of "
                               "data you want");

    for (auto* child : std::initializer_list<juce::Component*> { &formatLabel, &comboCommandType, &outputLabel,
                                                                 &labelMidiOutput, &learnButton, &messageEditor, &rawLabel,
                                                                 &midiDataEditor, &rawProblemLabel, &patchBankEditor })
        addAndMakeVisible (child);

    learnButton.addListener (this);
    comboCommandType.addListener (this);
    midiDataEditor.addListener (this);
    // The label's mouse events now reach the page's own mouseDown(), next to clicks on the page
    // itself, which is why that method checks the event's component.
    labelMidiOutput.addMouseListener (this, false);

    // The safe pointer turns null when the page is deleted, so the lookup then yields no message.
    // The two callbacks after it capture a plain this and depend on the destructor clearing them.
    juce::Component::SafePointer<MidiSendCueEditor> self (this);
    messageEditor.findMessage = [self]() -> juce::MidiMessage* {
        auto* sendCue = self != nullptr ? self->getSendCue() : nullptr;
        return sendCue != nullptr ? sendCue->getMidiMessage() : nullptr;
    };
    messageEditor.onEdited = [this] { cueEdited(); };
    patchBankEditor.onCueChanged = [this] { markProjectChanged(); };

    setSize (600, 400);
    refresh();
}

MidiSendCueEditor::~MidiSendCueEditor()
{
    // Learning ends while the page is still whole. The callbacks are then cleared before the
    // editors let go of their message and cue, so that letting go cannot call back into the page.
    endLearning();
    messageEditor.onEdited = nullptr;
    messageEditor.findMessage = nullptr;
    messageEditor.setMessage (nullptr);
    patchBankEditor.onCueChanged = nullptr;
    patchBankEditor.setCue (nullptr);
    labelMidiOutput.removeMouseListener (this);
}

MidiSendCue* MidiSendCueEditor::getSendCue() const
{
    return getCueAs<MidiSendCue>();
}

MidiHandler* MidiSendCueEditor::getMidiHandler() const
{
    return dataModule != nullptr ? dataModule->getMidiHandler() : nullptr;
}

//==============================================================================
void MidiSendCueEditor::refresh()
{
    auto* sendCue = getSendCue();

    if (sendCue == nullptr)
    {
        messageEditor.setMessage (nullptr);
        patchBankEditor.setCue (nullptr);
        return;
    }

    // A stored format outside 0 to 2 is shown as the nearest valid one, for example 7 as 2; the
    // cue's own value is not changed here.
    const auto format = juce::jlimit (0, 2, sendCue->getMessageFormat());
    comboCommandType.setSelectedItemIndex (format, juce::dontSendNotification);
    messageEditor.setMessage (sendCue->getMidiMessage());
    showFormat (format);

    // Text typed and not taken stays until it is taken, so that a refresh
    // for another reason does not wipe what the user is typing.
    if (format != MidiSendCue::rawData)
    {
        // In another format, leftover text is given up, so coming back to raw data shows the cue's
        // bytes.
        dropTypedRawText();
    }
    else if (midiDataEditor.getText() == rawTextShown)
    {
        // The field still holds what the page put there or took, so it may be overwritten. Had the
        // user changed "90 3C 7F" to "90 3C 40" without pressing return, the texts would differ
        // and this branch would be skipped.
        rawTextShown = sendCue->getMessageAsHex();
        midiDataEditor.setText (rawTextShown, false);
        rawProblemLabel.setText ({}, juce::dontSendNotification);
    }

    if (format == MidiSendCue::patchChange)
        patchBankEditor.setCue (sendCue);

    labelMidiOutput.setText (getOutputName (*sendCue), juce::dontSendNotification);
}

void MidiSendCueEditor::dropTypedRawText()
{
    // Declaring the field's present text as shown makes the equality test in refresh() succeed,
    // which lets it replace that text.
    rawTextShown = midiDataEditor.getText();
}

void MidiSendCueEditor::showFormat (int format)
{
    // At most one editor is visible at a time. For the message editor this is more than looks,
    // since editChecked() ignores edits while it is hidden.
    messageEditor.setVisible (format == MidiSendCue::standardMessage);
    rawLabel.setVisible (format == MidiSendCue::rawData);
    midiDataEditor.setVisible (format == MidiSendCue::rawData);
    rawProblemLabel.setVisible (format == MidiSendCue::rawData);
    patchBankEditor.setVisible (format == MidiSendCue::patchChange);
}

juce::String MidiSendCueEditor::getOutputName (MidiSendCue& sendCue) const
{
    const auto id = sendCue.getOutputId();

    // Id 0 stands for no output. Any other id is looked up among the router's nodes, and a gap
    // anywhere on the way, from the data module to the node's processor, ends in "Device Not
    // Found".
    if (id == 0)
        return "No Device Selected";

    auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;
    auto* router = core != nullptr ? core->getRouter() : nullptr;

    if (router != nullptr)
        if (auto* node = router->getNodeForId ((std::uint32_t) id); node != nullptr && node->processor != nullptr)
            return node->processor->getName();

    return "Device Not Found";
}

//==============================================================================
void MidiSendCueEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Both base classes have a callback of this name, so the sender's type decides which one gets
    // the message.
    if (source != nullptr && dynamic_cast<MidiLearnerSender*> (source) != nullptr)
        MidiLearnerObject::changeListenerCallback (source);
    else
        CueEditorContentBase::changeListenerCallback (source);
}

void MidiSendCueEditor::comboBoxChanged (juce::ComboBox* combo)
{
    auto* sendCue = getSendCue();
    const auto format = comboCommandType.getSelectedItemIndex();

    // The index is -1 when nothing is selected, which must not reach the cue as a format.
    if (combo != &comboCommandType || sendCue == nullptr || format < 0)
        return;

    // Done before the format changes, so that a refresh set off by the change does not keep
    // abandoned text.
    dropTypedRawText();
    sendCue->setMessageFormat (format);

    // The cue holds at once the patch change the editor shows, whatever its
    // message was in the other formats.
    if (format == MidiSendCue::patchChange)
    {
        // The patch editor needs the cue before it can build messages for it.
        patchBankEditor.setCue (sendCue);
        patchBankEditor.buildMessages();
    }

    markProjectChanged();
}

void MidiSendCueEditor::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    auto* sendCue = getSendCue();

    if (&editor != &midiDataEditor || sendCue == nullptr || sendCue->getMessageFormat() != MidiSendCue::rawData)
        return;

    const auto text = midiDataEditor.getText();
    const auto before = sendCue->getMessageAsHex();

    if (! sendCue->setMessageFromHex (text))
    {
        // Picks the complaint: a refused "90 3C" has nothing but permitted characters, so it must
        // be too short, while "90 3G 7F" contains a wrong one. The text stays in the field for
        // correcting, as rawTextShown is left alone.
        const auto onlyHex = text.containsOnly ("0123456789abcdefABCDEF \t\r\n,:-");
        rawProblemLabel.setText (onlyHex ? "Not taken: at least three bytes are needed"
                                         : "Not taken: only hexadecimal digits, spaces and commas",
                                 juce::dontSendNotification);
        return;
    }

    // Taken: the next refresh shows the cue's bytes in place of the text.
    rawTextShown = text;

    // The same bytes typed with other spacing or letter case are no edit, so the project is not
    // marked; the direct refresh still replaces the text with the cue's own spelling.
    if (sendCue->getMessageAsHex() != before)
        cueEdited();
    else
        refresh();
}

//==============================================================================
void MidiSendCueEditor::buttonClicked (juce::Button* button)
{
    if (button != &learnButton)
        return;

    // The toggle state tells whether a learn is running, so a second press cancels it.
    if (learnButton.getToggleState())
    {
        endLearning();
        return;
    }

    auto* midi = getMidiHandler();

    if (getSendCue() == nullptr || midi == nullptr)
        return;

    // The page is registered as learner before listening starts, so that the first message finds
    // it.
    startLearning (midi->getLearnerSender(), learnTag, &learnButton);
    midi->startMidiLearn();
}

// The learn sender stops hearing the inputs unless another learner has armed
// it meanwhile.
void MidiSendCueEditor::endLearning()
{
    // Has to come before the check below: with this page no longer registered, a learner still
    // found there is another one, and the inputs stay on for it.
    stopLearning();

    if (auto* midi = getMidiHandler())
        if (auto* sender = midi->getLearnerSender(); sender != nullptr && sender->getLearner() == nullptr)
            midi->stopMidiLearn();
}

void MidiSendCueEditor::midiLearned (const juce::MidiMessage& message, int tag)
{
    auto* sendCue = getSendCue();

    if (tag != learnTag || sendCue == nullptr)
        return;

    dropTypedRawText();
    // A learned note on opens the standard editor and a learned sysex the raw one. The typed text
    // was dropped above so that the raw field can show the new bytes.
    sendCue->setMessageFormat (isStandardMessage (message) ? MidiSendCue::standardMessage : MidiSendCue::rawData);
    sendCue->setMidiMessage (message);
    markProjectChanged();
}

//==============================================================================
void MidiSendCueEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent != &labelMidiOutput || getSendCue() == nullptr)
        return;

    // The menu returns at once and its answer comes later, when the page may already be deleted.
    juce::Component::SafePointer<MidiSendCueEditor> self (this);
    createOutputMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&labelMidiOutput),
                                      [self] (int result) {
                                          if (self != nullptr)
                                              self->outputChosen (result);
                                      });
}

juce::PopupMenu MidiSendCueEditor::createOutputMenu() const
{
    juce::PopupMenu menu;
    // Not connected has an id of its own, -1, because JUCE reports a dismissed menu as 0.
    menu.addItem (notConnectedId, "Not Connected");

    if (auto* midi = getMidiHandler())
        for (auto& device : *midi->getOutputDeviceList())
            if (device != nullptr && device->isEnabled())
                menu.addItem (device->getDeviceId(), device->getUserLabel());

    auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;

    if (auto* router = core != nullptr ? core->getRouter() : nullptr)
    {
        const PatchContainer noPatch;
        router->addMidiConnectionItems (menu, 0, false, &noPatch);
    }

    return menu;
}

void MidiSendCueEditor::outputChosen (int menuResult)
{
    auto* sendCue = getSendCue();

    if (menuResult == 0 || sendCue == nullptr)
        return;

    // Turns the menu's -1 into the stored 0, which getOutputName() shows as "No Device Selected";
    // a device or processor id such as 12 passes unchanged.
    sendCue->setOutputId (juce::jmax (0, menuResult));
    markProjectChanged();
}

//==============================================================================
void MidiSendCueEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x25000000));
    // Darkens the left column with the format, output and learn controls; the message editors
    // start to the right of it, at x 208.
    g.fillRect (0, 0, 200, getHeight());
}

void MidiSendCueEditor::resized()
{
    // The raw field and its complaint follow the page's width and end 10 pixels before its right
    // edge: at 600 wide they run from 215 for 375 pixels, to 590. The constructor's setSize()
    // leads here too, which gives the raw field its first bounds.
    midiDataEditor.setBounds (215, 24, getWidth() - 225, 88);
    rawProblemLabel.setBounds (215, 116, getWidth() - 225, 24);
}
