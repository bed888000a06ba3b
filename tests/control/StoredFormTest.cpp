/*
 * Saves transformations, controls, assignments and object ids into value trees and loads them
 * back. A test fills a tree through saveState or by hand, often sends it through throughStream so
 * that it sees the types a reader gets, and passes it to loadState. Objects are usually given
 * other values before loading, because that is how a kept value can be told from a reset one.
 * Missing keys are not all treated alike: a control keeps its name and id but loses its tag, and a
 * transformation without a mode goes back to 0.
 */
#include "ControlFixtures.h"
#include "control/maps/ControlAssignment.h"
#include "storage/ObjectIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The stored trees of transformations, controls and assignments: their keys
// in the order files have always had them, their types, older forms, and
// damaged trees.

namespace
{
// A ValueTree keeps properties in the order they were first set, so this list shows the order in
// which saveState wrote them.
std::vector<juce::String> keysOf (const juce::ValueTree& tree)
{
    std::vector<juce::String> keys;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        keys.push_back (tree.getPropertyName (i).toString());

    return keys;
}

// The binary stream records each value's type; a round trip through it is
// what a project file does.
juce::ValueTree throughStream (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    // Reads from the stream's own memory, so out has to live until the tree has been built.
    return juce::ValueTree::readFromData (out.getData(), out.getDataSize());
}
} // namespace

TEST (StoredForm, TransformWritesItsKeysInOrderWithTheirTypes)
{
    ControllerTransformOptions transform;
    juce::ValueTree tree ("Transform");
    transform.saveState (tree);

    // Comparing whole lists catches a renamed, added, missing or moved key at once.
    const std::vector<juce::String> expected { "Reverse", "Toggle", "Relative", "expCurve", "MaxOpValue", "MinOpValue",
                                               "MaxInpValue", "MinInpValue", "selectMode", "relativeInputMode" };
    EXPECT_EQ (keysOf (tree), expected);

    // Types are checked after the round trip, since that is what a loading program meets.
    const auto read = throughStream (tree);

    for (auto key : { "Reverse", "Toggle", "Relative", "expCurve", "selectMode" })
        EXPECT_TRUE (read[key].isBool()) << key;

    // A var has no float type, so the float members are stored as doubles.
    for (auto key : { "MaxOpValue", "MinOpValue", "MaxInpValue", "MinInpValue" })
        EXPECT_TRUE (read[key].isDouble()) << key;

    EXPECT_TRUE (read["relativeInputMode"].isInt());
}

TEST (StoredForm, TransformRoundTripKeepsEveryStoredMember)
{
    // The values set here differ from those of a new transformation, so a key that is lost on the
    // way shows up in the checks below.
    ControllerTransformOptions original;
    original.setReverse (true);
    original.setToggle (true);
    original.setExpCurve (true);
    original.setMaxOpValue (0.9f);
    original.setMinOpValue (0.1f);
    original.setMaxInpValue (0.8f);
    original.setMinInpValue (0.2f);
    original.setSelectMode (true);
    // The last output and the echo flag belong to the running state. They are set here only to
    // prove that they do not reach the loaded object.
    original.setLastOutput (0.4f);
    original.setEchoFeedback (true);

    juce::ValueTree tree ("Transform");
    original.saveState (tree);

    ControllerTransformOptions loaded;
    loaded.loadState (throughStream (tree));

    EXPECT_TRUE (loaded.getReverse());
    EXPECT_TRUE (loaded.getToggle());
    // Never set above, so this catches a flag that is read from a neighbour's key.
    EXPECT_FALSE (loaded.getRelative());
    EXPECT_TRUE (loaded.getExpCurve());
    EXPECT_FLOAT_EQ (loaded.getMaxOpValue(), 0.9f);
    EXPECT_FLOAT_EQ (loaded.getMinOpValue(), 0.1f);
    EXPECT_FLOAT_EQ (loaded.getMaxInpValue(), 0.8f);
    EXPECT_FLOAT_EQ (loaded.getMinInpValue(), 0.2f);
    EXPECT_TRUE (loaded.getSelectMode());
    EXPECT_EQ (loaded.getRelativeInputMode(), 0);
    EXPECT_EQ (loaded.getLastOutput(), 0.0f); // not stored
    EXPECT_FALSE (loaded.getEchoFeedback());  // not stored
}

