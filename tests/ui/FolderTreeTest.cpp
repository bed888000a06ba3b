#include "../support/UiTestHarness.h"
#include "ui/toolkit/lists/FolderItem.h"
#include "ui/toolkit/lists/FolderTree.h"
#include "ui/toolkit/lists/FolderTreeItem.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

namespace
{
struct Content : public FolderTreeItem
{
    explicit Content (juce::String n) : itemName (std::move (n)) {}
    juce::String getUniqueName() const override { return itemName; }
    bool mightContainSubItems() override { return false; }
    juce::String itemName;
};

// A tree as the panels build it: the owner fills the root with its content
// items, flat, then loads the stored folders.
struct FolderTestTree : public FolderTree
{
    explicit FolderTestTree (juce::StringArray items = {})
    {
        for (auto& n : items)
            root.addSubItem (new Content (n));

        setRootItem (&root);
    }

    ~FolderTestTree() override { setRootItem (nullptr); }

    void addNewFolder (const juce::String& n) override { root.createNewFolder (n); }
    void deleteFolder (FolderItem*, bool) override {}
    void itemMoved (juce::TreeViewItem* item, int index) override { moves.add (item->getUniqueName() + "@" + juce::String (index)); }

    FolderItem root { "root" };
    juce::StringArray moves;
};

// The folder's items by name, folders in brackets: "a [Drums: b [Kicks: c]] d".
juce::String describeFolder (juce::TreeViewItem& folder)
{
    juce::StringArray parts;

    for (int i = 0; i < folder.getNumSubItems(); ++i)
    {
        auto* item = folder.getSubItem (i);

        if (auto* sub = dynamic_cast<FolderItem*> (item))
            parts.add ("[" + sub->name + ": " + describeFolder (*sub) + "]");
        else
            parts.add (item->getUniqueName());
    }

    return parts.joinIntoString (" ");
}

void dropSelection (juce::TreeViewItem& target, int insertIndex)
{
    juce::DragAndDropTarget::SourceDetails details ("ListFolder0", nullptr, {});
    target.itemDropped (details, insertIndex);
}
} // namespace

TEST (FolderTree, NestedFoldersRoundTripWithTheirOrder)
{
    FolderTestTree tree ({ "a", "b", "c", "d", "e" });
    auto* drums = tree.root.addSubFolder ("Drums");
    auto* kicks = drums->addSubFolder ("Kicks");
    drums->itemsDropped ({ tree.root.findContentItem ("d") }, -1);
    kicks->itemsDropped ({ tree.root.findContentItem ("b") }, -1);
    kicks->itemsDropped ({ tree.root.findContentItem ("a") }, -1);
    ASSERT_EQ (describeFolder (tree.root), "c e [Drums: [Kicks: b a] d]");

    juce::ValueTree stored ("uiComp");
    tree.saveFolders (stored);
    EXPECT_EQ (stored["contentType"].toString(), "folder");
    EXPECT_EQ (stored["ID"].toString(), "root-" + juce::String (tree.root.idInt));
    EXPECT_EQ (stored.getChild (0).getType().toString(), "contentc");
    EXPECT_EQ (stored.getChild (0)["contentType"].toString(), "item");
    EXPECT_EQ (stored.getChild (2).getType().toString(), "sub");
    EXPECT_EQ (stored.getChild (2).getChild (0).getType().toString(), "sub");
    EXPECT_EQ ((int) stored.getChild (2)["idInt"], drums->idInt);

    FolderTestTree reloaded ({ "a", "b", "c", "d", "e" });
    reloaded.loadFolders (stored);
    EXPECT_EQ (describeFolder (reloaded.root), "c e [Drums: [Kicks: b a] d]");

    juce::ValueTree again ("uiComp");
    reloaded.saveFolders (again);
    EXPECT_TRUE (again.isEquivalentTo (stored));
}

