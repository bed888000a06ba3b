/*
 * Shows the OSC cue sender's destinations in a list and edits the one last clicked or added. A
 * click loads the record into the three fields and remembers its uid; from then on each change of
 * text looks up the index for that uid and hands all three fields to the sender. The sender's
 * answer goes into the problem line, and its change messages redraw the list. Once the cue or the
 * sender has gone, getSender gives null, the list is empty and edits do nothing.
 */
#include "ui/cues/pages/messages/OscDestinationEditor.h"

#include "cues/lists/CueListManager.h"
#include "cues/osc/OSCCueSender.h"
#include "cues/osc/OSCsendCue.h"
#include "project/DataModule.h"
#include "ui/cues/pages/CuePageWidgets.h"
#include "ui/toolkit/lists/ListRowPainters.h"

OscDestinationEditor::OscDestinationEditor (OSCsendCue* oscCue, DataModule* data)
    : cue (oscCue)
{
    if (auto* manager = data != nullptr ? data->getCueListManager() : nullptr)
    {
        sender = &manager->getOSCCueSender();
        sender->addChangeListener (this);
    }

    // Both helpers add the new control to this component and return the owning pointer, which the
    // caller must keep in a member: a control that is deleted leaves its parent.
    auto textLabel = [this] (const juce::String& text) {
        auto label = cuepages::makeLabel (text);
        addAndMakeVisible (*label);
        return label;
    };

    auto lineEditor = [this] (const juce::String& name) {
        auto editor = cuepages::makeLineEditor (name);
        editor->addListener (this);
        addAndMakeVisible (*editor);
        return editor;
    };

    lblName = textLabel ("Name:");
    lblName->setName ("lblName");
    nameEditor = lineEditor ("nameEditor");
    lblIp = textLabel ("IP-Address:");
    ipEditor = lineEditor ("ipEditor");
    lblPort = textLabel ("Port (UDP):");
    portEditor = lineEditor ("portEditor");

    // Why an edit was refused: light orange on the editor's grey, 7:1.
    lblProblem = textLabel ({});
    lblProblem->setName ("lblProblem");
    lblProblem->setFont (juce::Font (13.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    lblProblem->setColour (juce::Label::textColourId, juce::Colour (0xffffb060));
    lblProblem->setBorderSize ({});

    listBox = std::make_unique<juce::ListBox> ("listBox", this);
    addAndMakeVisible (*listBox);

    btnAddNew = std::make_unique<juce::TextButton> ("btnAddNew");
    btnAddNew->setButtonText ("Add New Destination");
    btnRemove = std::make_unique<juce::TextButton> ("btnRemove");
    btnRemove->setButtonText ("Remove Destination");

    for (auto* button : { btnAddNew.get(), btnRemove.get() })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // Calls resized, which places all the controls, so it has to follow their creation.
    setSize (380, 300);
    listBox->updateContent();
}

OscDestinationEditor::~OscDestinationEditor()
{
    if (auto* s = sender.get())
        s->removeChangeListener (this);
}

OSCCueSender* OscDestinationEditor::getSender() const
{
    // The cue is not edited here. It only decides whether the editor still works: when it is
    // deleted, every method that asks for the sender stops.
    return cue != nullptr ? sender.get() : nullptr;
}

int OscDestinationEditor::currentIndex() const
{
    // A uid of 0 stands for no record and is not searched for. The index is worked out afresh on
    // each call, since adding or removing destinations can move the record; -1 also covers one
    // that has been removed elsewhere.
    if (auto* s = getSender(); s != nullptr && currentUid != 0)
        for (int i = 0; i < s->getNumDestinations(); ++i)
            if (s->getDestination (i)->uid == currentUid)
                return i;

    return -1;
}

// " 53000 x" gives 53000, "x53000" gives -1, and "12345678" gives 1000000 without being converted.
int OscDestinationEditor::portFromText (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const auto digits = trimmed.initialSectionContainingOnly ("0123456789");

    // Digits beyond any port's length would overflow: past the range anyway.
    if (digits.isEmpty())
        return -1;

    return digits.length() > 6 ? 1000000 : digits.getIntValue();
}

void OscDestinationEditor::showProblem (const juce::String& problem)
{
    lblProblem->setText (problem, juce::dontSendNotification);
}

int OscDestinationEditor::getNumRows()
{
    auto* s = getSender();
    return s != nullptr ? s->getNumDestinations() : 0;
}

juce::String OscDestinationEditor::getRowText (int row) const
{
    auto* s = getSender();

    if (s == nullptr)
        return {};

    auto text = s->getDestinationText (row);

    if (const auto problem = s->getDestinationProblem (row); problem.isNotEmpty())
        text << "  (" << problem << ")";

    return text;
}

void OscDestinationEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list may still repaint after the cue or sender has gone; a row then draws nothing.
    if (getSender() != nullptr)
        paintListRow (getRowText (row), row, g, width, height, selected, {}, {}, 3);
}

void OscDestinationEditor::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    auto* s = getSender();
    auto* destination = s != nullptr ? s->getDestination (row) : nullptr;
    // Set even when the row has no record: the uid becomes 0, so later typing does not change the
    // destination clicked before.
    currentUid = destination != nullptr ? destination->uid : 0;
    showProblem ({});

    if (destination == nullptr)
        return;

    // The uid already names the new record here. A notification after the first field would run
    // textEditorTextChanged and write this port together with the previous record's name and
    // address into it.
    portEditor->setText (juce::String (destination->port), juce::dontSendNotification);
    nameEditor->setText (destination->name, juce::dontSendNotification);
    ipEditor->setText (destination->ip, juce::dontSendNotification);
}

