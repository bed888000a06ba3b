/*
 * Puts one OSC send cue on screen and carries edits back to it. The constructor builds the
 * controls and registers with the OSC cue sender, and refresh then loads the cue's text and
 * destination without notifications. Edits come back through the listener callbacks: the text on
 * the return key, the combo as soon as its selection changes. Each callback asks for the cue again
 * and does nothing when there is none.
 */
#include "ui/cues/pages/messages/OSCsendCueEditor.h"

#include "cues/lists/CueListManager.h"
#include "cues/osc/OSCCueSender.h"
#include "cues/osc/OSCsendCue.h"
#include "project/DataModule.h"
#include "ui/cues/pages/CuePageWidgets.h"
#include "ui/cues/pages/messages/OscDestinationEditor.h"

// Without a cue list manager no sender is registered, and the destination combo then stays empty.
OSCsendCueEditor::OSCsendCueEditor (Cue* editedCue, DataModule* data)
    : CueEditorContentBase (editedCue, data)
{
    lblAddress = cuepages::makeLabel ("OSC Address and parameters:");
    cuepages::addAt (*this, *lblAddress, { 5, 8, 235, 24 });

    addressEditor = cuepages::makeLineEditor ("addressEditor");
    addressEditor->addListener (this);
    addAndMakeVisible (*addressEditor);

    testButton = std::make_unique<juce::TextButton> ("testButton");
    testButton->setButtonText ("Test");
    testButton->addListener (this);
    addAndMakeVisible (*testButton);

    lblExample = cuepages::makeLabel ("Example: /Path/Command/Start \"text with Space\" number 1 floats 1.0");
    lblExample->setFont (juce::Font (12.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    addAndMakeVisible (*lblExample);

    lblDestination = cuepages::makeLabel ("Destination");
    cuepages::addAt (*this, *lblDestination, { 4, 82, 235, 24 });

    cmbDestination = cuepages::makeCombo ("cmbDestination");
    cmbDestination->addListener (this);
    cuepages::addAt (*this, *cmbDestination, { 8, 103, 200, 24 });

    btnDestination = std::make_unique<juce::TextButton> ("btnDestination");
    btnDestination->setButtonText ("Edit Destinations");
    btnDestination->addListener (this);
    cuepages::addAt (*this, *btnDestination, { 219, 103, 136, 24 });

    if (auto* manager = dataModule != nullptr ? dataModule->getCueListManager() : nullptr)
    {
        sender = &manager->getOSCCueSender();
        sender->addChangeListener (this);
    }

    // resized uses the address editor, the test button and the example label, so the size is set
    // after they exist.
    setSize (600, 400);
    refresh();
}

OSCsendCueEditor::~OSCsendCueEditor()
{
    // The sender is held weakly: when it has gone before this page, there is nothing left to
    // unregister from.
    if (auto* s = sender.get())
        s->removeChangeListener (this);

    lblAddress = nullptr;
    addressEditor = nullptr;
    testButton = nullptr;
    lblExample = nullptr;
    lblDestination = nullptr;
    cmbDestination = nullptr;
    btnDestination = nullptr;
}

OSCCueSender* OSCsendCueEditor::getSender() const
{
    return sender.get();
}

void OSCsendCueEditor::refresh()
{
    auto* oscCue = getCueAs<OSCsendCue>();

    if (oscCue == nullptr)
        return;

    addressEditor->setText (oscCue->getCommandText(), juce::dontSendNotification);
    fillDestinations();
}

void OSCsendCueEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // getSender gives null once the sender has gone, so the null test keeps a null source from
    // passing as the sender.
    if (source != nullptr && source == getSender())
        fillDestinations();
    else
        refresh();
}

void OSCsendCueEditor::fillDestinations()
{
    auto* oscCue = getCueAs<OSCsendCue>();

    if (oscCue == nullptr)
        return;

    // A notified clear would reach comboBoxChanged and store the empty selection in the cue as its
    // destination.
    cmbDestination->clear (juce::dontSendNotification);

    if (auto* s = getSender())
    {
        // A destination without a name or uid cannot be told apart here.
        for (int i = 0; i < s->getNumDestinations(); ++i)
            if (auto* destination = s->getDestination (i); destination->uid != 0 && destination->name.isNotEmpty())
                cmbDestination->addItem (destination->name, destination->uid);
    }

    // Item ids are the destinations' uids. A cue whose uid has no item shows a blank combo, and
    // its stored uid stays untouched because nothing is notified.
    cmbDestination->setSelectedId (oscCue->getDestinationUid(), juce::dontSendNotification);
}

void OSCsendCueEditor::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    auto* oscCue = getCueAs<OSCsendCue>();

    if (oscCue == nullptr || &editor != addressEditor.get())
        return;

    // The cue announces a message it took; one it refused stays as it was.
    const auto before = oscCue->getCommandText();
    oscCue->setCommandText (addressEditor->getText());

    if (oscCue->getCommandText() != before)
        markProjectChanged();
}

void OSCsendCueEditor::comboBoxChanged (juce::ComboBox*)
{
    if (auto* oscCue = getCueAs<OSCsendCue>())
    {
        // The selected id is the uid given to addItem, or 0 when nothing is selected.
        oscCue->setDestinationUid (cmbDestination->getSelectedId());
        cueEdited();
    }
}

void OSCsendCueEditor::buttonClicked (juce::Button* button)
{
    auto* oscCue = getCueAs<OSCsendCue>();

    if (oscCue == nullptr)
        return;

    if (button == testButton.get())
    {
        // Runs the cue with the command text it holds, so typing not yet confirmed with return has
        // no part in the test.
        oscCue->beginAction (dataModule);
    }
    else if (button == btnDestination.get())
    {
        auto editor = std::make_unique<OscDestinationEditor> (oscCue, dataModule);
        // The call-out takes ownership of the editor. With no parent component the target area has
        // to be in screen coordinates. The editor keeps weak references of its own to cue and
        // sender, so it does not depend on this page staying open.
        juce::CallOutBox::launchAsynchronously (std::move (editor), btnDestination->getScreenBounds(), nullptr);
    }
}

void OSCsendCueEditor::resized()
{
    // At the initial width of 600 the address editor spans 5 to 488 and the test button 504 to
    // 583.
    const auto w = getWidth();
    addressEditor->setBounds (5, 32, w - 117, 24);
    testButton->setBounds (w - 96, 32, 79, 24);
    lblExample->setBounds (5, 57, w - 5, 24);
}
