#include "../PluginWindowRig.h"
#include "processors/snapshots/PluginSnapshotList.h"
#include "processors/snapshots/SnapshotDialogs.h"
#include "ui/panels/PluginSnapshotComp.h"
#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/processors/SnapshotCues.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/toolkit/looks/UiColours.h"

// The plug-in snapshots panel over the VST3 test gain plug-in's snapshots and
// real chains: its layout, its rows and label, its buttons and menus with the
// real dialogs answered, and a row dragged onto plug-in header windows.
namespace
{
    using Item = PluginSnapshotComp::SnapshotListItem;

    struct SnapshotPanelRig : PluginWindowRig
    {
        SnapshotPanelRig()
        {
            panel.setSize (233, 184);

            // The file choosers are the platform's; the harness answers them.
            SnapshotDialogs::chooseFileToOpen = [this] (const juce::String& title, const juce::String& pattern)
            {
                chooserQuestions.add ("open " + title + " " + pattern);
                return fileToOpen;
            };
            SnapshotDialogs::chooseFileToSave = [this] (const juce::String& title, const juce::String& pattern)
            {
                chooserQuestions.add ("save " + title + " " + pattern);
                return fileToSave;
            };
        }

        ~SnapshotPanelRig() override
        {
            SnapshotDialogs::chooseFileToOpen = previousOpen;
            SnapshotDialogs::chooseFileToSave = previousSave;
            folder.deleteRecursively();
        }

        void select (KsProcessorBase* processor)
        {
            manager->setSelectedProcessor (processor);
            selection().dispatchPendingMessages();
        }

        SnapshotListBase& listOf (KsProcessorBase* processor)
        {
            return dynamic_cast<ProcessorWithSnapshot&> (*processor).getSnapshotList();
        }

        juce::StringArray rows()
        {
            juce::StringArray texts;

            for (int i = 0; i < panel.getNumRows(); ++i)
                if (auto* item = dynamic_cast<Item*> (panel.getListBox().getComponentForRowNumber (i)))
                    texts.add (item->getItemText());

            return texts;
        }

        juce::String label() { return panel.getActiveLabel().getText(); }

        void press (const juce::String& name)
        {
            auto* button = ui::findButton (panel, name);
            ASSERT_NE (button, nullptr) << name;
            panel.buttonClicked (button);
        }

        // The row's colour on the panel, away from its text.
        juce::Colour rowColour (int row)
        {
            const auto image = ui::paintComponent (panel);
            return image.getPixelAt (3 + 220, 3 + row * panel.getListBox().getRowHeight() + 2);
        }

        PluginSnapshotComp panel { manager.get(), &data() };
        juce::StringArray chooserQuestions;
        juce::File folder = juce::File::createTempFile ("snapshots");
        juce::File fileToOpen, fileToSave;
        decltype (SnapshotDialogs::chooseFileToOpen) previousOpen = SnapshotDialogs::chooseFileToOpen;
        decltype (SnapshotDialogs::chooseFileToSave) previousSave = SnapshotDialogs::chooseFileToSave;
    };

    juce::Array<int> itemIds (const juce::PopupMenu& menu)
    {
        juce::Array<int> ids;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            ids.add (it.getItem().itemID);

        return ids;
    }
} // namespace

