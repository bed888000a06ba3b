#include "GlobalSnapshotRig.h"
#include "ui/cues/MidiMessageEditor.h"
#include "ui/panels/snapshots/GlobalSnapshotTriggerEditor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// MIDI arrives on a thread of its own, as from the platform's input.
void playOnKeys (TestMidiPorts& ports, const juce::MidiMessage& message)
{
    std::thread midi ([&] { ports.inject ("Keys", message); });
    midi.join();
}

juce::StringArray visibleButtons (GlobalSnapshotTriggerEditor& editor)
{
    juce::StringArray shown;

    for (auto* b : { &editor.learnButton, &editor.editButton, &editor.clearButton })
        if (b->isVisible())
            shown.add (b->getButtonText());

    return shown;
}

void learn (GlobalSnapshotRig& rig, GlobalSnapshotTriggerEditor& editor, const juce::MidiMessage& message)
{
    editor.learnButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return editor.learnButton.getToggleState(); }));
    // A clock tick while listening is passed over; the controller is taken.
    playOnKeys (*rig.ports, juce::MidiMessage::midiClock());
    playOnKeys (*rig.ports, message);
    ASSERT_TRUE (runMessagesUntil ([&] { return ! editor.learnButton.getToggleState(); }));
}
} // namespace

TEST (GlobalSnapshotTriggerEditor, LearnsATriggerThatRecallsTheSnapshotAndRemovesIt)
{
    GlobalSnapshotRig rig;
    auto* verse = rig.addSnapshot ("Verse");
    rig.addSnapshot ("Chorus");
    GlobalSnapshotTriggerEditor editor (rig.data.get(), verse);

    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 152, 92));
    EXPECT_EQ (editor.triggerLabel.getBounds(), juce::Rectangle<int> (4, 37, 149, 24));
    EXPECT_EQ (editor.triggerLabel.getText(), "No Trigger Set");
    EXPECT_EQ (visibleButtons (editor), juce::StringArray ("Learn"));
    const auto image = ui::paintComponent (editor);
    EXPECT_TRUE (ui::pixelIs (image, 150, 60, juce::Colour (0xff323e44)));
    EXPECT_GE (ui::strongestContrast (image, { 6, 40, 100, 18 }, juce::Colour (0xff323e44)), 4.5);

    learn (rig, editor, juce::MidiMessage::controllerEvent (1, 7, 127));
    EXPECT_EQ (editor.triggerLabel.getText(), "Controller 7 - 127");
    EXPECT_EQ (visibleButtons (editor), juce::StringArray ({ "Learn", "Edit", "Remove Trigger" }));

    // The learnt controller recalls the snapshot.
    ui::pumpMessages (300); // the learnt message itself may reach the list once its trigger is set
    rig.list().setCurrentSnapshot (rig.list().getSnapshot (1));
    playOnKeys (*rig.ports, juce::MidiMessage::controllerEvent (1, 7, 127));
    EXPECT_TRUE (runMessagesUntil ([&] { return rig.list().getCurrentSnapshot() == verse; }));

    // Learning again replaces it.
    learn (rig, editor, juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90));
    EXPECT_EQ (editor.triggerLabel.getText(), "Note On 61 (C#)");
    EXPECT_EQ (rig.list().getNumTriggers(), 1);

    editor.clearButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.list().getNumTriggers() == 0; }));
    EXPECT_EQ (editor.triggerLabel.getText(), "No Trigger Set");
    EXPECT_EQ (visibleButtons (editor), juce::StringArray ("Learn"));
}

// The message editor works on a copy that goes back into the list whole; it
// closes before anything it points at can go.
TEST (GlobalSnapshotTriggerEditor, EditsACopyAndClosesTheMessageEditorBeforeItsMessageGoes)
{
    KS_REQUIRE_DISPLAY();
    GlobalSnapshotRig rig;
    auto* verse = rig.addSnapshot ("Verse");
    rig.list().setTrigger (juce::MidiMessage::controllerEvent (1, 7, 127), verse);

    auto editor = std::make_unique<GlobalSnapshotTriggerEditor> (rig.data.get(), verse);
    ui::TestWindow window (*editor);
    editor->editButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return editor->getMessageEditor() != nullptr; }));
    juce::Component::SafePointer<juce::CallOutBox> box (editor->getMessageEditorBox());
    ASSERT_TRUE (box != nullptr && box->isShowing());
    auto& messages = *editor->getMessageEditor();
    EXPECT_EQ (messages.comboCh.getText(), "1");

    // A channel and a number changed in the message editor reach the trigger
    // and the label at once.
    messages.comboCh.setSelectedId (5, juce::sendNotificationSync);
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.list().findTrigger (verse)->getMessage().getChannel() == 5; }));
    messages.msgNumberSlider.setValue (9, juce::sendNotificationSync);
    ASSERT_TRUE (runMessagesUntil ([&] { return editor->triggerLabel.getText() == "Controller 9 - 127"; }));
    EXPECT_EQ (rig.list().findTrigger (verse)->getMessage().getChannel(), 5);
    EXPECT_NE (messages.getMessage(), &rig.list().findTrigger (verse)->getMessage());

    // The snapshot goes while both are open: the message editor lets go of
    // its message and closes; the trigger editor shows no trigger and its
    // buttons do nothing.
    rig.list().removeSnapshot (verse);
    EXPECT_EQ (editor->getMessageEditor(), nullptr);
    ASSERT_TRUE (runMessagesUntil ([&] { return box == nullptr; }));
    EXPECT_EQ (editor->triggerLabel.getText(), "No Trigger Set");
    editor->learnButton.triggerClick();
    ui::pumpMessages (50);
    EXPECT_FALSE (editor->learnButton.getToggleState());
    EXPECT_EQ (rig.list().getNumTriggers(), 0);

    // The trigger editor going closes an open message editor as well.
    auto* chorus = rig.addSnapshot ("Chorus");
    rig.list().setTrigger (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), chorus);
    auto second = std::make_unique<GlobalSnapshotTriggerEditor> (rig.data.get(), chorus);
    ui::TestWindow secondWindow (*second);
    second->editButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return second->getMessageEditorBox() != nullptr; }));
    box = second->getMessageEditorBox();
    juce::Component::SafePointer<MidiMessageEditor> orphan (second->getMessageEditor());
    second.reset();

    if (orphan != nullptr) // deleted by its box later, on the message loop
    {
        EXPECT_EQ (orphan->getMessage(), nullptr);
        orphan->comboCh.setSelectedId (3, juce::sendNotificationSync); // writes nothing, reaches no one
    }
    ASSERT_TRUE (runMessagesUntil ([&] { return box == nullptr; }));
    EXPECT_EQ (rig.list().findTrigger (chorus)->getMessage().getChannel(), 2);

    // Remove Trigger closes it too.
    auto third = std::make_unique<GlobalSnapshotTriggerEditor> (rig.data.get(), chorus);
    ui::TestWindow thirdWindow (*third);
    third->editButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return third->getMessageEditorBox() != nullptr; }));
    box = third->getMessageEditorBox();
    third->clearButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return box == nullptr; }));
    EXPECT_EQ (rig.list().getNumTriggers(), 0);
}
