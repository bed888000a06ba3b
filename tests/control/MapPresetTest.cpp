/*
 * Checks how a controller's assignments for one controllable are captured as a preset, stored in a
 * value tree and put back on a controllable of the same type. Each test starts from a newly built
 * rig, whose map and preset list it reaches through the fixture's references. Typically a test
 * adds assignments to the map, captures them through the save dialog or directly, sets the current
 * controllable and applies a preset by its row. The current controllable has to be set first,
 * since its type decides which presets fit. Presets are addressed by index, in the order they were
 * made.
 */
#include "ControllerRig.h"
#include "control/maps/ControllerMapPreset.h"

#include <gtest/gtest.h>

namespace
{
// Answers the name question with a fixed name, or cancels when there is none,
// and records what was asked. The rig puts the program's dialog back.
struct NameAnswer
{
    // The installed lambda captures this, so the object must stay alive and at the same address
    // while the dialog can be asked. Making another NameAnswer takes over the hook from the
    // previous one.
    explicit NameAnswer (juce::String answerToGive = {})
        : answer (std::move (answerToGive))
    {
        ControllerDialogs::askName = [this] (const juce::String& title, const juce::String& label, juce::String& name)
        {
            // Recorded before the answer is looked at, so a cancelled question counts too. At this
            // point name still holds the proposal from the caller, which the answer overwrites
            // below.
            asked.add (title + " | " + label + " | " + name);

            if (answer.isEmpty())
                return false;

            name = answer;
            return true;
        };
    }

    juce::String answer;
    juce::StringArray asked;
};

// Two chains, a gain plug-in in the first (another type of controllable), and
// a controller with three controls, its presets and the active map.
struct PresetRig : ControllerRig
{
    // Members initialise in declaration order, after the ControllerRig base: gain needs chainA,
    // and presets needs controller, so the order can't be changed freely.
    std::shared_ptr<ProcessorChain> chainA = makeChain ("A");
    std::shared_ptr<ProcessorChain> chainB = makeChain ("B");
    std::shared_ptr<PluginContainer> gain = addGain (chainA.get());
    TestController& controller = addController (3);
    // Bound once at construction. The reference doesn't follow a project reload, after which the
    // map and the controller have to be fetched from the manager again.
    ControllerMap& map = activeMap();
    ControllerMapPresetList& presets = *controller.getMapPresetList();
};

// Keeps the order of the stored children, so comparisons with it check order as well as content.
// An invalid tree has no children and gives an empty array.
juce::Array<juce::int32> parameterIdsOf (const ControllerMapPreset& preset)
{
    juce::Array<juce::int32> ids;

    for (const auto& stored : preset.getAssignmentsTree())
        ids.add ((int) stored["ParameterId"]);

    return ids;
}

// The live counterpart: reads the ids from the map's assignments of one controllable, so that a
// captured and an applied layout can be compared in the same form.
juce::Array<juce::int32> parameterIdsOf (ControllerMap& map, const juce::String& controllableId)
{
    juce::Array<juce::int32> ids;

    for (auto* assignment : map.getAssignmentsOfControllable (controllableId))
        ids.add (assignment->getParameterId());

    return ids;
}
} // namespace

struct MapPresets : testing::Test, PresetRig
{
    // A fatal failure in SetUp keeps the test body from running, so the tests can dereference gain
    // without a check of their own.
    void SetUp() override { ASSERT_NE (gain, nullptr); }
};