TEST (StoredForm, RelativeInputModeAndItsOlderFlag)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> write;
        // modeBefore is the mode held ahead of loading. Starting from 2 and ending at 0 proves a
        // reset, which a start from 0 could not show.
        int modeBefore, expectedMode;
    };

    // The older flag wins only when it is true: beside a stored mode of 3 it gives 1, while a
    // false flag lets a stored 2 through. A negative mode becomes 0 and does not leave the earlier
    // 1 standing.
    const Case cases[] = {
        { "the older flag alone loads mode 1", [] (juce::ValueTree& t) { t.setProperty ("relativeInput", true, nullptr); }, 0, 1 },
        { "the older flag overrides a stored mode", [] (juce::ValueTree& t) { t.setProperty ("relativeInput", true, nullptr); t.setProperty ("relativeInputMode", 3, nullptr); }, 0, 1 },
        { "no mode stored resets to absolute", [] (juce::ValueTree&) {}, 2, 0 },
        { "a stored mode is taken", [] (juce::ValueTree& t) { t.setProperty ("relativeInputMode", 3, nullptr); }, 0, 3 },
        { "the older flag false changes nothing", [] (juce::ValueTree& t) { t.setProperty ("relativeInput", false, nullptr); t.setProperty ("relativeInputMode", 2, nullptr); }, 0, 2 },
        { "a negative mode reads as absolute", [] (juce::ValueTree& t) { t.setProperty ("relativeInputMode", -4, nullptr); }, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree tree ("Transform");
        c.write (tree);

        ControllerTransformOptions transform;
        // This has to come before loadState, as it would otherwise replace the loaded mode.
        transform.setRelativeInputMode (c.modeBefore);
        transform.loadState (tree);
        EXPECT_EQ (transform.getRelativeInputMode(), c.expectedMode);
    }
}

// Loading sets the mode directly: flags stored beside a mode survive.
TEST (StoredForm, LoadingAModeClearsNoFlags)
{
    juce::ValueTree tree ("Transform");
    tree.setProperty ("Reverse", true, nullptr);
    tree.setProperty ("expCurve", true, nullptr);
    // The mode is stored after the flags, and both flags must still be set once it has been
    // loaded.
    tree.setProperty ("relativeInputMode", 1, nullptr);

    ControllerTransformOptions transform;
    transform.loadState (tree);
    EXPECT_EQ (transform.getRelativeInputMode(), 1);
    EXPECT_TRUE (transform.getReverse());
    EXPECT_TRUE (transform.getExpCurve());
}

TEST (StoredForm, DamagedTransformTreesGiveSaneValues)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // Each key is damaged in its own way: not a number, a text, out of range, infinite, an
    // unreadable flag and an unreadable mode.
    juce::ValueTree tree ("Transform");
    tree.setProperty ("MaxOpValue", nan, nullptr);
    tree.setProperty ("MinOpValue", "rubbish", nullptr);
    tree.setProperty ("MaxInpValue", 5.0, nullptr);
    tree.setProperty ("MinInpValue", inf, nullptr);
    tree.setProperty ("Reverse", "maybe", nullptr);
    tree.setProperty ("relativeInputMode", "two", nullptr);

    ControllerTransformOptions transform;
    // Set to true first, because a plain conversion of "maybe" would give false. The flag still
    // being true shows that an unreadable one is ignored.
    transform.setReverse (true);
    transform.loadState (tree);

    EXPECT_FLOAT_EQ (transform.getMaxOpValue(), 1.0f);
    EXPECT_FLOAT_EQ (transform.getMinOpValue(), 0.0f);
    EXPECT_FLOAT_EQ (transform.getMaxInpValue(), 1.0f); // limited to 0..1
    // Infinity counts as damaged and is not limited like the 5.0 above, which would have given 1.
    EXPECT_FLOAT_EQ (transform.getMinInpValue(), 0.0f);
    EXPECT_TRUE (transform.getReverse());
    EXPECT_EQ (transform.getRelativeInputMode(), 0);

    // Trees read back from XML hold texts; numbers in text are still numbers.
    juce::ValueTree fromXml ("Transform");
    fromXml.setProperty ("MaxOpValue", "0.75", nullptr);
    fromXml.setProperty ("Toggle", "1", nullptr);
    fromXml.setProperty ("relativeInputMode", "2", nullptr);
    // Loads into the same object, so the 0.75, the toggle and the mode 2 replace the values
    // checked above.
    transform.loadState (fromXml);
    EXPECT_FLOAT_EQ (transform.getMaxOpValue(), 0.75f);
    EXPECT_TRUE (transform.getToggle());
    EXPECT_EQ (transform.getRelativeInputMode(), 2);

    // An invalid tree leaves everything as it was.
    transform.loadState (juce::ValueTree());
    // An invalid tree differs from a valid but empty one, which would have put the mode back to 0.
    EXPECT_FLOAT_EQ (transform.getMaxOpValue(), 0.75f);
    EXPECT_EQ (transform.getRelativeInputMode(), 2);
}

