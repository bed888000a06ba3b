#include "AppWindowRig.h"
#include "project/LargeProjectFile.h"
#include "storage/AppSettings.h"
#include "project/ProjectDialogs.h"
#include "project/RecentProjects.h"

#include <gtest/gtest.h>

// The project's own file dialogs (the framework's browser: no desktop chooser
// is installed here) in the running main window, driven by real keys.
namespace
{
    struct BrowserParts
    {
        juce::FileBrowserComponent* browser = nullptr;
        juce::FileListComponent* list = nullptr;
        juce::ComboBox* pathBox = nullptr;
        juce::TextEditor* nameBox = nullptr;
        juce::Label* nameCaption = nullptr;
    };

    BrowserParts findParts (juce::Component& dialog)
    {
        BrowserParts parts;
        parts.browser = ui::findChild<juce::FileBrowserComponent> (dialog);

        if (parts.browser != nullptr)
        {
            parts.list = ui::findChild<juce::FileListComponent> (*parts.browser);
            parts.pathBox = ui::findChild<juce::ComboBox> (*parts.browser);

            for (auto* child : parts.browser->getChildren())
            {
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                    parts.nameBox = editor;
                else if (auto* label = dynamic_cast<juce::Label*> (child))
                    parts.nameCaption = label;
            }
        }

        return parts;
    }

    // Selects the file in the list once the list's reading thread has found it.
    bool listShows (juce::FileListComponent& list, const juce::File& file)
    {
        return ui::pumpUntil ([&]
        {
            list.setSelectedFile (file);
            return list.getSelectedFile (0) == file;
        }, 10000);
    }

    juce::Rectangle<int> rowOnScreen (juce::FileListComponent& list, int row)
    {
        // Past the icon, where the texts are.
        return list.localAreaToGlobal (list.getRowPosition (row, true)).withTrimmedLeft (32);
    }

    // Runs the steps on the next modal dialog; one the steps (or a failed
    // check among them) left open is cancelled, so the test never hangs in
    // its loop.
    void onNextDialog (std::function<void (juce::Component&)> steps)
    {
        ui::whenModal ([steps] (juce::Component& dialog)
        {
            juce::Component::SafePointer<juce::Component> open (&dialog);
            steps (dialog);

            if (! ui::pumpUntil ([&] { return open == nullptr || ! open->isCurrentlyModal(); }, 5000))
            {
                ADD_FAILURE() << "the dialog stayed open";
                open->exitModalState (0);
            }
        });
    }
} // namespace