TEST_F (MapPresets, SavingAsksForANameAndCapturesTheControllablesAssignments)
{
    map.addAssignment (controller.getControl (0), idOf (*chainA), 0x3001);
    map.addAssignment (controller.getControl (1), idOf (*chainA), 0x3002);
    map.setSelectMode (idOf (*chainA), true, false);

    {
        // Lives in its own block so that its record covers the cancelled save alone; the next
        // NameAnswer then starts with an empty one.
        NameAnswer cancel;
        controller.saveMapPreset (idOf (*chainA), &map);
        EXPECT_EQ (cancel.asked, juce::StringArray ("New Preset Name | Preset Name | New Preset"));
        EXPECT_EQ (presets.getNumPresets(), 0);
    }

    NameAnswer ok ("Chain layout");
    controller.saveMapPreset (idOf (*chainA), &map);
    ASSERT_EQ (presets.getNumPresets(), 1);
    const auto& preset = *presets.getPreset (0);
    EXPECT_EQ (preset.getName(), "Chain layout");
    EXPECT_EQ (preset.getTypeId(), "ProcessorChain");
    EXPECT_EQ (preset.getControllerId(), controller.getUid());
    EXPECT_EQ (parameterIdsOf (preset), (juce::Array<juce::int32> { 0x3001, 0x3002 }));
    // SelectMode sits on the captured content node, which is the parent of the assignments node.
    EXPECT_TRUE ((bool) preset.getAssignmentsTree().getParent()["SelectMode"]);

    // An unknown controllable or no map: no question and no preset.
    controller.saveMapPreset ("NoSuchProcessor", &map);
    controller.saveMapPreset (idOf (*chainA), nullptr);
    // Still the one question of the successful save: both calls above have to give up before the
    // dialog is reached.
    EXPECT_EQ (ok.asked.size(), 1);
    EXPECT_EQ (presets.getNumPresets(), 1);
}

// Saving under a name that a preset of another type already has used to
// overwrite that preset, its content and type included.
TEST_F (MapPresets, SavingOverwritesOnlyAPresetOfTheSameNameAndType)
{
    // Gives the same name to every save in this test, which leaves the type as the difference
    // between the presets.
    NameAnswer answer ("Layout");

    map.addAssignment (controller.getControl (0), idOf (*chainA), 0x3001);
    controller.saveMapPreset (idOf (*chainA), &map);
    map.addAssignment (controller.getControl (1), idOf (*gain), 0);
    controller.saveMapPreset (idOf (*gain), &map);

    ASSERT_EQ (presets.getNumPresets(), 2);
    EXPECT_EQ (presets.getPreset (0)->getTypeId(), "ProcessorChain");
    EXPECT_EQ (parameterIdsOf (*presets.getPreset (0)), (juce::Array<juce::int32> { 0x3001 }));
    EXPECT_EQ (presets.getPreset (1)->getTypeId(), gain->getTypeId());

    // The same name and type again replaces that preset in place.
    map.addAssignment (controller.getControl (2), idOf (*chainA), 0x3002);
    controller.saveMapPreset (idOf (*chainA), &map);
    ASSERT_EQ (presets.getNumPresets(), 2);
    EXPECT_EQ (parameterIdsOf (*presets.getPreset (0)), (juce::Array<juce::int32> { 0x3001, 0x3002 }));
    EXPECT_EQ (parameterIdsOf (*presets.getPreset (1)), (juce::Array<juce::int32> { 0 }));
}