TEST (StoredForm, ControlWritesNameIdStyleTagThenItsTransform)
{
    TestController controller;
    auto* control = controller.addNewControl (KsControl::fader);
    control->setName ("Fader 1");
    control->setTag ("left hand");
    // A negative id shows the stored form: -5 is written as 4294967296 - 5 = 4294967291, which
    // needs 64 bits.
    control->setId (-5);

    juce::ValueTree tree ("HardwareControl");
    control->saveState (tree);

    // The transformation is not among the properties; it is stored as the single child.
    EXPECT_EQ (keysOf (tree), (std::vector<juce::String> { "Name", "id", "ControlStyle", "tag" }));
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_TRUE (tree.getChild (0).hasType ("ControlTransform"));

    const auto read = throughStream (tree);
    EXPECT_TRUE (read["id"].isInt64());
    EXPECT_EQ ((juce::int64) read["id"], 4294967291LL); // -5 as an unsigned 32-bit pattern
    EXPECT_TRUE (read["ControlStyle"].isInt());

    // A second control of the same controller takes over the stored id, so both now hold -5.
    // Loading gives out no new id.
    auto* loaded = controller.addNewControl();
    loaded->loadState (read);
    EXPECT_EQ (loaded->getName(), "Fader 1");
    EXPECT_EQ (loaded->getId(), -5);
    EXPECT_EQ (loaded->getControlStyle(), (int) KsControl::fader);
    EXPECT_EQ (loaded->getTag(), "left hand");
    // The test never sets the curve itself. It comes with the fader style and travels in the
    // stored transformation.
    EXPECT_TRUE (loaded->getTransform().getExpCurve());
}

TEST (StoredForm, ControlTreeWithMissingOrDamagedKeys)
{
    TestController controller;
    auto* control = controller.addNewControl (KsControl::button);
    control->setName ("Button 3");
    control->setTag ("old tag");
    control->getTransform().setToggle (true);
    // Remembers the id given at creation, to compare with after the damaged one has been read.
    const auto id = control->getId();

    juce::ValueTree tree ("HardwareControl");
    tree.setProperty ("id", "not an id", nullptr);
    // Far beyond what an int can hold. Converting such a double directly is undefined in C++, so
    // the style has to be checked before it is converted.
    tree.setProperty ("ControlStyle", 1.5e300, nullptr);
    control->loadState (tree);

    EXPECT_EQ (control->getName(), "Button 3"); // no "Name": kept
    EXPECT_EQ (control->getId(), id);           // damaged: kept
    EXPECT_EQ (control->getTag(), "");          // no "tag": emptied
    EXPECT_EQ (control->getControlStyle(), (int) KsControl::button);
    EXPECT_TRUE (control->getTransform().getToggle()); // no "ControlTransform": unchanged

    // A plain 32-bit id, as older files have it, reads the same.
    tree.setProperty ("id", 1234, nullptr);
    // The second load changes the id only; the style in the tree is still the damaged one.
    control->loadState (tree);
    EXPECT_EQ (control->getId(), 1234);
}