TEST (FolderTree, LoadingToleratesMissingKeysAndVanishedItems)
{
    juce::ValueTree folder ("sub");
    folder.setProperty ("contentType", "folder", nullptr); // no "name", no "idInt"
    folder.appendChild (juce::ValueTree ("contentgone", {}, {}).setProperty ("ID", "gone", nullptr).setProperty ("contentType", "item", nullptr), nullptr);
    folder.appendChild (juce::ValueTree ("contentb").setProperty ("ID", "b", nullptr), nullptr); // no "contentType": an item
    folder.appendChild (juce::ValueTree ("x").setProperty ("ID", "a", nullptr).setProperty ("contentType", "Folder", nullptr), nullptr);

    juce::ValueTree stored ("uiComp");
    stored.setProperty ("name", "Top", nullptr).setProperty ("idInt", -42, nullptr).setProperty ("contentType", "folder", nullptr);
    stored.appendChild (folder, nullptr);

    FolderTestTree tree ({ "a", "b", "c" });
    tree.loadFolders (stored);

    EXPECT_EQ (tree.root.name, "Top");
    EXPECT_EQ (tree.root.getUniqueName(), "Top--42");
    EXPECT_EQ (describeFolder (tree.root), "c [Unknown Folder: b a]");
    EXPECT_EQ (tree.moves, juce::StringArray ({ "b@-1", "a@-1" }));
}

TEST (FolderTree, DroppedItemsLandAtTheInsertIndexInOrder)
{
    struct Case { int insertIndex; juce::String expected; juce::StringArray moves; };

    for (const auto& c : { Case { 2, "x0 x1 A B C x2", { "A@2", "B@3", "C@4" } },
                           // Past the end: each is appended in turn.
                           Case { 9, "x0 x1 x2 A B C", { "A@9", "B@9", "C@9" } } })
    {
        FolderTestTree tree ({ "s0", "s1", "s2", "s3", "s4", "A", "B", "C", "x0", "x1", "x2" });
        auto* target = tree.root.addSubFolder ("Target");
        // Rows shown, so that selection and tree order work as in a window.
        tree.setSize (200, 400);

        for (auto* n : { "x0", "x1", "x2" })
            target->itemsDropped ({ tree.root.findContentItem (n) }, -1);

        tree.moves.clear();
        ASSERT_EQ (tree.root.findContentItem ("A")->getIndexInParent(), 5);

        for (auto* n : { "A", "B", "C" })
            tree.root.findContentItem (n)->setSelected (true, false);

        dropSelection (*target, c.insertIndex);
        EXPECT_EQ (describeFolder (*target), c.expected) << c.insertIndex;
        EXPECT_EQ (tree.moves, c.moves) << c.insertIndex;
    }
}

// Whether the selection sits above or below the insert point, and in the
// target folder or another one, it lands there in its own order.
TEST (FolderTree, DroppedSelectionsKeepTheirOrderFromAnyPlace)
{
    struct Case { const char* what; juce::StringArray rootItems; bool intoSubFolder; int insertIndex; juce::String expected; };

    for (const auto& c : { Case { "from the top of another folder", { "A", "B", "C" }, true, 2, "x0 x1 A B C x2" },
                           Case { "down within the same folder", { "A", "B", "C", "x0", "x1", "x2" }, false, 5, "x0 x1 A B C x2" },
                           Case { "up within the same folder", { "x0", "x1", "x2", "A", "B", "C" }, false, 1, "x0 A B C x1 x2" } })
    {
        FolderTestTree tree (c.rootItems);
        tree.setSize (200, 400);
        FolderItem* target = &tree.root;

        if (c.intoSubFolder)
        {
            target = tree.root.addSubFolder ("Target");

            for (auto* n : { "x0", "x1", "x2" })
                target->addSubItem (new Content (n));
        }

        for (auto* n : { "A", "B", "C" })
            tree.root.findContentItem (n)->setSelected (true, false);

        dropSelection (*target, c.insertIndex);
        EXPECT_EQ (describeFolder (*target), c.expected) << c.what;
    }
}