TEST_F (MapPresets, StoredPresetsLoadIntoAnotherControllerPointingAtIt)
{
    map.addAssignment (controller.getControl (0), idOf (*chainA), 0x3001);
    map.addAssignment (controller.getControl (1), idOf (*chainA), 0x3002);
    map.addAssignment (controller.getControl (2), idOf (*gain), 0);

    // The name is set before the capture here, and the stored Name checked below shows that
    // capturing keeps it.
    presets.newPreset()->setName ("Chain");
    presets.getPreset (0)->capture (controller, map, *chainA);
    presets.newPreset()->setName ("Gain");
    presets.getPreset (1)->capture (controller, map, *gain);

    juce::ValueTree saved ("HardwareController");
    controller.saveState (saved);

    const auto stored = saved.getChildWithName ("MapPresets").getChildWithName ("Presets");
    ASSERT_EQ (stored.getNumChildren(), 2);
    const auto first = stored.getChild (0);
    EXPECT_TRUE (first.hasType ("MapPreset"));
    EXPECT_EQ (first["Name"].toString(), "Chain");
    EXPECT_EQ (first["TypeId"].toString(), "ProcessorChain");
    // The var type is checked by itself, because comparing values would convert between types and
    // let a text or a 32-bit number pass.
    EXPECT_TRUE (first["ControllerId"].isInt64());

    const auto captured = first.getChildWithName ("ControllerMapPreset");
    const char* keys[] = { "TypeId", "ControllerId", "Name", "SelectMode" };

    // Looks the properties up by position, so their order in the stored form is checked too, not
    // just their presence.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (captured.getPropertyName (i).toString(), keys[i]);

    EXPECT_TRUE (captured["ControllerId"].isInt64());
    EXPECT_TRUE (captured["SelectMode"].isBool());
    EXPECT_EQ (captured.getChildWithName ("Assignments").getNumChildren(), 2);

    TestController other (data.get());
    other.loadState (saved, true);
    // With equal ids, the ParentControllerId check below couldn't tell a redirected assignment
    // from an untouched one.
    ASSERT_NE (other.getUid(), controller.getUid());

    auto& loaded = *other.getMapPresetList();
    ASSERT_EQ (loaded.getNumPresets(), 2);

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (loaded.getPreset (i)->getName(), presets.getPreset (i)->getName());
        EXPECT_EQ (loaded.getPreset (i)->getTypeId(), presets.getPreset (i)->getTypeId());
        // The preset still names the controller it was captured from, while the assignments inside
        // it now point at the one that loaded it.
        EXPECT_EQ (loaded.getPreset (i)->getControllerId(), controller.getUid());

        for (const auto& assignment : loaded.getPreset (i)->getAssignmentsTree())
            EXPECT_EQ ((juce::int64) assignment["ParentControllerId"], (juce::int64) other.getUid());
    }

    // A preset stored without its captured content loads, and applies nothing.
    juce::ValueTree bare ("MapPresets");
    juce::ValueTree barePresets ("Presets");
    barePresets.appendChild (juce::ValueTree ("MapPreset").setProperty ("Name", "Bare", nullptr).setProperty ("TypeId", "ProcessorChain", nullptr),
                             nullptr);
    bare.appendChild (barePresets, nullptr);
    // Loading replaces the list: the two presets from before give way to the single bare one.
    loaded.loadFromTree (bare);
    ASSERT_EQ (loaded.getNumPresets(), 1);
    EXPECT_FALSE (loaded.getPreset (0)->getAssignmentsTree().isValid());
    loaded.setCurrentControllable (idOf (*chainA));
    loaded.applyPresetToCurrentControllable (0);
    // The type matches, so the preset does apply. chainA was given two assignments at the start,
    // and none are expected to remain.
    EXPECT_TRUE (map.getAssignmentsOfControllable (idOf (*chainA)).isEmpty());
}

// The list shows every preset; those of another type than the controllable it
// is used for are greyed, and applying one leaves the controllable as it was.
TEST_F (MapPresets, TheListAppliesPresetsOfTheCurrentTypeToTheActiveMap)
{

    map.addAssignment (controller.getControl (0), idOf (*chainA), 0x3001);
    map.addAssignment (controller.getControl (1), idOf (*chainA), 0x3002);
    map.addAssignment (controller.getControl (2), idOf (*gain), 0);
    presets.newPreset()->capture (controller, map, *chainA);
    presets.newPreset()->capture (controller, map, *gain);
    presets.newPreset()->capture (controller, map, *chainB); // nothing assigned: an empty layout
    // A layout captured with nothing assigned has a valid node without children, unlike the bare
    // preset above, whose node is invalid.
    ASSERT_TRUE (presets.getPreset (2)->getAssignmentsTree().isValid());
    EXPECT_EQ (presets.getPreset (2)->getAssignmentsTree().getNumChildren(), 0);

    presets.setCurrentControllable (idOf (*chainB));
    EXPECT_EQ (presets.getNumRows(), 3);
    EXPECT_TRUE (presets.isPresetForCurrentType (0));
    EXPECT_FALSE (presets.isPresetForCurrentType (1));
    // Three presets occupy rows 0 to 2, so 3 is the first row past the end.
    EXPECT_FALSE (presets.isPresetForCurrentType (3));

    presets.applyPresetToCurrentControllable (0);
    // Preset 0 was captured from chainA; its parameter ids arrive on chainB because both are of
    // the same type.
    EXPECT_EQ (parameterIdsOf (map, idOf (*chainB)), (juce::Array<juce::int32> { 0x3001, 0x3002 }));

    // Another type, or a row outside the list: nothing changes.
    presets.applyPresetToCurrentControllable (1);
    presets.applyPresetToCurrentControllable (3);
    EXPECT_EQ (parameterIdsOf (map, idOf (*chainB)), (juce::Array<juce::int32> { 0x3001, 0x3002 }));

    // The empty layout takes the controllable's assignments away.
    presets.applyPresetToCurrentControllable (2);
    EXPECT_TRUE (map.getAssignmentsOfControllable (idOf (*chainB)).isEmpty());
    // chainA uses the same controls 0 and 1, yet keeps its two assignments: clearing is limited to
    // the current controllable.
    EXPECT_EQ (map.getAssignmentsOfControllable (idOf (*chainA)).size(), 2);

    // A controllable that does not exist has no type: every preset is grey.
    presets.setCurrentControllable ("NoSuchProcessor");
    EXPECT_EQ (presets.getCurrentTypeId(), "");

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (presets.isPresetForCurrentType (i));
}