TEST (PluginSnapshotComp, LaysOutItsListLabelAndButtonsAndStartsDisabled)
{
    SnapshotPanelRig rig;
    auto& panel = rig.panel;
    EXPECT_FALSE (panel.isEnabled());
    EXPECT_EQ (rig.label(), juce::String ("Active: No Snapshot"));
    EXPECT_EQ (panel.getNumRows(), 0);

    EXPECT_EQ (panel.getListBox().getBounds(), juce::Rectangle<int> (3, 3, 227, 133));
    EXPECT_EQ (panel.getActiveLabel().getBounds(), juce::Rectangle<int> (0, 136, 227, 15));
    auto* bar = childNamed<LiquidButtonBar> (panel, "buttonBar");
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (2, 153, 229, 29));

    juce::StringArray names;

    for (auto* child : bar->getChildren())
        names.add (child->getName());

    EXPECT_EQ (names, juce::StringArray ({ "createbutton", "updateButton", "recallButton", "renameButton", "deleteButton" }));

    // Every symbol reads on its face, the label on the panel's background.
    rig.select (rig.addFreePlugin ("Keys"));
    ASSERT_TRUE (panel.isEnabled());
    panel.getActiveLabel().setText ("Active: Verse", juce::dontSendNotification);
    const auto image = ui::paintInto (233, 184, [&] (juce::Graphics& g)
    {
        g.fillAll (UiColours::panelBackground);
        panel.paintEntireComponent (g, false);
    });

    for (auto* child : bar->getChildren())
    {
        const auto area = child->getBoundsInParent().translated (bar->getX(), bar->getY()).reduced (3);
        EXPECT_GE (ui::strongestContrast (image, area, PluginSnapshotComp::buttonFace), 4.5) << child->getName();
    }

    EXPECT_GE (ui::strongestContrast (image, panel.getActiveLabel().getBounds(), UiColours::panelBackground), 4.5);
    ui::saveImage (image, "plugin-snapshot-panel.png");

    // The row menu and the margin's.
    EXPECT_EQ (itemIds (PluginSnapshotComp::createRowMenu()), juce::Array<int> ({ 3, 1, 2, 4, 5 }));
    EXPECT_EQ (itemIds (PluginSnapshotComp::createMarginMenu()), juce::Array<int> ({ 5 }));
}

// Rows by name; a real double click recalls, the row turns blue and the label
// names it; Recall with nothing selected leaves none current; Update names
// the updated one.
TEST (PluginSnapshotComp, ListsAPluginsSnapshotsAndRecallsOnADoubleClick)
{
    KS_REQUIRE_DISPLAY();
    SnapshotPanelRig rig;
    auto* keys = rig.addFreePlugin ("Keys");
    ASSERT_NE (keys, nullptr);
    auto& list = rig.listOf (keys);
    list.createSnapshot ("Verse");
    list.createSnapshot ("Chorus");
    list.recallSnapshot (-1);

    ui::TestWindow shown (rig.panel);
    rig.select (keys);
    EXPECT_TRUE (rig.panel.isEnabled());
    EXPECT_EQ (rig.rows(), juce::StringArray ({ "Chorus", "Verse" }));
    EXPECT_EQ (rig.label(), juce::String ("Active: No Snapshot"));

    // Set the gain, recall "Verse" (captured at unity) with a real double click.
    keys->getPluginParameters()[0]->setValueNotifyingHost (0.25f);
    auto* verseRow = rig.panel.getListBox().getComponentForRowNumber (1);
    ASSERT_NE (verseRow, nullptr);
    const auto spot = ui::screenCentreOf (*verseRow);
    ui::clickAt (spot.x, spot.y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return list.getCurrentSnapshot() == list.getSnapshot (1); }));
    ui::pumpMessages (100);
    EXPECT_EQ (rig.label(), juce::String ("Active: Verse"));
    EXPECT_NEAR (keys->getPluginParameters()[0]->getValue(), 0.5f, 0.01f) << "unity gain is half the range";

    rig.panel.getListBox().deselectAllRows();
    EXPECT_TRUE (ui::coloursMatch (rig.rowColour (1), UiColours::buttonOn)) << rig.rowColour (1).toString();
    EXPECT_NE (rig.rowColour (0), UiColours::buttonOn);

    // Its text reads on the blue.
    const auto image = ui::paintComponent (rig.panel);
    const auto rowHeight = rig.panel.getListBox().getRowHeight();
    EXPECT_GE (ui::strongestContrast (image, { 6, 3 + rowHeight, 150, rowHeight }, UiColours::buttonOn), 4.5);

    // Update with nothing selected changes nothing; Recall leaves none current.
    rig.press ("updateButton");
    EXPECT_EQ (list.getCurrentSnapshot(), list.getSnapshot (1));
    rig.press ("recallButton");
    EXPECT_EQ (list.getCurrentSnapshot(), nullptr);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.label() == "Active: No Snapshot"; })) << rig.label();

    // Update of "Chorus" asks first, then names it (the list sends no message).
    rig.panel.getListBox().selectRow (0);
    ui::whenModal ([] (juce::Component& modal) { ui::pressButton (modal, "OK"); });
    rig.press ("updateButton");
    EXPECT_EQ (list.getCurrentSnapshot(), list.getSnapshot (0));
    EXPECT_EQ (rig.label(), juce::String ("Active: Chorus"));
}