TEST (StoredForm, AssignmentWritesItsKeysInOrderAndNothingWithoutAControl)
{
    TestController controller;
    auto* control = controller.addNewControl();
    // Stored as 4294967296 - 7 = 4294967289.
    control->setId (-7);
    // Declared before the assignments that point to it, so it is destroyed after them.
    TestControllable target;

    ControlAssignment assignment (control, &target, 42);
    // Select mode is written twice, as a property of the assignment and within its transformation,
    // whereas Reverse is found in the child alone.
    assignment.getTransform()->setSelectMode (true);
    assignment.getTransform()->setReverse (true);

    juce::ValueTree tree ("Assignment");
    assignment.saveState (tree);
    EXPECT_EQ (keysOf (tree), (std::vector<juce::String> { "ParentControllerId", "ControllerId", "ControllableId", "ParameterId", "selectMode" }));

    const auto read = throughStream (tree);
    EXPECT_EQ ((juce::int64) read["ParentControllerId"], (juce::int64) controller.getUid());
    EXPECT_TRUE (read["ControllerId"].isInt64());
    EXPECT_EQ ((juce::int64) read["ControllerId"], 4294967289LL);
    EXPECT_EQ (read["ControllableId"].toString(), "Processor7");
    EXPECT_TRUE (read["ParameterId"].isInt());
    EXPECT_TRUE (read["selectMode"].isBool());
    // Asserted, as the next line reads a property from this child.
    ASSERT_TRUE (read.getChildWithName ("Transform").isValid());
    EXPECT_TRUE ((bool) read.getChildWithName ("Transform")["Reverse"]);

    // Loading takes the id text, the parameter and the transform.
    ControlAssignment other (control, &target, 1);
    // The assignment was built for parameter 1, so the 42 below can only come from the tree.
    other.loadState (read);
    EXPECT_EQ (other.getControllableId(), "Processor7");
    EXPECT_EQ (other.getParameterId(), 42);
    EXPECT_TRUE (other.getTransform()->getReverse());
    EXPECT_TRUE (other.getTransform()->getSelectMode());

    // Once its control is deleted, an assignment writes no property at all.
    controller.deleteControl (control);
    // The assignment outlives its control and has to notice the deletion. The tree stays empty,
    // with no ids that lead nowhere.
    juce::ValueTree orphan ("Assignment");
    assignment.saveState (orphan);
    EXPECT_EQ (orphan.getNumProperties(), 0);
    EXPECT_EQ (orphan.getNumChildren(), 0);
}

TEST (StoredForm, ObjectIdsAreStoredAsUnsignedPatternsAndReadByTheirLow32Bits)
{
    struct Case
    {
        juce::int32 id;
        juce::int64 stored;
    };

    // The cases cover zero, a positive id, all bits set and the lowest id. The last, -2147483648,
    // is stored as 2147483648.
    for (auto c : { Case { 0, 0 }, Case { 7, 7 }, Case { -1, 4294967295LL }, Case { std::numeric_limits<juce::int32>::min(), 2147483648LL } })
    {
        EXPECT_EQ (objectIds::toStored (c.id), c.stored);
        // The second argument is the fallback. None of the cases has the id 99, so a fallback
        // taken by mistake would be noticed.
        EXPECT_EQ (objectIds::fromStored (c.stored, 99), c.id);
    }

    EXPECT_EQ (objectIds::fromStored (juce::var(), 99), 99);
    // A text must be a number as a whole; reading just its leading digits would give 12.
    EXPECT_EQ (objectIds::fromStored ("12x", 99), 99);
    EXPECT_EQ (objectIds::fromStored ((juce::int64) 0x100000005LL, 99), 5); // only the low 32 bits count

    // New ids are above 0, although stored ids may be negative, as the -5 and -7 in the tests
    // above.
    for (int i = 0; i < 100; ++i)
        EXPECT_GT (objectIds::newControlId(), 0);
}
