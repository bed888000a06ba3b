#include "AppWindowRig.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginListFile.h"
#include "processors/plugins/PluginManager.h"
#include "support/TestPlugins.h"
#include "ui/plugins/PluginGrid.h"
#include "ui/plugins/PluginMenuComponent.h"

#include <gtest/gtest.h>

// The plug-in picker in the running main window, opened by "Add Plugin" in
// the Plugins menu as a user opens it, answered with real keys and clicks on
// the virtual screen: the chosen plug-in lands in the rig.

namespace
{
juce::PluginDescription gainType() { return testplugins::describe (testplugins::Kind::gain); }

// The known list and recent list the program finds at start-up, and one
// picture in "Thumbnails/" (made by ImageMagick); all gone afterwards.
struct KnownPlugins
{
    KnownPlugins()
    {
        juce::KnownPluginList list;

        for (auto kind : { testplugins::Kind::gain, testplugins::Kind::latency, testplugins::Kind::midi, testplugins::Kind::sidechain })
            list.addType (testplugins::describe (kind));

        juce::LV2PluginFormat lv2;

        for (const auto* uri : { "http://gareus.org/oss/lv2/balance", "http://drobilla.net/plugins/mda/Delay" })
        {
            juce::OwnedArray<juce::PluginDescription> found;
            lv2.findAllTypesForFile (found, uri);

            for (auto* type : found)
                list.addType (*type);
        }

        EXPECT_TRUE (PluginListFile::update (PluginListFile::getDefaultFile(), [&] (juce::PropertiesFile& file)
        {
            file.setValue (PluginListFile::knownListKey, list.createXml().get());
            file.setValue ("RecentPlugin0", testplugins::describe (testplugins::Kind::midi).createIdentifierString());
            file.setValue ("RecentPlugin1", gainType().createIdentifierString());
        }));

        picture = PluginGrid::PluginGridCell::getThumbnailFiles (gainType())[0];
        picture.getParentDirectory().createDirectory();
        juce::ChildProcess convert;
        EXPECT_TRUE (convert.start (juce::StringArray { "convert", "-size", "96x96", "gradient:#30c0a0-#2050d0", picture.getFullPathName() }));
        convert.waitForProcessToFinish (10000);
        EXPECT_TRUE (picture.existsAsFile());
    }

    ~KnownPlugins()
    {
        PluginListFile::getDefaultFile().deleteFile();
        picture.getParentDirectory().deleteRecursively();
    }

    juce::File picture;
};

// Runs "Add Plugin" from the Plugins menu; the action meets the open picker.
void addPluginThroughThePicker (AppWindowRig& rig, std::function<void (PluginMenuComponent&)> action)
{
    auto* picker = rig.ui().getPluginMenu();
    ASSERT_NE (picker, nullptr);

    ui::whenModal ([picker, action] (juce::Component& modal)
    {
        EXPECT_NE (dynamic_cast<juce::CallOutBox*> (&modal), nullptr);
        EXPECT_TRUE (modal.isParentOf (picker));
        ui::pumpMessages (200);
        action (*picker);

        // Never hang: a box still open fails the test and is ended.
        if (! ui::pumpUntil ([&modal] { return ! modal.isCurrentlyModal(); }, 3000))
        {
            ADD_FAILURE() << "the picker stayed open";
            modal.exitModalState (-1);
        }
    });
    rig.ui().menuItemSelected (UiComponent::addPluginItem, 1);
}

// The main window over the known plug-ins, its picker in one display mode
// (0 text, 1 thumbnails).
class PluginPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KS_REQUIRE_DISPLAY();
        known = std::make_unique<KnownPlugins>();
        window = std::make_unique<AppWindowRig>();
    }

    void TearDown() override
    {
        window.reset();
        known.reset();
    }

    PluginMenuComponent* openWithView (int viewIndex)
    {
        if (! rig().jack.isRunning())
        {
            ADD_FAILURE() << rig().jack.getProblem();
            return nullptr;
        }

        auto* picker = rig().ui().getPluginMenu();

        if (picker != nullptr)
        {
            ui::pumpMessages (100);
            dynamic_cast<juce::ComboBox&> (*picker->getChildComponent (6)).setSelectedItemIndex (viewIndex, juce::sendNotificationSync);
        }

        return picker;
    }

    void expectOneGainPlugin()
    {
        auto* plugins = rig().data().getPluginManager();
        ASSERT_EQ (plugins->getNumPlugins(), 1);
        EXPECT_EQ (plugins->getPlugin (0)->getName(), gainType().name);
    }

    AppWindowRig& rig() { return *window; }

    std::unique_ptr<KnownPlugins> known;
    std::unique_ptr<AppWindowRig> window;
};
} // namespace

// In the text view, "gain" and Return add the VST3 gain plug-in. The picker
// takes 60 % x 70 % of the main window.
TEST_F (PluginPicker, TypingGainAndReturnAddsTheGainPlugin)
{
    ASSERT_NE (openWithView (0), nullptr);

    addPluginThroughThePicker (rig(), [this] (PluginMenuComponent& shown)
    {
        EXPECT_EQ (shown.getWidth(), juce::roundToInt (rig().window->getWidth() * 0.6));
        EXPECT_EQ (shown.getHeight(), juce::roundToInt (rig().window->getHeight() * 0.7));
        ui::typeKeys (shown, { "g", "a", "i", "n", "Return" });
    });

    expectOneGainPlugin();
}

// In the thumbnail view a click on a tile adds its plug-in. The picture,
// the badges and the recent strip are on the screenshot.
TEST_F (PluginPicker, AClickOnATileAddsItsPlugin)
{
    ASSERT_NE (openWithView (1), nullptr);

    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-picker.png");
    juce::Rectangle<int> tile;

    addPluginThroughThePicker (rig(), [&png, &tile] (PluginMenuComponent& shown)
    {
        // "test" leaves one grid of the four test plug-ins.
        ui::typeKeys (shown, { "t", "e", "s", "t" });
        PluginGrid* grid = nullptr;
        ASSERT_TRUE (ui::pumpUntil ([&] {
            auto* root = shown.getPluginList().getRootItem();
            auto* row = root->getNumSubItems() > 0 ? dynamic_cast<PluginListTree::ThumbnailListItem*> (root->getSubItem (0)) : nullptr;
            grid = row != nullptr ? row->getGrid() : nullptr;
            return grid != nullptr && grid->getNumCells() == 4 && grid->getCell (0)->isShowing();
        }));

        PluginGrid::PluginGridCell* gain = nullptr;

        for (int i = 0; i < grid->getNumCells(); ++i)
            if (grid->getCell (i)->getDescription().name == gainType().name)
                gain = grid->getCell (i);

        ASSERT_NE (gain, nullptr);
        ASSERT_TRUE (ui::pumpUntil ([&] { return gain->getThumbnail().isValid(); }));
        ui::pumpMessages (300);
        EXPECT_TRUE (ui::takeScreenshot (png));

        tile = gain->getScreenBounds();
        const auto at = ui::screenCentreOf (*gain);
        ui::clickAt (at.x, at.y);
    });

    expectOneGainPlugin();

    // The picture is on the screen where the tile was.
    const auto shot = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (shot.isValid());
    const auto centre = shot.getPixelAt (tile.getCentreX(), tile.getY() + 2 + (tile.getHeight() - 19) / 2);
    EXPECT_GT (juce::jmax (centre.getGreen(), centre.getBlue()), centre.getRed() + 40) << centre.toString();
}
