#include "../project/ProjectRig.h"
#include "ui/project/NewTemplateComponent.h"
#include "ui/project/TemplateBrowser.h"

#include "project/ProjectDialogs.h"
#include "project/files/ProjectStream.h"
#include "support/HangWatchdog.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace projecttest;

namespace
{
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return dynamic_cast<ComponentType*> (child);

    return nullptr;
}

// The folder is scanned on the browser's own thread; its rows arrive through
// the message loop.
void waitForRows (TemplateBrowser& browser, int rows)
{
    for (int i = 0; i < 500 && browser.getNumRows() < rows; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

TEST (TemplateBrowser, ListsEmptyProjectThenEveryFileWithItsDescription)
{
    ProjectRig rig;
    rig.project().setDescription ("Two chains for the band");
    ASSERT_TRUE (rig.project().doSaveProject (rig.file ("Band.RACK2"), false, true));
    ASSERT_TRUE (rig.file ("notes.txt").replaceWithText ("not a project"));

    TemplateBrowser browser (rig.folder);
    waitForRows (browser, 3);

    const auto& rows = browser.getTemplateList();
    ASSERT_EQ (rows.getNumChildren(), 3);
    EXPECT_EQ (rows.getChild (0)["Name"].toString(), "Empty Project");
    EXPECT_EQ (rows.getChild (0)["Path"].toString(), "");

    for (int i = 1; i < 3; ++i)
    {
        const auto row = rows.getChild (i);
        const bool isTemplate = row["Name"].toString() == "Band";
        EXPECT_TRUE (isTemplate || row["Name"].toString() == "notes");
        EXPECT_EQ (row["description"].toString(), isTemplate ? "Two chains for the band" : "");
        EXPECT_EQ (row["Path"].toString(), rig.file (isTemplate ? "Band.RACK2" : "notes.txt").getFullPathName());
    }

    // Nothing selected and "Empty Project" both mean an empty project.
    EXPECT_EQ (browser.getSelectedTemplatePath(), "");
    browser.getListBox().selectRow (0);
    EXPECT_EQ (browser.getSelectedTemplatePath(), "");
    browser.getListBox().selectRow (1);
    EXPECT_EQ (browser.getSelectedTemplatePath(), rows.getChild (1)["Path"].toString());
}

TEST (TemplateBrowser, AnEmptyFolderOffersOnlyAnEmptyProject)
{
    ProjectRig rig;
    TemplateBrowser browser (rig.folder);
    waitForRows (browser, 2);
    ASSERT_EQ (browser.getNumRows(), 1);
    EXPECT_EQ (browser.getTemplateList().getChild (0)["Name"].toString(), "Empty Project");
}

// What the project reader would refuse unread is no template: a file over its
// size limit (sparse here, so it costs no disk) and a pipe, which would hold
// the scan in open().
TEST (TemplateBrowser, FilesTheReaderRefusesUnreadAreNotListed)
{
    ProjectRig rig;
    ASSERT_TRUE (rig.project().doSaveProject (rig.file ("Band.RACK2"), false, true));
    const auto huge = rig.file ("Huge.RACK2");
    ASSERT_TRUE (huge.create());
    ASSERT_EQ (truncate (huge.getFullPathName().toRawUTF8(), ProjectStream::maxFileBytes + 1), 0);
    ASSERT_EQ (mkfifo (rig.file ("Pipe.RACK2").getFullPathName().toRawUTF8(), 0600), 0);

    HangWatchdog watchdog ("listing a templates folder with a pipe in it");
    TemplateBrowser browser (rig.folder);
    waitForRows (browser, 2);
    // Once the folder was scanned, give a further row the time to arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    ASSERT_EQ (browser.getNumRows(), 2);
    EXPECT_EQ (browser.getTemplateList().getChild (1)["Name"].toString(), "Band");
}

// A description as long as a file may make it is cut to what the row shows
// before it is laid out: drawn whole it took gigabytes and half a minute.
TEST (TemplateBrowser, AVeryLongDescriptionIsCutBeforeItIsDrawn)
{
    ProjectRig rig;
    rig.project().setDescription (juce::String::repeatedString ("Main stage ", 800000));
    ASSERT_TRUE (rig.project().doSaveProject (rig.file ("Band.RACK2"), false, true));
    rig.project().setDescription ({});

    TemplateBrowser browser (rig.folder);
    waitForRows (browser, 2);
    ASSERT_EQ (browser.getNumRows(), 2);
    ASSERT_GT (browser.getTemplateList().getChild (1)["description"].toString().length(), 8000000);

    juce::Image image (juce::Image::ARGB, 396, 48, true);
    juce::Graphics g (image);

    {
        HangWatchdog watchdog ("drawing a row with a long description", 2);
        browser.getListBox().getModel()->paintListBoxItem (1, g, 396, 48, false);
    }

    // The start of the description is there, in the row's grey.
    auto greyPixels = 0;

    for (int y = 24; y < 48; ++y)
        for (int x = 8; x < 100; ++x)
            if (image.getPixelAt (x, y).getRed() > 0x60)
                ++greyPixels;

    EXPECT_GT (greyPixels, 20);
}

TEST (NewTemplateComponent, AnEmptyNameBecomesNewTemplate)
{
    NewTemplateComponent content;
    auto* name = findChild<juce::TextEditor> (content, "nameEditor");
    auto* description = findChild<juce::TextEditor> (content, "descEditor");
    ASSERT_NE (name, nullptr);
    ASSERT_NE (description, nullptr);

    EXPECT_EQ (content.getTemplateName(), "New Template");

    name->setText ("Festival");
    description->setText ("Main stage\nwith the horn section");
    EXPECT_EQ (content.getTemplateName(), "Festival");
    EXPECT_EQ (content.getDescription(), "Main stage\nwith the horn section");
}

// The "New Template" window has the keys in its name field however late the
// window system gives it the focus. Under a window manager a new window can
// take the keyboard only once it has been mapped, a while after it showed on
// a busy machine: the focus then comes with nothing in the window holding
// the keyboard. Here the focus leaves the dialog for the screen's root while
// nothing in the dialog holds the keyboard, and comes back, as X tells it;
// then "Zed" is typed, and Save keeps it, while Escape typed in the field
// closes the window as before.
TEST (NewTemplateWindow, TheNameTakesTheKeysWhenTheFocusComesLate)
{
    KS_REQUIRE_DISPLAY();
    const auto root = ui::runTool ({ "xwininfo", "-root" }).fromFirstOccurrenceOf ("Window id: ", false, false).upToFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (root.startsWith ("0x")) << "no root window id from xwininfo";
    const auto focusOn = [] (const juce::String& window)
    {
        ui::runTool ({ "xdotool", "windowfocus", "--sync", window });
    };

    for (const juce::String way : { "Save", "Escape" })
    {
        SCOPED_TRACE (way);
        juce::String typedName;
        ui::whenModal ([&] (juce::Component& modal)
        {
            const auto dialog = ui::windowIdOf (modal);
            ASSERT_NE (dialog, 0ul);

            if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                focused->giveAwayKeyboardFocus();

            focusOn (root);
            focusOn (juce::String (dialog));
            ui::typeKeys (modal, { "shift+z", "e", "d" });
            auto* field = findChild<juce::TextEditor> (*ui::findChild<NewTemplateComponent> (modal), "nameEditor");
            ASSERT_NE (field, nullptr);
            EXPECT_TRUE (ui::pumpUntil ([&] { return field->getText() == "Zed"; }, 10000)) << "the name holds \"" << field->getText() << "\"";
            typedName = field->getText();

            if (way == "Save")
            {
                ui::pressButton (modal, "Save");
                return;
            }

            ui::typeKeys (modal, { "Escape" });

            if (! ui::pumpUntil ([&] { return ! modal.isCurrentlyModal(); }, 10000))
            {
                ADD_FAILURE() << "Escape typed in the name left the window open for 10 s";
                modal.exitModalState (1);
            }
        });

        juce::String name, description;
        const auto saved = ProjectDialogs::askTemplate (name, description);
        EXPECT_EQ (typedName, "Zed");

        if (way == "Save")
        {
            EXPECT_TRUE (saved);
            EXPECT_EQ (name, "Zed");
        }
        else
        {
            EXPECT_FALSE (saved) << "Escape typed in the name closes the window";
        }
    }
}

// A modifier whose release the program never saw sticks to no later key.
// Control goes down in another window of the program and its release is
// never sent there, as with the keys that open a window, released once the
// new window has the focus; Escape typed into the "New Template" window then
// closes it, rather than reading as Ctrl+Escape.
TEST (NewTemplateWindow, EscapeClosesItAfterAModifierReleaseWentUnseen)
{
    KS_REQUIRE_DISPLAY();
    juce::Component other;
    other.setSize (200, 100);
    ui::TestWindow elsewhere (other, nullptr, { 700, 600 });

    ui::whenModal ([&] (juce::Component& modal)
    {
        ui::runTool ({ "xdotool", "keydown", "--window", juce::String (ui::windowIdOf (elsewhere.window)), "ctrl" });
        EXPECT_TRUE (ui::pumpUntil ([] { return juce::ModifierKeys::currentModifiers.isCtrlDown(); }, 10000))
            << "the program never saw Control go down";

        ui::typeKeys (modal, { "Escape" });

        if (! ui::pumpUntil ([&] { return ! modal.isCurrentlyModal(); }, 10000))
        {
            ADD_FAILURE() << "Escape left the window open for 10 s, with Control "
                          << (juce::ModifierKeys::currentModifiers.isCtrlDown() ? "still held" : "let go");
            modal.exitModalState (1);
        }
    });

    juce::String name, description;
    EXPECT_FALSE (ProjectDialogs::askTemplate (name, description));
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isCtrlDown());
}