// Create and rename through the real name dialogs, a row's menu opened with a
// real right click, and a snapshot of another plug-in loaded from a file.
TEST (PluginSnapshotComp, CreatesRenamesAndLoadsThroughItsDialogsAndMenus)
{
    KS_REQUIRE_DISPLAY();
    SnapshotPanelRig rig;
    auto* keys = rig.addFreePlugin ("Keys");
    auto* delay = rig.addFreePlugin ("Delay", testplugins::Kind::latency);
    ASSERT_TRUE (keys != nullptr && delay != nullptr);
    auto& list = rig.listOf (keys);
    ui::TestWindow shown (rig.panel);
    rig.select (keys);

    ui::whenModal ([] (juce::Component& modal)
    {
        auto* editor = ui::findChild<juce::TextEditor> (modal);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), juce::String ("Snapshot 1"));
        editor->setText ("Intro");
        ui::pressButton (modal, "OK");
    });
    rig.press ("createbutton");
    ui::pumpMessages (50);
    EXPECT_EQ (rig.rows(), juce::StringArray ({ "Intro" }));
    EXPECT_EQ (rig.label(), juce::String ("Active: Intro"));

    list.createSnapshot ("Verse");
    ui::pumpMessages (50);

    // Right click on "Verse": the row is selected before its menu opens, and
    // Rename applies to it.
    auto* verseRow = rig.panel.getListBox().getComponentForRowNumber (1);
    ASSERT_NE (verseRow, nullptr);
    bool rowWasSelected = false;
    ui::whenModal ([&] (juce::Component& menu)
    {
        rowWasSelected = rig.panel.getListBox().getSelectedRow() == 1;
        ui::whenModal ([] (juce::Component& modal)
        {
            ui::findChild<juce::TextEditor> (modal)->setText ("Bridge");
            ui::pressButton (modal, "OK");
        }, 10000, &menu);
        menu.exitModalState (PluginSnapshotComp::renameItem);
    });
    const auto spot = ui::screenCentreOf (*verseRow);
    ui::clickAt (spot.x, spot.y, 3);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.rows() == juce::StringArray ({ "Bridge", "Intro" }); })) << rig.rows().joinIntoString (", ");
    EXPECT_TRUE (rowWasSelected);

    // A snapshot of the latency plug-in, saved from its list and loaded here
    // from the margin's menu: the user agrees, and the row says it does not fit.
    auto& delayList = rig.listOf (delay);
    delayList.createSnapshot ("Slap");
    rig.folder.createDirectory();
    rig.fileToSave = rig.folder.getChildFile ("Slap.snp2");
    delayList.saveSnapshotToFile (0);
    ASSERT_TRUE (rig.fileToSave.existsAsFile());
    rig.fileToOpen = rig.fileToSave;

    ui::whenModal ([] (juce::Component& modal) { ui::pressButton (modal, "OK"); });
    rig.panel.performMenuItem (PluginSnapshotComp::loadFromFileItem);
    ui::pumpMessages (50);
    EXPECT_TRUE (rig.chooserQuestions.contains ("open Load Snapshot From File *.snp2"));
    ASSERT_EQ (list.getNumSnapshots(), 3);

    // As the plug-in does whenever it takes its instance again.
    dynamic_cast<PluginSnapshotList&> (list).checkType();
    rig.panel.refreshAndRepaint();
    EXPECT_EQ (rig.rows(), juce::StringArray ({ "Bridge", "Intro", "Slap (incompatible)" }));
    rig.panel.getListBox().deselectAllRows();
    EXPECT_TRUE (ui::coloursMatch (rig.rowColour (2), UiColours::attention)) << rig.rowColour (2).toString();
}

