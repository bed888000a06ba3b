#include "PluginWindowRig.h"
#include "ui/plugins/NavigatorItemContent.h"
#include "ui/plugins/PluginNavigator.h"
#include "ui/toolkit/looks/UiColours.h"

using NavigatorItem = PluginNavigatorList::PluginNavigatorItem;
using RowContent = NavigatorItem::NavigatorItemContent;

namespace
{
// The panel on a window that is a drag container, as the dock panel is.
struct NavigatorHost : juce::Component, juce::DragAndDropContainer
{
    explicit NavigatorHost (PluginWindowRig& rig) : navigator (&rig.data(), rig.manager.get())
    {
        addAndMakeVisible (navigator);
        setSize (260, 400);
    }

    void resized() override { navigator.setBounds (getLocalBounds()); }

    PluginNavigator navigator;
};

// The tree's rows as text: names, a chain's rows indented under it.
juce::String describe (juce::TreeViewItem& parent, const juce::String& indent = {})
{
    juce::StringArray lines;

    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        auto* item = parent.getSubItem (i);
        auto* row = dynamic_cast<NavigatorItem*> (item);
        lines.add (indent + (row != nullptr ? row->getProcessor()->getName() : "folder"));

        if (item->getNumSubItems() > 0)
            lines.add (describe (*item, indent + "  "));
    }

    return lines.joinIntoString ("\n");
}

RowContent* contentOf (PluginNavigatorList& list, KsProcessorBase* processor)
{
    auto* item = list.findItem (processor);
    auto* component = item != nullptr ? list.getItemComponent (item) : nullptr;
    return component != nullptr ? ui::findChild<RowContent> (*component) : nullptr;
}

void moveMouseTo (juce::Point<int> p)
{
    ui::runTool ({ "xdotool", "mousemove", "--sync", juce::String (p.x), juce::String (p.y) });
}
} // namespace

// The tree follows the project: chains with their plug-ins (opened), free
// plug-ins after every chain; plug-ins added into, moved inside and moved
// between chains; chains reordered; processors leaving.
TEST (PluginNavigator, FollowsChainsAndPluginsAsTheyChange)
{
    PluginWindowRig rig;
    NavigatorHost host (rig);
    auto& list = host.navigator.getList();
    auto& root = list.getRootFolder();

    auto drums = rig.makeChain ("Drums");
    rig.addPlugin (*drums, testplugins::Kind::gain, "Kick");
    auto* snare = rig.addPlugin (*drums, testplugins::Kind::gain, "Snare");
    auto* loose = rig.addFreePlugin ("Loose");
    auto vox = rig.makeChain ("Vox");
    auto* verb = rig.addPlugin (*vox, testplugins::Kind::latency, "Verb");

    EXPECT_EQ (describe (root), "Drums\n  Kick\n  Snare\nVox\n  Verb\nLoose");
    EXPECT_TRUE (list.findItem (drums.get())->isOpen());
    EXPECT_TRUE (list.findItem (vox.get())->isOpen());

    drums->movePlugin (0, snare, false); // kind 2: the chain's order
    EXPECT_EQ (describe (root), "Drums\n  Snare\n  Kick\nVox\n  Verb\nLoose");

    drums->transferPlugin (snare, *vox, false, 0); // kind 1: into another chain
    EXPECT_EQ (describe (root), "Drums\n  Kick\nVox\n  Snare\n  Verb\nLoose");

    // Kind 3: the chains changed places in the chains view.
    drums->setViewOrder (1);
    vox->setViewOrder (0);
    vox->sendPluginListChanged (ksProcessorListener::chainOrderChanged);
    EXPECT_EQ (describe (root), "Vox\n  Snare\n  Verb\nDrums\n  Kick\nLoose");

    rig.data().removePlugin (verb, false);
    rig.chains().removeChain (drums.get());
    ui::pumpMessages (50);
    EXPECT_EQ (describe (root), "Vox\n  Snare\nLoose");

    // The drag descriptions: chains and free plug-ins only.
    EXPECT_EQ (list.findItem (vox.get())->getDragSourceDescription(), juce::var ("PluginNavigatorItem"));
    EXPECT_EQ (list.findItem (loose)->getDragSourceDescription(), juce::var ("PluginNavigatorItem"));
    EXPECT_TRUE (list.findItem (snare)->getDragSourceDescription().toString().isEmpty());
}

