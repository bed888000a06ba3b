#include "ui/cues/LiveCueList.h"

#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "resources/Icons.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/toolkit/buttons/IconButton.h"

LiveCueList::LiveCueList (CueListWindowManager* windows, CueListManager* lists, DataModule* data)
    : windowManager (windows), cueListManager (lists)
{
    comboList = std::make_unique<juce::ComboBox> ("comboList");
    comboList->setEditableText (false);
    comboList->setJustificationType (juce::Justification::centredLeft);
    comboList->setTextWhenNothingSelected ({});
    comboList->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    comboList->addListener (this);
    addAndMakeVisible (*comboList);

    label = std::make_unique<juce::Label> ("new label", TRANS ("Active Cue List:"));
    label->setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (*label);

    cueUi = std::make_unique<CueListComponent> (cueListManager, data);
    cueUi->setName ("cueUi");
    addChildComponent (*cueUi);

    addButton = std::make_unique<IconButton> ("Add", TRANS ("Add new cue list"));
    addButton->setName ("addButton");
    auto* plus = Icons::get ("plugin-snapshot-create");
    addButton->setImages (plus, plus, nullptr);
    addButton->addListener (this);
    addAndMakeVisible (*addButton);

    cueListManager->addChangeListener (this);
    windowManager->addChangeListener (this);

    refreshListChooser();
    showList (nullptr);
    setSize (600, 400);
}

LiveCueList::~LiveCueList()
{
    cueListManager->removeChangeListener (this);
    windowManager->removeChangeListener (this);
}

CueList* LiveCueList::getShownList() const
{
    return cueUi->getCueList();
}

void LiveCueList::showList (CueList* list)
{
    // Every change message of the cue list manager comes back here through
    // the chooser with the list already shown: giving it to the component
    // again would rebuild the tree and lose what the performer has open and
    // selected in the middle of a show.
    if (list == nullptr || list != getShownList())
        cueUi->setCueList (list);

    cueUi->setVisible (list != nullptr);
    windowManager->setSelectedLiveListId (list != nullptr ? list->getUid() : 0);
}

void LiveCueList::refreshListChooser()
{
    auto* shown = getShownList();
    const int shownId = shown != nullptr ? shown->getUid() : -1;

    comboList->clear (juce::dontSendNotification);
    std::vector<Cue*> lists;

    for (int i = 0; i < cueListManager->getNumCueLists(); ++i)
    {
        auto* list = cueListManager->getCueList (i);
        const auto name = list->getDisplayName();
        lists.push_back (list);

        if (name.isNotEmpty() && list->getUid() != 0)
            comboList->addItem (name, list->getUid());
    }

    listNames.follow (lists);

    // Delivered after this message: the shown list is shown again, or none
    // when it is not among the items any more.
    comboList->setSelectedId (shownId, juce::sendNotificationAsync);
}

void LiveCueList::buttonClicked (juce::Button* button)
{
    if (button == addButton.get())
        showList (cueListManager->addCueList());
}

void LiveCueList::comboBoxChanged (juce::ComboBox*)
{
    showList (cueListManager->getCueListById (comboList->getSelectedId()));
}

void LiveCueList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The window manager speaks only after a workspace was restored.
    if (source == windowManager)
        showList (cueListManager->getCueListById (windowManager->getSelectedLiveListId()));

    refreshListChooser();
}

void LiveCueList::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c20));
}

void LiveCueList::resized()
{
    const int w = getWidth(), h = getHeight();
    comboList->setBounds (w - 221, 2, 182, 24);
    label->setBounds (w - 341, 2, 120, 24);
    cueUi->setBounds (0, 27, w, h - 28);
    addButton->setBounds (w - 34, 2, 30, 24);
}
