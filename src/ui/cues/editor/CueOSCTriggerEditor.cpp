#include "ui/cues/editor/CueOSCTriggerEditor.h"

#include "cues/CueTrigger.h"
#include "cues/lists/CueList.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "ui/cues/CueTimeEditors.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

CueOSCTriggerEditor::CueOSCTriggerEditor (DataModule* data, Cue* editedCue) : dataModule (data), cue (editedCue)
{
    oscTriggerEnable.setButtonText (TRANS ("Trigger By OSC"));

    for (auto* label : { &lblAddress, &lblPort })
    {
        label->setText (TRANS (label->getText()), juce::dontSendNotification);
        label->setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
    }

    addressEditor.setTooltip (TRANS ("This is the custom address that is used to trigger this cue"));
    portEditor.setTooltip (TRANS ("This is the OSC-port that the cue lists listen to. It is a global setting for all cues and cue lists"));

    for (auto* field : { &addressEditor, &portEditor })
    {
        setUpCueTextField (*field);
        field->addListener (this);
    }

    portStatus.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    portStatus.setJustificationType (juce::Justification::centredRight);
    portStatus.setMinimumHorizontalScale (0.7f);

    for (auto* child : std::initializer_list<juce::Component*> { &oscTriggerEnable, &lblAddress, &addressEditor, &lblPort, &portEditor, &portStatus })
        addAndMakeVisible (child);

    lblPort.setBounds (5, 88, 160, 24);
    oscTriggerEnable.addListener (this);

    if (auto* list = getList())
    {
        listenedList = list;
        list->addChangeListener (this);
    }

    setSize (600, 400);
    updateDisplay();
}

CueOSCTriggerEditor::~CueOSCTriggerEditor()
{
    // The frame is rebuilt at every selection, before a field's focus loss
    // (a message of its own) can arrive: what was typed and left by clicking
    // another cue is committed here instead of being dropped.
    for (auto* field : { &addressEditor, &portEditor })
        if (field->getText() != (field == &portEditor ? shownPort : shownAddress))
            textEditorReturnKeyPressed (*field);

    addressEditor.removeListener (this);
    portEditor.removeListener (this);
    oscTriggerEnable.removeListener (this);

    if (auto* list = listenedList.get())
        list->removeChangeListener (this);
}

CueList* CueOSCTriggerEditor::getList() const
{
    auto* c = cue.get();
    return c != nullptr ? c->getParentCueList() : nullptr;
}

void CueOSCTriggerEditor::markProjectChanged()
{
    if (dataModule != nullptr)
        if (auto* project = dataModule->getProject())
            project->setChanged();
}

int CueOSCTriggerEditor::readPort (const juce::String& text)
{
    auto digits = text.initialSectionContainingOnly ("0123456789");

    // Leading zeros say nothing, and a long run of digits is out of range
    // whatever follows.
    digits = digits.trimCharactersAtStart ("0");
    if (digits.isEmpty() || digits.length() > 5)
        return 0;

    const int port = digits.getIntValue();
    return port >= 1 && port <= 65535 ? port : 0;
}

void CueOSCTriggerEditor::updateDisplay()
{
    auto* c = cue.get();

    if (c == nullptr)
        return;

    oscTriggerEnable.setToggleState (c->getOscTrigger().isActive(), juce::dontSendNotification);

    if (auto* list = getList())
    {
        shownPort = juce::String (list->getOscPort());
        portEditor.setText (shownPort, false);
    }

    shownAddress = c->getOscTrigger().getAddressText();
    addressEditor.setText (shownAddress, false);
    updatePortStatus();
}

// The list's change messages come for every GO as well: only the status line
// follows them, so that nothing being typed is overwritten.
void CueOSCTriggerEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updatePortStatus();
}

void CueOSCTriggerEditor::updatePortStatus()
{
    auto* list = getList();

    if (list == nullptr)
    {
        portStatus.setText ({}, juce::dontSendNotification);
        return;
    }

    const bool listening = list->isOscListening();
    const bool fault = list->isOscActive() && ! listening;
    auto ink = fault ? UiColours::attention : (listening ? UiColours::toggleOn : UiColours::white);

    // The fault's own colour, lightened until it reads on the panel.
    while (ReadableInk::contrastRatio (ink, UiColours::panelBackground) < 4.5)
        ink = ink.interpolatedWith (UiColours::white, 0.1f);

    portStatus.setColour (juce::Label::textColourId, ink);
    portStatus.setText (fault ? TRANS ("not listening") : (listening ? TRANS ("listening") : TRANS ("off")), juce::dontSendNotification);
    portStatus.setTooltip (fault ? list->getOscStatus() : juce::String());
}

void CueOSCTriggerEditor::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}

void CueOSCTriggerEditor::resized()
{
    const int w = getWidth();
    oscTriggerEnable.setBounds (3, 4, w - 4, 24);
    lblAddress.setBounds (5, 29, w - 16, 24);
    addressEditor.setBounds (8, 54, w - 16, 24);
    portEditor.setBounds (8, 113, w - 16, 24);
    portStatus.setBounds (165, 88, juce::jmax (0, w - 173), 24);
}

void CueOSCTriggerEditor::buttonClicked (juce::Button* button)
{
    auto* c = cue.get();

    if (button != &oscTriggerEnable || c == nullptr)
        return;

    if (getList() != nullptr)
    {
        c->setOscTriggerActive (! c->getOscTrigger().isActive());
        markProjectChanged();
    }

    updateDisplay();
}

void CueOSCTriggerEditor::textEditorFocusLost (juce::TextEditor& field)
{
    textEditorReturnKeyPressed (field);
}

void CueOSCTriggerEditor::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    auto* c = cue.get();

    if (c == nullptr)
        return;

    if (&field == &portEditor)
    {
        applyPort();
    }
    else if (&field == &addressEditor)
    {
        // The field keeps what was typed; the cleaned address shows when the
        // editor is built again.
        shownAddress = addressEditor.getText();
        c->getOscTrigger().setAddress (shownAddress);
        c->sendChangeMessage();
        markProjectChanged();
    }
}

void CueOSCTriggerEditor::applyPort()
{
    auto* list = getList();

    if (list == nullptr)
        return;

    const auto text = portEditor.getText().trim();

    shownPort = portEditor.getText();

    if (text.isEmpty())
    {
        if (list->isOscActive())
        {
            list->connectOscInput (list->getOscPort(), false);
            markProjectChanged();
        }

        return;
    }

    const int port = readPort (text);

    if (port == 0)
    {
        updateDisplay();
        // Told in the notice window, which leaves the keys to the show: a
        // message box here would hold the GO key until someone clicks it.
        ProjectDialogs::tell (TRANS ("OSC Input Port"),
                                "\"" + text + "\" " + TRANS ("is not a port: type a number from 1 to 65535. The cue list keeps port")
                                    + " " + juce::String (list->getOscPort()) + ".");
        return;
    }

    // Leaving the field unchanged while the list already listens there keeps
    // the socket as it is.
    if (port == list->getOscPort() && list->isOscListening())
    {
        updateDisplay();
        return;
    }

    // A port the list cannot have is told by the list itself, and shown
    // beside the port's label.
    list->connectOscInput (port, true);
    markProjectChanged();
    updateDisplay();
}