// Saved under a typed name, a show was written without ".rack2" and Open
// (which lists "*.rack2") could not find it; the save dialog's list was black
// text on near-black. Now the dialog proposes "Untitled Project" in the
// projects folder, every text in it reads on its background, the typed name
// gets the extension, and Open lists the show.
TEST (ProjectFileDialogs, SaveProposesAReadableUntitledProjectAndOpenFindsTheTypedName)
{
    KS_REQUIRE_DISPLAY();
    getSettingsFolderFile (RecentProjects::fileName).deleteFile();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ProjectDialogs::chooseFileToSave = rig.user.saved.chooseFileToSave;

    // A show saved before makes its folder the projects folder; a sub-folder
    // gives the list a second row. Then a new, untitled project.
    const auto oldShow = rig.folder.getChildFile ("Old Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (oldShow, true, false));
    ASSERT_TRUE (rig.folder.getChildFile ("Setlists").createDirectory());
    ASSERT_TRUE (rig.project().closeProject());
    ASSERT_EQ (rig.project().getProjectFile(), juce::File());

    const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("save-project-dialog.png");
    bool dialogSeen = false;

    onNextDialog ([&] (juce::Component& dialog)
    {
        dialogSeen = true;
        const auto parts = findParts (dialog);
        ASSERT_NE (parts.list, nullptr);
        ASSERT_NE (parts.pathBox, nullptr);
        ASSERT_NE (parts.nameBox, nullptr);
        ASSERT_NE (parts.nameCaption, nullptr);
        EXPECT_EQ (dialog.getName(), "Save project");
        EXPECT_EQ (parts.browser->getRoot(), rig.folder);
        EXPECT_EQ (parts.nameBox->getText(), "Untitled Project.rack2");

        ASSERT_TRUE (listShows (*parts.list, oldShow)) << "the list never showed " << oldShow.getFullPathName();

        const auto selected = parts.list->getSelectedRow();
        // The dialog's own background beside the name box shows once the
        // dialog has reached the screen.
        const auto dialogSpot = parts.nameCaption->getScreenBounds().getTopLeft() - juce::Point<int> (0, 2);
        const auto screen = ui::takeScreenshotShowing (screenshot, [&] (const juce::Image& image)
        {
            return ui::pixelIs (image, dialogSpot.x, dialogSpot.y, parts.browser->findColour (juce::AlertWindow::backgroundColourId), 8);
        });
        ASSERT_TRUE (screen.isValid());

        const auto dialogBackground = parts.browser->findColour (juce::AlertWindow::backgroundColourId);
        const struct
        {
            const char* what;
            juce::Rectangle<int> area;
            juce::Colour background;
        } texts[] = {
            { "list row", rowOnScreen (*parts.list, selected == 0 ? 1 : 0), parts.list->findColour (juce::ListBox::backgroundColourId) },
            { "selected row", rowOnScreen (*parts.list, selected),
              parts.list->findColour (juce::DirectoryContentsDisplayComponent::highlightColourId) },
            { "path box", parts.pathBox->getScreenBounds().withTrimmedRight (parts.pathBox->getHeight()).reduced (2),
              parts.pathBox->findColour (juce::ComboBox::backgroundColourId) },
            { "name box", parts.nameBox->getScreenBounds().reduced (2), parts.nameBox->findColour (juce::TextEditor::backgroundColourId) },
            { "name caption", parts.nameCaption->getScreenBounds(), dialogBackground },
            { "Save button", ui::findButton (dialog, "Save")->getScreenBounds().reduced (3),
              dialog.findColour (juce::TextButton::buttonColourId) },
            { "Cancel button", ui::findButton (dialog, "Cancel")->getScreenBounds().reduced (3),
              dialog.findColour (juce::TextButton::buttonColourId) },
        };

        for (const auto& t : texts)
            EXPECT_GE (ui::strongestContrast (screen, t.area, t.background), 4.5) << t.what;

        // The user clicks into the name and types one without the extension.
        const auto nameSpot = ui::screenCentreOf (*parts.nameBox);
        ui::clickAt (nameSpot.x, nameSpot.y);
        ui::pumpUntil ([&] { return parts.nameBox->hasKeyboardFocus (false); });
        ui::typeKeys (dialog, { "ctrl+a", "M", "y", "space", "S", "h", "o", "w", "Return" });
    });

    ui::typeKeys (rig.ui(), { "ctrl+s" });
    const auto myShow = rig.folder.getChildFile ("My Show.rack2");
    EXPECT_TRUE (ui::pumpUntil ([&] { return myShow.existsAsFile(); }, 15000));
    EXPECT_TRUE (dialogSeen);
    EXPECT_FALSE (rig.folder.getChildFile ("My Show").exists());
    EXPECT_EQ (rig.project().getProjectFile(), myShow);
    ASSERT_TRUE (ui::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));

    // Open, in the same folder, lists it.
    bool listed = false;
    onNextDialog ([&] (juce::Component& dialog)
    {
        const auto parts = findParts (dialog);
        EXPECT_EQ (dialog.getName(), "Open project");
        listed = parts.list != nullptr && listShows (*parts.list, myShow);
        ui::pressButton (dialog, "Cancel");
    });
    ui::typeKeys (rig.ui(), { "ctrl+o" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return listed; }, 15000));
    EXPECT_TRUE (ui::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    EXPECT_EQ (rig.project().getProjectFile(), myShow);
}

// Opened by Ctrl+O, a file of 944 MB whose first section holds 900 MB of
// zeros and whose second section is damaged held the program for a minute and
// took 2.9 GB before "Can't load project". Now the refusal comes having read
// next to nothing and holding nothing more, and the show stays open.
TEST (ProjectFileDialogs, OpenRefusesALargeDamagedFileWithoutReadingOrHoldingIt)
{
    KS_REQUIRE_DISPLAY();
    getSettingsFolderFile (RecentProjects::fileName).deleteFile();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    // The show saved makes its folder the one the chooser opens in.
    const auto show = rig.folder.getChildFile ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    const auto zeroBytes = (juce::int64) 900 * 1024 * 1024;
    const auto damaged = projecttest::makeProjectWithLargeSection (rig.folder.getChildFile ("Damaged.rack2"), zeroBytes, "");

    // The refusal, once the chooser has gone: what reading the file cost
    // until it came.
    juce::int64 readBefore = 0, heldBefore = 0, read = -1, peak = -1;
    juce::String refusal;
    ProjectDialogs::warn = [&] (const juce::String& title, const juce::String&)
    {
        read = projecttest::bytesRead() - readBefore;
        peak = projecttest::peakMemory() - heldBefore;
        refusal = title;
    };

    onNextDialog ([&] (juce::Component& dialog)
    {
        const auto parts = findParts (dialog);
        ASSERT_NE (parts.list, nullptr);
        ASSERT_TRUE (listShows (*parts.list, damaged)) << "the list never showed " << damaged.getFullPathName();

        projecttest::resetPeakMemory();
        heldBefore = projecttest::memoryNow();
        readBefore = projecttest::bytesRead();
        ui::pressButton (dialog, "Open");
    });

    ui::typeKeys (rig.ui(), { "ctrl+o" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return read >= 0; }, 30000));
    EXPECT_TRUE (ui::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    EXPECT_EQ (refusal, "Can't load project");
    EXPECT_LT (read, 4 * 1024 * 1024);
    EXPECT_LT (peak, 64 * 1024 * 1024);
    EXPECT_EQ (rig.project().getProjectFile(), show);
}