// A chain's snapshots are shown; its file items change nothing; nothing
// selected disables the panel.
TEST (PluginSnapshotComp, FollowsChainsAndClearsWithTheSelection)
{
    KS_REQUIRE_DISPLAY();
    SnapshotPanelRig rig;
    auto chain = rig.makeChain ("Drums");
    rig.addPlugin (*chain, testplugins::Kind::gain, "Comp");
    auto& list = rig.listOf (chain.get());
    list.createSnapshot ("Soft");
    list.createSnapshot ("Loud");

    rig.select (chain.get());
    EXPECT_TRUE (rig.panel.isEnabled());
    EXPECT_EQ (rig.rows(), juce::StringArray ({ "Loud", "Soft" }));
    EXPECT_EQ (rig.label(), juce::String ("Active: Loud"));

    rig.folder.createDirectory();
    rig.fileToSave = rig.folder.getChildFile ("chain.snp2");
    rig.fileToOpen = rig.folder.getChildFile ("chain.snp2");
    rig.fileToOpen.replaceWithText ("not a snapshot");
    rig.panel.getListBox().selectRow (0);
    rig.panel.performMenuItem (PluginSnapshotComp::saveToFileItem);
    rig.panel.performMenuItem (PluginSnapshotComp::loadFromFileItem);
    ui::pumpMessages (50);
    EXPECT_EQ (list.getNumSnapshots(), 2);
    EXPECT_EQ (rig.fileToSave.loadFileAsString(), juce::String ("not a snapshot"));
    EXPECT_EQ (rig.chooserQuestions, juce::StringArray ({ "open Load Snapshot From File *.snp2" })) << "a chain writes no file";

    rig.select (nullptr);
    EXPECT_FALSE (rig.panel.isEnabled());
    EXPECT_EQ (rig.panel.getNumRows(), 0);
    EXPECT_EQ (rig.label(), juce::String ("Active: No Snapshot"));

    // The list it no longer shows is no longer listened to.
    list.createSnapshot ("Break");
    ui::pumpMessages (50);
    EXPECT_EQ (rig.panel.getNumRows(), 0);
}

