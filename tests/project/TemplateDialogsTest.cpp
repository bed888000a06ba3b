/*
 * Drives the template browser and the new template form directly and checks the rows and texts
 * they hold. For the browser the order matters: fill the folder, construct the browser, then run
 * the message loop through waitForRows before reading rows. The form's editors are reached by
 * component name.
 */
#include "ProjectRig.h"
#include "project/templates/NewTemplateComponent.h"
#include "project/templates/TemplateBrowser.h"

#include <gtest/gtest.h>

using namespace projecttest;

namespace
{
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent, const juce::String& name)
{
    // Looks at direct children only and stops at the first with that name; if it has another type
    // the cast gives nullptr, so callers check the result.
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return dynamic_cast<ComponentType*> (child);

    return nullptr;
}

// The folder is scanned on the browser's own thread; its rows arrive through
// the message loop.
void waitForRows (TemplateBrowser& browser, int rows)
{
    // Gives up after 500 rounds of 10 ms, about five seconds, without failing, so the caller must
    // assert the row count itself.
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
        // The test does not count on the order of the two files, so each row is recognised by its
        // name.
        const bool isTemplate = row["Name"].toString() == "Band";
        EXPECT_TRUE (isTemplate || row["Name"].toString() == "notes");
        EXPECT_EQ (row["description"].toString(), isTemplate ? "Two chains for the band" : "");
        EXPECT_EQ (row["Path"].toString(), rig.file (isTemplate ? "Band.RACK2" : "notes.txt").getFullPathName());
    }

    // Nothing selected and "Empty Project" both mean an empty project.
    EXPECT_EQ (browser.getSelectedTemplatePath(), "");
    browser.getListBox().selectRow (0);
    EXPECT_EQ (browser.getSelectedTemplatePath(), "");
    // List box rows and children of the template list share their index, so row 1 must give the
    // path of child 1, whichever file that is.
    browser.getListBox().selectRow (1);
    EXPECT_EQ (browser.getSelectedTemplatePath(), rows.getChild (1)["Path"].toString());
}

TEST (TemplateBrowser, AnEmptyFolderOffersOnlyAnEmptyProject)
{
    ProjectRig rig;
    TemplateBrowser browser (rig.folder);
    // One row more than expected, so the wait runs its full time and a stray second row has the
    // chance to show up.
    waitForRows (browser, 2);
    ASSERT_EQ (browser.getNumRows(), 1);
    EXPECT_EQ (browser.getTemplateList().getChild (0)["Name"].toString(), "Empty Project");
}

TEST (NewTemplateComponent, AnEmptyNameBecomesNewTemplate)
{
    NewTemplateComponent content;
    auto* name = findChild<juce::TextEditor> (content, "nameEditor");
    auto* description = findChild<juce::TextEditor> (content, "descEditor");
    ASSERT_NE (name, nullptr);
    ASSERT_NE (description, nullptr);

    // Nothing has been typed yet, so this is the fallback name.
    EXPECT_EQ (content.getTemplateName(), "New Template");

    name->setText ("Festival");
    description->setText ("Main stage\nwith the horn section");
    EXPECT_EQ (content.getTemplateName(), "Festival");
    EXPECT_EQ (content.getDescription(), "Main stage\nwith the horn section");
}