// The row of a preset of another type is drawn in grey; rows past the end are
// left alone.
TEST_F (MapPresets, RowsOfAnotherTypeArePaintedGrey)
{
    presets.newPreset()->capture (controller, map, *chainA);
    // The pixel count needs the exact text colour, which antialiased edges blend away; wide
    // letters offer more stroke area to find it in.
    presets.getPreset (0)->setName ("WWWW");
    presets.newPreset()->capture (controller, map, *gain);
    presets.getPreset (1)->setName ("WWWW");
    presets.setCurrentControllable (idOf (*chainB));

    const auto greyPixels = [this] (int row)
    {
        // Cleared to transparent, so whatever is counted later was painted by the row itself.
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        {
            // The inner block destroys the Graphics before the pixels are read, so that any
            // pending drawing has reached the image.
            juce::Graphics g (image);
            presets.paintListBoxItem (row, g, 200, 40, false);
        }

        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getARGB() == ControllerMapPresetList::otherTypeTextColour)
                    ++count;

        return count;
    };

    EXPECT_EQ (greyPixels (0), 0);
    EXPECT_GT (greyPixels (1), 0);
    // Two presets fill rows 0 and 1; row 2 is past the end and must paint no grey.
    EXPECT_EQ (greyPixels (2), 0);
}

TEST_F (MapPresets, ApplyingWithoutAnActiveMapChangesNothing)
{
    map.addAssignment (controller.getControl (0), idOf (*chainA), 0x3001);
    presets.newPreset()->capture (controller, map, *chainA);

    // The project's controllers and maps, read back with no map active.
    juce::ValueTree section ("Controllers");
    manager().saveToProject (section);
    // Taking the property out of the saved section is what leaves the reloaded project without an
    // active map; the assertion below confirms it.
    section.removeProperty ("ActiveMap", nullptr);
    manager().loadFromProject (section);
    ASSERT_EQ (manager().getActiveMap(), nullptr);
    ASSERT_EQ (manager().getNumControllers(), 1);
    ASSERT_EQ (manager().getNumMaps(), 1);

    // Taken from the manager, since the fixture's references were bound before the reload.
    auto& loadedPresets = *manager().getController (0)->getMapPresetList();
    loadedPresets.setCurrentControllable (idOf (*chainB));
    // Shows that the type fits, so a mismatch can't be the reason why nothing is applied below.
    ASSERT_TRUE (loadedPresets.isPresetForCurrentType (0));
    loadedPresets.applyPresetToCurrentControllable (0);

    auto& loadedMap = *manager().getMap (0);
    EXPECT_TRUE (loadedMap.getAssignmentsOfControllable (idOf (*chainB)).isEmpty());
    // The one assignment is chainA's, saved and read back; a total of one also rules out additions
    // for other controllables.
    EXPECT_EQ (loadedMap.getNumAssignments(), 1);
}