// A row dragged with the real pointer onto another gain plug-in's header
// window pastes the snapshot there; onto another kind of plug-in the user is
// told why not.
TEST (PluginSnapshotComp, ARowDraggedOntoAPluginHeaderPastesItsSnapshot)
{
    KS_REQUIRE_DISPLAY();
    SnapshotPanelRig rig;
    auto* keys = rig.addFreePlugin ("Keys");
    auto* pad = rig.addFreePlugin ("Pad");
    auto* delay = rig.addFreePlugin ("Delay", testplugins::Kind::latency);
    ASSERT_TRUE (keys != nullptr && pad != nullptr && delay != nullptr);
    rig.listOf (keys).createSnapshot ("Verse");

    ui::TestWindow shown (rig.panel, nullptr, { 40, 100 });
    rig.manager->showPluginWindow (pad);
    rig.manager->showPluginWindow (delay);
    rig.manager->getPluginWindow (pad)->setWindowPosition ({ 400, 100 });
    rig.manager->getPluginWindow (delay)->setWindowPosition ({ 400, 400 });
    ui::pumpMessages (200);
    rig.select (keys);
    ui::pumpMessages (100);

    auto* row = rig.panel.getListBox().getComponentForRowNumber (0);
    ASSERT_NE (row, nullptr);
    const auto from = ui::screenCentreOf (*row);
    auto headerSpot = [&] (KsProcessorBase* plugin)
    {
        auto& header = rig.manager->getPluginWindow (plugin)->getHeader();
        return header.localPointToGlobal (juce::Point<int> (header.getWidth() / 2, 6));
    };

    ui::dragWithPointer (from, headerSpot (pad), 8);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.listOf (pad).getNumSnapshots() == 1; }));
    EXPECT_EQ (rig.listOf (pad).getSnapshot (0)->getName(), juce::String ("Verse"));
    EXPECT_EQ (rig.listOf (keys).getNumSnapshots(), 1);

    // The real alert shows; the harness notes what it says and presses OK.
    juce::String told;
    bool alertShown = false;
    const auto realInform = SnapshotDialogs::inform;
    SnapshotDialogs::inform = [&] (const juce::String& title, const juce::String& message)
    {
        told = message;
        realInform (title, message);
    };
    ui::whenModal ([&] (juce::Component& modal)
    {
        alertShown = dynamic_cast<juce::AlertWindow*> (&modal) != nullptr;
        ui::pressButton (modal, "OK");
    });
    // A pause between the gestures, as a hand makes: the first drop's
    // repaints and the drag image's clean-up finish before the next press.
    ui::pumpMessages (300);
    bool overDelay = false;
    ui::dragWithPointer (from, headerSpot (delay), 8, [&]
    {
        if (auto* source = dynamic_cast<juce::DragAndDropContainer*> (rig.panel.getListBox().getComponentForRowNumber (0)))
            overDelay = source->isDragAndDropActive();
    });
    ASSERT_TRUE (ui::pumpUntil ([&] { return alertShown; }))
        << "the mismatch alert: drag active at the release " << overDelay << ", told \"" << told
        << "\", snapshots on the first target " << rig.listOf (pad).getNumSnapshots();
    SnapshotDialogs::inform = realInform;
    EXPECT_EQ (told, "This Plugin Snapshot was made with a different plugin type and can not be copied to Delay");
    EXPECT_EQ (rig.listOf (delay).getNumSnapshots(), 0);

    rig.manager->closePluginWindow (pad);
    rig.manager->closePluginWindow (delay);
}

// A row dragged onto a cue list's tree makes a cue that recalls that
// snapshot on that plug-in, in a new cue of its own.
TEST (PluginSnapshotComp, ARowDroppedOnACueListMakesASnapshotCueOfItsPlugin)
{
    KS_REQUIRE_DISPLAY();
    SnapshotPanelRig rig;
    auto* keys = rig.addFreePlugin ("Keys");
    ASSERT_NE (keys, nullptr);
    rig.listOf (keys).createSnapshot ("Verse");
    ASSERT_EQ (rig.listOf (keys).getNumSnapshots(), 1);

    auto& cues = *rig.data().getCueListManager();
    auto* list = cues.addCueList();
    CueListComponent view (&cues, &rig.data());
    view.setSize (600, 500);
    view.setCueList (list);

    ui::TestWindow shown (rig.panel, nullptr, { 40, 100 });
    ui::TestWindow cueWindow (view, nullptr, { 400, 100 });
    rig.select (keys);
    ui::pumpMessages (100);

    auto* row = rig.panel.getListBox().getComponentForRowNumber (0);
    ASSERT_NE (row, nullptr);
    const auto into = view.getCueTree().localPointToGlobal (juce::Point<int> (100, 100));
    ui::dragWithPointer (ui::screenCentreOf (*row), into, 8);
    ASSERT_TRUE (ui::pumpUntil ([&] { return list->getNumChildren() == 1; }));

    auto* holder = dynamic_cast<CueGroup*> (list->getChild (0));
    ASSERT_NE (holder, nullptr);
    ASSERT_EQ (holder->getNumChildren(), 1);
    auto* cue = dynamic_cast<PluginSnapshotCue*> (holder->getChild (0));
    ASSERT_NE (cue, nullptr);
    EXPECT_EQ ((juce::uint32) cue->getSnapshotId(), rig.listOf (keys).getSnapshot (0)->getUid());
    EXPECT_EQ (cue->getTargetProcessor (&rig.data()), keys);
    view.setCueList (nullptr);
}
