#include "PluginPickerRig.h"

#include "support/UiTestHarness.h"
#include "ui/plugins/PluginMenuComponent.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"

// The picker panel: its children and their places, the sort and display
// settings it restores and stores, which choice it hands over, and the Return
// key in a call-out box on the virtual screen.

using pickertest::PickerModel;

namespace
{
struct PickerFixture
{
    PickerFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }

    ~PickerFixture()
    {
        picker.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    static juce::Array<juce::PluginDescription> known()
    {
        juce::Array<juce::PluginDescription> types (pickertest::vst3Types());
        types.addArray (pickertest::lv2Types());
        return types;
    }

    // A new picker with its stored settings applied.
    PluginMenuComponent& open()
    {
        picker = std::make_unique<PluginMenuComponent> (model.data.get(), model.manager());
        ui::pumpMessages (50);
        return *picker;
    }

    juce::ComboBox& combo (int index) { return *dynamic_cast<juce::ComboBox*> (picker->getChildComponent (index)); }

    PickerModel model { known(), { pickertest::vst3 (testplugins::Kind::midi).createIdentifierString() } };
    HalvornLookAndFeel look;
    std::unique_ptr<PluginMenuComponent> picker;
};

constexpr int sortComboIndex = 4;
constexpr int viewComboIndex = 6;
} // namespace