// Rows as they paint with the pointer elsewhere: backgrounds by kind and
// selection, the state dots, and the buttons' places when they show.
TEST (PluginNavigator, RowsPaintTheirStatesAndPlaceTheirButtons)
{
    PluginWindowRig rig;
    NavigatorHost host (rig);
    auto& list = host.navigator.getList();

    auto drums = rig.makeChain ("Drums");
    auto* kick = rig.addPlugin (*drums, testplugins::Kind::gain, "Kick");
    auto* loose = rig.addFreePlugin ("Loose");
    loose->setProcessingEnabled (false);
    loose->setBypassed (true);
    rig.manager->setSelectedProcessor (kick);
    ui::pumpMessages (50);
    EXPECT_TRUE (list.findItem (kick)->isSelected()) << "a selection made elsewhere selects its row";

    const auto image = ui::paintComponent (host);
    auto rowArea = [&] (KsProcessorBase* p) { return list.findItem (p)->getItemPosition (true) + list.getPosition(); };

    const struct
    {
        KsProcessorBase* processor;
        juce::Colour background;
    } rows[] = {
        { drums.get(), juce::Colour (0xff4b4b4b) },
        { kick, juce::Colour (0xffa9b3c2) },
        { loose, juce::Colour (0xff3b3b3b) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.processor->getName());
        const auto area = rowArea (row.processor);
        EXPECT_EQ (list.findItem (row.processor)->getItemHeight(), 32);
        EXPECT_TRUE (ui::pixelIs (image, area.getX() + 110, area.getY() + 28, row.background));
        EXPECT_TRUE (ui::pixelIs (image, area.getX() + 110, area.getY(), juce::Colours::black)) << "the outline";
    }

    // Loose is disabled and bypassed: a grey power dot, a pink bypass dot;
    // each dot's top, above its mark, shows its colour.
    const auto looseArea = rowArea (loose);
    const auto x0 = (float) looseArea.getX() + (float) looseArea.getWidth() - 5.0f * (14.4f + 1.0f) - 2.0f;
    const auto dotTop = looseArea.getY() + 15;
    auto dotCentreX = [&] (int k) { return juce::roundToInt (x0 + (float) k * 15.4f + 7.2f); };
    EXPECT_TRUE (ui::pixelIs (image, dotCentreX (0), dotTop + 1, juce::Colour (0xff737373), 6)) << "power off";
    EXPECT_TRUE (ui::pixelIs (image, dotCentreX (1), dotTop + 1, juce::Colour (0xffff097a), 6)) << "bypass on";
    EXPECT_TRUE (ui::pixelIs (image, dotCentreX (2), dotTop + 1, juce::Colour (0xff737373), 6)) << "audio mute off";
    EXPECT_GE (ui::strongestContrast (image, { dotCentreX (1) - 5, dotTop + 3, 10, 9 }, juce::Colour (0xffff097a)), 4.5)
        << "its mark reads";
    EXPECT_GE (ui::strongestContrast (image, { dotCentreX (0) - 5, dotTop + 3, 10, 9 }, juce::Colour (0xff737373)), 4.5);
    ui::saveImage (image, "navigator-rows.png");

    auto* chainRow = contentOf (list, drums.get());
    auto* pluginRow = contentOf (list, loose);
    ASSERT_NE (pluginRow, nullptr);
    ASSERT_NE (chainRow, nullptr);
    const auto rw = pluginRow->getWidth();
    EXPECT_EQ (pluginRow->getStateButton (RowContent::isolate).getBounds(), juce::Rectangle<int> (rw - 23, 5, 20, 22));
    EXPECT_EQ (pluginRow->getStateButton (RowContent::power).getBounds(), juce::Rectangle<int> (rw - 107, 5, 20, 22));
    EXPECT_EQ (pluginRow->getEyeButton().getBounds(), juce::Rectangle<int> (3, 5, 20, 20));
    EXPECT_FALSE (pluginRow->getStateButton (RowContent::power).isVisible()) << "hidden until hovered";
    EXPECT_TRUE (pluginRow->getEyeButton().isVisible());
    EXPECT_FALSE (chainRow->getEyeButton().isVisible()) << "a chain has no editor";

    // The name area lets the pointer through to the tree: from x 6 on a chain
    // row, from the eye's right edge on a plug-in row.
    EXPECT_TRUE (chainRow->hitTest (5, 15));
    EXPECT_FALSE (chainRow->hitTest (6, 15));
    EXPECT_TRUE (pluginRow->hitTest (22, 15));
    EXPECT_FALSE (pluginRow->hitTest (23, 15));
    EXPECT_TRUE (pluginRow->hitTest (rw - 106, 15));

    // The panel's buttons.
    const auto h = host.navigator.getHeight();

    for (auto [name, x] : { std::pair<const char*, int> { "addPluginButton", 3 }, { "addChainButton", 50 }, { "renameButton", 97 } })
    {
        auto* button = childNamed<IconButton> (host.navigator, name);
        ASSERT_NE (button, nullptr) << name;
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (x, h - 27, 45, 25)) << name;
    }

    // A row whose processor has left the project lets go of it; its buttons
    // do nothing until the row goes.
    auto detached = std::make_unique<RowContent> (rig.chains().getSharedChain (drums.get()), *rig.manager);
    EXPECT_FALSE (detached->isDetached());
    rig.chains().removeChain (drums.get());
    EXPECT_TRUE (detached->isDetached());
    detached->getStateButton (RowContent::power).triggerClick();
    ui::pumpMessages (50);
}