// Runs on each change in one of the three fields. While no record is being edited the text just
// waits in the fields for the add button.
void OscDestinationEditor::textEditorTextChanged (juce::TextEditor&)
{
    auto* s = getSender();
    const auto index = currentIndex();

    if (s == nullptr || index < 0)
        return;

    // The sender returns the reason for a refusal or an empty text, so an accepted edit also
    // clears the previous message.
    showProblem (s->setDestination (index, nameEditor->getText(), ipEditor->getText(), portFromText (portEditor->getText())));
}

void OscDestinationEditor::buttonClicked (juce::Button* button)
{
    auto* s = getSender();

    if (s == nullptr)
        return;

    if (button == btnAddNew.get())
    {
        const auto port = portFromText (portEditor->getText());

        // Address and port are checked before anything is added; the name is not part of this
        // check. A port text without leading digits arrives as -1. On a refusal the fields and the
        // current uid stay as they are.
        if (const auto problem = OSCCueSender::getFieldProblem (ipEditor->getText(), port); problem.isNotEmpty())
        {
            showProblem ("Nothing added: " + problem);
            return;
        }

        auto* added = s->addDestination (nameEditor->getText(), ipEditor->getText(), port);
        // The new record becomes the one being edited, so further typing changes it. This is set
        // by hand because selectRow does not call listBoxItemClicked.
        currentUid = added != nullptr ? added->uid : 0;
        showProblem ({});
        // The list box accepts only rows it already counts, so it must learn of the new row before
        // that row can be selected.
        listBox->updateContent();
        listBox->selectRow (s->getNumDestinations() - 1);
    }
    else if (button == btnRemove.get())
    {
        // Removal goes by the list's selection, not by the uid being edited.
        const auto row = listBox->getSelectedRow();

        if (! juce::isPositiveAndBelow (row, s->getNumDestinations()))
            return;

        s->removeDestination (row);
        // Typing after a removal finds no record and changes nothing. The fields keep their text,
        // so the add button can use it again.
        currentUid = 0;
        showProblem ({});
        listBox->deselectAllRows();
        listBox->updateContent();
    }
}

void OscDestinationEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    listBox->updateContent();
    // updateContent reacts to the number of rows; a changed name or problem text in an existing
    // row needs the repaint.
    listBox->repaint();
}

void OscDestinationEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff343434));
}

void OscDestinationEditor::resized()
{
    // Columns scale with the width, while rows have fixed heights. At 300 high the list runs from
    // 80 to 252 and the buttons from 260 to 284; the problem line fills the 16 pixels between
    // fields and list.
    const auto w = (double) getWidth();
    const auto h = getHeight();
    auto x = [w] (double fraction) { return juce::roundToInt (w * fraction); };

    lblName->setBounds (x (0.02) - 4, 16, 150, 24);
    nameEditor->setBounds (x (0.02), 40, x (0.3), 24);
    lblIp->setBounds (x (0.355) - 4, 16, 150, 24);
    ipEditor->setBounds (x (0.355), 40, x (0.33), 24);
    lblPort->setBounds (x (0.725) - 4, 16, x (0.33), 24);
    portEditor->setBounds (x (0.725), 40, x (0.25), 24);
    lblProblem->setBounds (x (0.02), 64, x (0.96), 16);
    listBox->setBounds (x (0.02), 80, x (0.96), h - 128);
    btnAddNew->setBounds (x (0.02), h - 40, x (0.46), 24);
    btnRemove->setBounds (x (0.52), h - 40, x (0.4605), 24);
}