TEST (PluginMenuComponent, ChildrenSitWhereTheyBelong)
{
    PickerFixture fixture;
    auto& picker = fixture.open();

    juce::StringArray names;

    for (auto* child : picker.getChildren())
        names.add (child->getName());

    EXPECT_EQ (names, juce::StringArray ({ "pluginList", "searchField", "sortLabel", "", "sortCombo", "showLabel", "sortCombo" }));
    EXPECT_EQ (picker.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (picker.getPluginList().getBounds(), juce::Rectangle<int> (0, 26, 487, 373));
    EXPECT_EQ (picker.getRecentPlugins().getBounds(), juce::Rectangle<int> (487, 26, 113, 374));
    EXPECT_EQ (picker.getSearchField().getBounds(), juce::Rectangle<int> (1, 2, 150, 20));

    int w = 0, h = 0;
    picker.getIdealSize (w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (600, 600));

    // The labels' texts fit, and read on the panel.
    for (int index : { 2, 5 })
    {
        auto* label = dynamic_cast<juce::Label*> (picker.getChildComponent (index));
        ASSERT_NE (label, nullptr);
        EXPECT_TRUE (ui::labelTextFits (*label));
    }

    const auto image = ui::paintComponent (picker);
    EXPECT_GE (ui::strongestContrast (image, picker.getChildComponent (2)->getBounds(), juce::Colour (0xff313131)), 4.5);
    EXPECT_GE (ui::strongestContrast (image, picker.getSearchField().getBounds().reduced (2), juce::Colour (0xff636363)), 4.5);
    ui::saveImage (image, "plugin-picker-panel.png");
}

// Without stored settings: by vendor, as tiles. "Name" is stored as 1 and the
// next picker opens alphabetical; each sort item maps to the list's order.
TEST (PluginMenuComponent, SortAndDisplayComeBackFromTheSettings)
{
    PickerFixture fixture;
    auto& picker = fixture.open();
    EXPECT_EQ (fixture.combo (sortComboIndex).getSelectedItemIndex(), 3);
    EXPECT_EQ (picker.getPluginList().getSortType(), 1);
    EXPECT_TRUE (picker.getPluginList().isThumbnailView());

    const std::pair<int, int> mapping[] = { { 0, 0 }, { 1, 2 }, { 2, 3 }, { 3, 1 } };

    for (const auto& [index, sortType] : mapping)
    {
        fixture.combo (sortComboIndex).setSelectedItemIndex (index, juce::sendNotificationSync);
        EXPECT_EQ (picker.getPluginList().getSortType(), sortType) << index;
        EXPECT_EQ (fixture.model.settings.get().getIntValue (PluginMenuComponent::sortTypeKey, -5), index);
    }

    fixture.combo (sortComboIndex).setSelectedItemIndex (1, juce::sendNotificationSync);
    fixture.combo (viewComboIndex).setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (fixture.model.settings.get().getIntValue (PluginMenuComponent::viewTypeKey, -5), 0);

    auto& again = fixture.open();
    EXPECT_EQ (again.getPluginList().getSortType(), 2);
    EXPECT_FALSE (again.getPluginList().isThumbnailView());

    // A stored index that names no item selects nothing and keeps the order.
    fixture.model.settings.get().setValue (PluginMenuComponent::sortTypeKey, 9);
    auto& odd = fixture.open();
    EXPECT_EQ (fixture.combo (sortComboIndex).getSelectedItemIndex(), -1);
    EXPECT_EQ (odd.getPluginList().getSortType(), 0);
}

// A new order shows the whole list again; the search text stays in the field.
TEST (PluginMenuComponent, ChangingTheOrderDropsTheFilterButKeepsTheText)
{
    PickerFixture fixture;
    auto& picker = fixture.open();
    fixture.combo (viewComboIndex).setSelectedItemIndex (0, juce::sendNotificationSync);

    picker.getSearchField().setText ("gain", true);
    ui::pumpMessages (50);
    auto* root = picker.getPluginList().getRootItem();
    EXPECT_EQ (root->getNumSubItems(), 2); // the match and the empty grid row

    fixture.combo (sortComboIndex).setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (root->getNumSubItems(), PickerFixture::known().size() + 1);
    EXPECT_EQ (picker.getSearchField().getText(), "gain");
}

// A list row beats a recent tile; a selected folder row is no choice, so the
// recent tile counts then. Resetting drops both.
TEST (PluginMenuComponent, TheListsRowWinsOverARecentTile)
{
    PickerFixture fixture;
    auto& picker = fixture.open();
    fixture.combo (viewComboIndex).setSelectedItemIndex (0, juce::sendNotificationSync);
    fixture.combo (sortComboIndex).setSelectedItemIndex (3, juce::sendNotificationSync);

    auto& recent = picker.getRecentPlugins().getGrid();
    ASSERT_EQ (recent.getNumCells(), 1);
    const auto midi = pickertest::vst3 (testplugins::Kind::midi);

    // A click on the recent tile, as the grid takes it.
    auto* cell = recent.getCell (0);
    juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            cell, cell, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    recent.mouseUp (click);
    ASSERT_TRUE (picker.hasSelectedPlugin());
    EXPECT_EQ (picker.getSelectedPlugin()->descriptiveName, midi.descriptiveName);

    auto* folder = picker.getPluginList().getRootItem()->getSubItem (0);
    folder->setSelected (true, true);
    EXPECT_EQ (picker.getSelectedPlugin()->descriptiveName, midi.descriptiveName);

    picker.getSearchField().setText ("gain", true);
    ui::pumpMessages (50);
    EXPECT_EQ (picker.getSelectedPlugin()->descriptiveName, pickertest::vst3 (testplugins::Kind::gain).descriptiveName);

    picker.resetChoice();
    EXPECT_FALSE (picker.hasSelectedPlugin());
    EXPECT_EQ (picker.getSelectedPlugin(), nullptr);
}

// In a call-out box: "gain" and Return pick the first match; Return on a
// folder row leaves the box open, Escape then closes it with nothing chosen.
TEST (PluginMenuComponent, ReturnPicksTheFirstMatchInTheCallOut)
{
    KS_REQUIRE_DISPLAY();
    PickerFixture fixture;
    auto& picker = fixture.open();
    fixture.combo (viewComboIndex).setSelectedItemIndex (0, juce::sendNotificationSync);

    {
        juce::CallOutBox box (picker, { 300, 300, 10, 10 }, nullptr);
        ui::whenModal ([&] (juce::Component&)
        {
            ui::pumpMessages (100);
            const auto field = ui::screenCentreOf (picker.getSearchField());
            ui::clickAt (field.x, field.y);
            ui::pumpMessages (100);
            ui::typeKeys (picker, { "g", "a", "i", "n", "Return" });

            pickertest::expectClosed (box);
        });
        box.runModalLoop();
    }

    ASSERT_TRUE (picker.hasSelectedPlugin());
    EXPECT_EQ (picker.getSelectedPlugin()->descriptiveName, pickertest::vst3 (testplugins::Kind::gain).descriptiveName);

    picker.resetChoice();
    picker.getSearchField().setText ({}, true);
    ui::pumpMessages (50);
    picker.getPluginList().getRootItem()->getSubItem (0)->setSelected (true, true);
    auto stillOpen = false;

    {
        juce::CallOutBox box (picker, { 300, 300, 10, 10 }, nullptr);
        ui::whenModal ([&] (juce::Component& modal)
        {
            ui::pumpMessages (100);
            picker.getPluginList().grabKeyboardFocus();
            ui::pressKey (modal, juce::KeyPress (juce::KeyPress::returnKey));
            ui::pumpMessages (100);
            stillOpen = modal.isCurrentlyModal();
            ui::pressKey (modal, juce::KeyPress (juce::KeyPress::escapeKey));
            pickertest::expectClosed (modal);
        });
        box.runModalLoop();
    }

    EXPECT_TRUE (stillOpen);
    EXPECT_FALSE (picker.hasSelectedPlugin());
}