// Under a real pointer: a click selects the row's processor, a double click
// opens its editor (the eye follows), hovering shows the five buttons, which
// stay while the pointer moves onto one, and a click there switches the state.
TEST (PluginNavigator, TheRealPointerSelectsOpensAndSwitches)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    NavigatorHost host (rig);
    ui::TestWindow window (host, nullptr, { 20, 250 });
    auto& list = host.navigator.getList();

    auto drums = rig.makeChain ("Drums");
    auto* kick = rig.addPlugin (*drums, testplugins::Kind::gain, "Kick");
    auto* loose = rig.addFreePlugin ("Loose");
    ui::pumpMessages (200);

    auto rowPoint = [&] (KsProcessorBase* p, int x)
    {
        const auto area = list.findItem (p)->getItemPosition (true);
        return list.localPointToGlobal (juce::Point<int> (area.getX() + x, area.getY() + 10));
    };

    const auto kickName = rowPoint (kick, 60);
    ui::clickAt (kickName.x, kickName.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.manager->getSelectedProcessor() == kick; }));

    // Double click: the editor opens, and the eye shows it.
    const auto looseName = rowPoint (loose, 60);
    ui::clickAt (looseName.x, looseName.y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.manager->isPluginWindowOpen (loose); }));
    auto* looseRow = contentOf (list, loose);
    ASSERT_NE (looseRow, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return looseRow->getEyeButton().getToggleState(); }));

    // The eye closes it again.
    const auto eye = ui::screenCentreOf (looseRow->getEyeButton());
    ui::clickAt (eye.x, eye.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! rig.manager->isPluginWindowOpen (loose); }));
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! looseRow->getEyeButton().getToggleState(); }));

    // Hover: the buttons show; onto the power button they stay; its click
    // switches processing off; away from the row they go.
    moveMouseTo (rowPoint (kick, 100));
    auto* kickRow = contentOf (list, kick);
    ASSERT_NE (kickRow, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return kickRow->getStateButton (RowContent::power).isVisible(); }));
    auto& power = kickRow->getStateButton (RowContent::power);
    moveMouseTo (ui::screenCentreOf (power));
    ui::pumpMessages (150);
    EXPECT_TRUE (kickRow->isPointerOver());
    EXPECT_TRUE (power.isVisible());
    ui::clickAt (ui::screenCentreOf (power).x, ui::screenCentreOf (power).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! kick->isEnabled(); }));
    EXPECT_FALSE (power.getToggleState());

    moveMouseTo (window.window.getScreenBounds().getBottomRight() + juce::Point<int> (40, 40));
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! power.isVisible(); }));
    EXPECT_FALSE (kickRow->isPointerOver());
}

// A right click where there is no row offers the list's menu; its first item,
// picked with the keys, adds a chain. The rename button needs a selected row.
TEST (PluginNavigator, TheListMenuAddsAChain)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    NavigatorHost host (rig);
    ui::TestWindow window (host, nullptr, { 20, 250 });
    auto& list = host.navigator.getList();
    rig.chains().runChainSettingsDialog = [] (ChainSettingsValues& values, DataModule*, bool)
    {
        values.name = "Added";
        return 1;
    };

    const auto menu = list.createListMenu();
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);

    EXPECT_EQ (items.joinIntoString ("; "), "100 Add New Chain; 200 Add New Plugin");

    // Nothing selected: the rename button does nothing (no dialog opens).
    childNamed<IconButton> (host.navigator, "renameButton")->triggerClick();
    ui::pumpMessages (50);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    const auto empty = list.localPointToGlobal (juce::Point<int> (list.getWidth() / 2, list.getHeight() - 20));
    ui::clickAt (empty.x, empty.y, 3);
    juce::Component* popup = nullptr;
    ASSERT_TRUE (ui::pumpUntil ([&]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu" && c->isShowing())
                popup = c;

        return popup != nullptr;
    })) << "a menu opened";

    ui::typeKeys (*popup, { "Down", "Return" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.chains().getNumChains() == 1; }));
    ASSERT_NE (list.findItem (rig.chains().getChain (0)), nullptr);
    EXPECT_EQ (rig.chains().getChain (0)->getName(), "Added");
}