TEST (FolderTree, DropsThatWouldLoseItemsAreRefused)
{
    FolderTestTree tree ({ "a", "b" });
    auto* outer = tree.root.addSubFolder ("Outer");
    auto* middle = outer->addSubFolder ("Middle");
    auto* inner = middle->addSubFolder ("Inner");
    outer->itemsDropped ({ tree.root.findContentItem ("b") }, -1);
    tree.setSize (200, 400);
    tree.moves.clear();
    const auto before = describeFolder (tree.root);
    ASSERT_EQ (before, "a [Outer: [Middle: [Inner: ]] b]");

    // A folder dropped into its own grandchild would detach with what it holds.
    outer->setSelected (true, true);
    dropSelection (*inner, 0);
    EXPECT_EQ (describeFolder (tree.root), before);

    // Onto a selected folder, or one whose parent is selected: nothing moves.
    tree.root.findContentItem ("a")->setSelected (true, false);
    dropSelection (*outer, 0);
    dropSelection (*middle, 0);
    EXPECT_EQ (describeFolder (tree.root), before);
    EXPECT_TRUE (tree.moves.isEmpty());

    // A selected item travels with its selected folder, not on its own.
    auto* other = tree.root.addSubFolder ("Other");
    outer->setSelected (true, true);
    tree.root.findContentItem ("b")->setSelected (true, false);
    dropSelection (*other, -1);
    EXPECT_EQ (describeFolder (tree.root), "a [Other: [Outer: [Middle: [Inner: ]] b]]");
    EXPECT_EQ (tree.moves.size(), 1);

    // A load entry naming a folder's own ancestor cannot make a cycle either.
    tree.moves.clear();
    inner->itemsDropped ({ other }, -1);
    EXPECT_EQ (describeFolder (tree.root), "a [Other: [Outer: [Middle: [Inner: ]] b]]");
}

TEST (FolderTree, ClicksNearTheMarkToggleAFolderAndFurtherRightOnlySelect)
{
    KS_REQUIRE_DISPLAY();
    FolderTestTree tree ({ "a" });
    auto* folder = tree.root.addSubFolder ("Drums");
    folder->itemsDropped ({ tree.root.findContentItem ("a") }, -1);
    folder->contextMenuDisabled = true;
    folder->setOpen (false);
    tree.setSize (200, 200);
    ui::TestWindow shown (tree);

    auto clickRow = [&] (int xFromLeft, int button)
    {
        const auto row = folder->getItemPosition (true);
        const auto onScreen = tree.getScreenPosition() + juce::Point<int> (row.getX() + xFromLeft, row.getCentreY());
        ui::clickAt (onScreen.x, onScreen.y, button);
        ui::pumpMessages (600); // apart from the next click, so none counts as a double-click
    };

    clickRow (25, 1);
    ASSERT_TRUE (ui::pumpUntil ([&] { return folder->isSelected(); }));
    ui::pumpMessages (100);
    EXPECT_FALSE (folder->isOpen());

    clickRow (8, 1);
    EXPECT_TRUE (ui::pumpUntil ([&] { return folder->isOpen(); }));

    // A menu is a window of its own on the desktop; none for a folder whose
    // context menu is switched off.
    auto& desktop = juce::Desktop::getInstance();
    const auto windows = desktop.getNumComponents();
    // The row's "show menu" action reaches the item as a right click does.
    auto showMenu = [&]
    {
        auto* row = tree.getItemComponent (folder);
        ASSERT_NE (row, nullptr);
        row->getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::showMenu);
    };

    showMenu();
    ui::pumpMessages (300);
    EXPECT_EQ (desktop.getNumComponents(), windows);

    folder->contextMenuDisabled = false;
    showMenu();
    EXPECT_TRUE (ui::pumpUntil ([&] { return desktop.getNumComponents() > windows; }));
    juce::PopupMenu::dismissAllActiveMenus();
    ui::pumpMessages (100);
    EXPECT_EQ (describeFolder (tree.root), "[Drums: a]");
}

TEST (FolderTree, FolderRowsPaintTheirStateAndMark)
{
    FolderTestTree tree ({ "a" });
    auto* folder = tree.root.addSubFolder ("Drums");
    tree.setSize (200, 200);

    // The mark takes the name's ink: white on the dark row, black on the selection.
    struct Case { bool selected, open; juce::Colour background, ink; };

    for (const auto& c : { Case { false, false, UiColours::itemBackground, UiColours::white },
                           Case { true, true, UiColours::selection, UiColours::black } })
    {
        folder->setSelected (c.selected, true);
        folder->setOpen (c.open);
        const auto row = ui::paintInto (200, 20, [&] (juce::Graphics& g) { folder->paintItem (g, 200, 20); });
        EXPECT_TRUE (ui::pixelIs (row, 195, 2, c.background));
        EXPECT_GT (ui::countInColumn (row, 11, 0, 20, c.ink, 40), 0) << "the open or closed mark";
        // The closed mark points right: its tip reaches further right than the open one's middle row.
        EXPECT_EQ (ui::pixelIs (row, 13, 11, c.ink, 60), ! c.open);
    }
}
