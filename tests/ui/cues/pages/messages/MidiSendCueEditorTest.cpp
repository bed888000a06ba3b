/*
 * Drives the Send MIDI cue's page through its controls and checks three things after each step:
 * what the page shows, what the cue holds and whether the project counts as changed. The cue owns
 * the message and the page's editors work on that same object, so several tests compare pointers
 * as well as bytes. Clicks, cue announcements and learnt input reach the page through the message
 * loop, so tests wait for a condition, or pump for a fixed time when nothing is expected to
 * happen. Each test builds its own rig, whose project starts out saved.
 */
#include "MidiSendPageRig.h"
#include "support/ChangeCount.h"
#include "ui/cues/editor/CueEditorPages.h"
#include "ui/toolkit/looks/KestrumLook.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// Gives the button texts of the message types that are switched on. An empty result means the
// message is none of the four kinds.
juce::StringArray togglesOn (MidiMessageEditor& editor)
{
    juce::StringArray on;

    for (auto* t : { &editor.msgTypeNoteOn, &editor.msgTypeNoteOff, &editor.msgTypeController, &editor.msgTypeProgramChange })
        if (t->getToggleState())
            on.add (t->getButtonText());

    return on;
}

// Joins each item's id and text, as in "2 Raw Midi Data (Sysex)", so that one comparison covers
// ids, texts and order.
juce::StringArray comboItems (juce::ComboBox& combo)
{
    juce::StringArray items;

    for (int i = 0; i < combo.getNumItems(); ++i)
        items.add (juce::String (combo.getItemId (i)) + " " + combo.getItemText (i));

    return items;
}

} // namespace

TEST (MidiSendCuePage, ANewCueShowsTheStandardMessageEditorWithNoTypeAndNoDevice)
{
    MidiSendPageRig rig;
    // Declared before the page's scope, so the look outlives every component that draws with it.
    KestrumLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    {
        // The page comes from the registered pages of the cue type, not from its constructor, so
        // the tab name and the factory are checked too.
        const auto pages = getCueEditorPages (MidiSendCue::typeIdValue);
        // Asserted, not just expected, because the next lines index the first entry.
        ASSERT_EQ (pages.size(), 1u);
        EXPECT_EQ (pages[0].tabName, "Send Midi Message");
        std::unique_ptr<CueEditorContentBase> made (pages[0].create (rig.cue, &rig.data()));
        auto* page = dynamic_cast<MidiSendCueEditor*> (made.get());
        ASSERT_NE (page, nullptr);

        EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
        // Item ids count from 1 while item indices count from 0, so raw data is id 2 here and
        // index 1 where the other tests select it.
        EXPECT_EQ (comboItems (page->comboCommandType),
                   juce::StringArray ({ "1 Standard Midi Message", "2 Raw Midi Data (Sysex)", "3 Instrument Patch/Bank Change" }));
        EXPECT_EQ (page->comboCommandType.getText(), "Standard Midi Message");
        EXPECT_EQ (page->labelMidiOutput.getText(), "No Device Selected");
        EXPECT_EQ (page->learnButton.getButtonText(), "Learn");
        EXPECT_TRUE (page->messageEditor.isVisible());
        EXPECT_EQ (page->messageEditor.getBounds(), juce::Rectangle<int> (208, 0, 274, 144));
        // Compares addresses: the editor must hold the cue's own message, not an equal copy.
        EXPECT_EQ (page->messageEditor.getMessage(), rig.cue->getMidiMessage());
        EXPECT_TRUE (togglesOn (page->messageEditor).isEmpty());
        // A system exclusive start directly followed by its end, with no data between them. It is
        // neither a note, a controller nor a program change, which is why no type button is on.
        EXPECT_EQ (hexOf (rig.cue->getMidiMessage()), "f0 f7");
        EXPECT_FALSE (page->midiDataEditor.isVisible() || page->rawLabel.isVisible() || page->patchBankEditor.isVisible());
        // The raw field is hidden at this point but already has its place, so switching format
        // only has to show it.
        EXPECT_EQ (page->midiDataEditor.getBounds(), juce::Rectangle<int> (215, 24, 375, 88));

        // The left column is darkened over the panel's ground; the texts on
        // it and beside it read on a dark stage.
        const auto image = paintOnPanel (*page);
        // Black at alpha 0x25, which is 37 of 255 or about 15 percent, laid over the panel colour.
        const auto column = UiColours::panelBackground.overlaidWith (juce::Colour (0x25000000));
        // The two samples lie either side of the column's right edge: x 190 is still darkened and
        // x 205 is plain panel.
        EXPECT_TRUE (ui::pixelIs (image, 190, 390, column));
        EXPECT_TRUE (ui::pixelIs (image, 205, 390, UiColours::panelBackground));

        for (auto* label : { &page->formatLabel, &page->outputLabel, &page->labelMidiOutput })
        {
            EXPECT_GE (ui::strongestContrast (image, label->getBounds(), column), 4.5) << label->getText();
            EXPECT_TRUE (ui::labelTextFits (*label));
        }

        ui::saveImage (image, "cue-page-send-midi-new.png");
        // Change messages are delivered later, so they get time to arrive before the project is
        // checked for edits.
        ui::pumpMessages (50);
        EXPECT_FALSE (rig.data().getProject()->hasUnsavedChanges()) << "showing a cue is no edit";
    }
    // The default must stop pointing at the local look before that look is destroyed at the end of
    // the test.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Raw text goes into the cue's own message, which the message editor keeps
// pointing at; text that is not whole hexadecimal bytes changes nothing and
// says why.
TEST (MidiSendCuePage, RawDataTakesOnlyWholeHexadecimalMessages)
{
    KS_REQUIRE_DISPLAY();
    MidiSendPageRig rig;
    rig.cue->setMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    MidiSendCueEditor page (rig.cue, &rig.data());
    KestrumLook look;
    // Keyboard focus can only be taken by a component that is showing, so the page needs a real
    // window here.
    ui::TestWindow window (page, &look);
    // Kept to prove at the end that edits rewrite this object and do not replace it.
    auto* message = rig.cue->getMidiMessage();

    page.comboCommandType.setSelectedItemIndex (1, juce::sendNotificationSync);
    ASSERT_TRUE (runMessagesUntil ([&] { return page.midiDataEditor.isVisible(); }));
    EXPECT_EQ (rig.cue->getMessageFormat(), MidiSendCue::rawData);
    // Note on for channel 1 is 90, note 60 is 3c and velocity 100 is 64: the field starts with the
    // bytes of the message already held.
    EXPECT_EQ (page.midiDataEditor.getText(), "90 3c 64");
    EXPECT_TRUE (page.rawLabel.isVisible());
    EXPECT_FALSE (page.messageEditor.isVisible());

    const struct
    {
        const char* typed;
        // The rows run in order on one cue, so a refused row must still hold the message of the
        // last accepted one, "f0 7e 7f". Commas separate bytes as spaces do. "F07" fails for its
        // odd digit, and "O9" because it has the letter O in place of a zero.
        const char* held; // the cue's message afterwards
        const char* shown;
        bool complaint;
    } cases[] = {
        { "F0 7E 7F 09 01 F7", "f0 7e 7f 09 01 f7", "f0 7e 7f 09 01 f7", false },
        { "b0 07 64", "b0 07 64", "b0 07 64", false },
        { "F0,7E,7F", "f0 7e 7f", "f0 7e 7f", false },
        { "F07", "f0 7e 7f", "F07", true },
        { "F0 7E 7F O9 F7", "f0 7e 7f", "F0 7E 7F O9 F7", true },
    };

    ChangeCount changes (*rig.cue);

    for (const auto& c : cases)
    {
        page.midiDataEditor.grabKeyboardFocus();
        page.midiDataEditor.setText (c.typed, true);
        page.midiDataEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // Lets the cue's change message arrive, so that the count below belongs to this row.
        ui::pumpMessages (30);
        EXPECT_EQ (hexOf (rig.cue->getMidiMessage()), c.held) << c.typed;
        // Accepted text is rewritten in lower case with single spaces. Refused text stays as
        // typed, so the user can correct it.
        EXPECT_EQ (page.midiDataEditor.getText(), c.shown) << c.typed;
        EXPECT_EQ (page.rawProblemLabel.getText().isNotEmpty(), c.complaint) << c.typed;
        // Only whether the cue announced anything matters, not how often. A refused text must stay
        // silent.
        EXPECT_EQ (changes.take() > 0, ! c.complaint) << "a taken text is announced: " << c.typed;
    }

    // Still the same object after accepted and refused texts, so the pointer held by the message
    // editor has stayed valid.
    EXPECT_EQ (rig.cue->getMidiMessage(), message);
    EXPECT_EQ (page.messageEditor.getMessage(), message);

    // The complaint reads on a dark stage.
    const auto image = paintOnPanel (page);
    ui::saveImage (image, "cue-page-send-midi-raw-refused.png");
    EXPECT_GE (ui::strongestContrast (image, page.rawProblemLabel.getBounds(), UiColours::panelBackground), 4.5);
    EXPECT_TRUE (ui::labelTextFits (page.rawProblemLabel));

    // Leaving the field applies the text as Return does.
    page.midiDataEditor.grabKeyboardFocus();
    page.midiDataEditor.setText ("F0 43 10 F7", true);
    // Taking the focus elsewhere is what makes the raw field lose it and apply its text.
    page.comboCommandType.grabKeyboardFocus();
    ASSERT_TRUE (runMessagesUntil ([&] { return hexOf (rig.cue->getMidiMessage()) == "f0 43 10 f7"; }));
    EXPECT_EQ (page.midiDataEditor.getText(), "f0 43 10 f7");
    // An accepted text also clears the complaint left by the last refused row.
    EXPECT_EQ (page.rawProblemLabel.getText(), "");
}

// Learning hears every input through the MIDI handler's learn sender: clock
// and active sensing are passed over, a controller gives the standard format
// and a pitch wheel the raw one.
TEST (MidiSendCuePage, LearnsTheFormatAndMessageFromTheInputs)
{
    MidiSendPageRig rig;
    MidiSendCueEditor page (rig.cue, &rig.data());
    // Belongs to the handler, not to the page, and sits on the input devices only while a learn is
    // running.
    auto* sender = rig.handler().getLearnerSender();

    const struct
    {
        juce::MidiMessage played;
        // 0 is the standard format, edited with the message editor, and 1 is raw data, edited as
        // text.
        int format;
        // The pitch wheel value is sent as two 7-bit halves, low half first: 9000 is 70 * 128 +
        // 40, giving 28 and then 46, after e1 for channel 2. The note on channel 16 has status 9f.
        const char* held;
        const char* text; // the raw field's text, for the raw format
    } cases[] = {
        { juce::MidiMessage::controllerEvent (1, 7, 90), 0, "b0 07 5a", "" },
        { juce::MidiMessage::pitchWheel (2, 9000), 1, "e1 28 46", "e1 28 46" },
        { juce::MidiMessage::noteOn (16, 61, (juce::uint8) 5), 0, "9f 3d 05", "" },
    };

    for (const auto& c : cases)
    {
        // The click is carried out later by the message loop, hence the wait for the button to
        // turn on.
        page.learnButton.triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return page.learnButton.getToggleState(); }));
        EXPECT_EQ (page.learnButton.getButtonText(), "Listening..");
        EXPECT_TRUE (rig.keys().hasMidiListener (sender));

        rig.playOnKeys (juce::MidiMessage (0xfe));
        rig.playOnKeys (juce::MidiMessage::midiClock());
        // Nothing is expected to happen, so there is no condition to wait for and a fixed time has
        // to do.
        ui::pumpMessages (60);
        EXPECT_TRUE (page.learnButton.getToggleState()) << "clock and active sensing are not learnt";

        rig.playOnKeys (c.played);
        // The input arrives on another thread and is handled on this one later. The button and the
        // cue's message are waited for separately, so neither has to change first.
        ASSERT_TRUE (runMessagesUntil ([&] { return ! page.learnButton.getToggleState(); }));
        ASSERT_TRUE (runMessagesUntil ([&] { return hexOf (rig.cue->getMidiMessage()) == c.held; })) << c.held;
        EXPECT_EQ (rig.cue->getMessageFormat(), c.format) << c.held;
        EXPECT_EQ (page.learnButton.getButtonText(), "Learn");
        EXPECT_EQ (page.messageEditor.isVisible(), c.format == 0);
        EXPECT_EQ (page.midiDataEditor.isVisible(), c.format == 1);

        if (c.format == 1)
        {
            EXPECT_EQ (page.midiDataEditor.getText(), c.text);
        }

        EXPECT_FALSE (rig.keys().hasMidiListener (sender)) << "the sender leaves the inputs when the learn ends";
    }

    // A second click stops listening: what comes next is not learnt.
    page.learnButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return page.learnButton.getToggleState(); }));
    page.learnButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return ! page.learnButton.getToggleState(); }));
    EXPECT_EQ (page.learnButton.getButtonText(), "Learn");
    EXPECT_FALSE (rig.keys().hasMidiListener (sender));
    rig.playOnKeys (juce::MidiMessage::controllerEvent (1, 1, 1));
    ui::pumpMessages (60);
    // Still the note learnt in the last row, not the controller 1 just played.
    EXPECT_EQ (hexOf (rig.cue->getMidiMessage()), "9f 3d 05");
}

// Another cue selected while listening takes the page away: nothing is left
// listening, and a message played afterwards reaches no page.
TEST (MidiSendCuePage, APageThatGoesWhileListeningLeavesNoListenerBehind)
{
    MidiSendPageRig rig;
    auto* sender = rig.handler().getLearnerSender();
    {
        // The inner scope destroys the page in the middle of a learn, without a second click to
        // end it.
        MidiSendCueEditor page (rig.cue, &rig.data());
        page.learnButton.triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return page.learnButton.getToggleState(); }));
        ASSERT_TRUE (rig.keys().hasMidiListener (sender));
    }

    EXPECT_FALSE (sender->isLearning());
    // The sender lives on after the page, so a learner left set would point at a destroyed object.
    EXPECT_EQ (sender->getLearner(), nullptr);
    EXPECT_FALSE (rig.keys().hasMidiListener (sender));
    rig.playOnKeys (juce::MidiMessage::controllerEvent (1, 7, 90));
    ui::pumpMessages (60);
    // The bytes a new cue starts with, so the controller was not learnt.
    EXPECT_EQ (hexOf (rig.cue->getMidiMessage()), "f0 f7");
}

// The output menu offers no output, the enabled output devices and the
// processors that take MIDI; the label names the choice, or says the device
// has gone. A processor chosen gets the message at GO and its output passes
// it on.
TEST (MidiSendCuePage, TheOutputMenuChoosesADeviceOrAPluginsMidiInput)
{
    MidiSendPageRig rig;
    auto* plugin = rig.addMidiPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto pluginId = plugin->getProcessorId();
    MidiSendCueEditor page (rig.cue, &rig.data());

    juce::StringArray items;
    // The menu is built without being shown, so its items can be read without a window or a click.
    const auto menu = page.createOutputMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Section headers are bracketed and carry no id, so a header cannot pass for an item that
        // can be chosen.
        items.add (item.isSectionHeader ? "[" + item.text + "]" : juce::String (item.itemID) + " " + item.text);
    }

    // The plug-in's entry is its name followed by " MIDI Input ", including the space at the end.
    const juce::StringArray expected { juce::String ("-1 Not Connected"), juce::String (rig.stageId()) + " Stage",
                                       juce::String ("[Other Plugins]"), juce::String (pluginId) + " Kestrum Test MIDI MIDI Input " };
    EXPECT_EQ (items, expected);

    // Called directly with an item id, as if that item had been picked from the menu.
    page.outputChosen (rig.stageId());
    ASSERT_TRUE (runMessagesUntil ([&] { return page.labelMidiOutput.getText() == "Stage"; }));
    EXPECT_EQ (rig.cue->getOutputId(), rig.stageId());
    page.outputChosen (0); // the menu dismissed
    EXPECT_EQ (rig.cue->getOutputId(), rig.stageId());
    // A menu result of 0 means dismissed and changes nothing, so "Not Connected" needs an id of
    // its own. On the cue it is stored as output 0.
    page.outputChosen (MidiSendCueEditor::notConnectedId);
    ASSERT_TRUE (runMessagesUntil ([&] { return page.labelMidiOutput.getText() == "No Device Selected"; }));
    EXPECT_EQ (rig.cue->getOutputId(), 0);

    // The plug-in's MIDI output goes to the port: the cue's note comes out
    // of it, beside the plug-in's own controllers.
    ASSERT_TRUE (rig.core().getRouter()->addConnection ((std::uint32_t) pluginId, (std::uint32_t) rig.stageId(),
                                                        AudioEngine::midiChannelIndex, AudioEngine::midiChannelIndex, true));
    ui::pumpMessages (50);
    // Channel 2, note 64 and velocity 99 make "91 40 63", the bytes looked for at the port.
    rig.cue->setMidiMessage (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 99));
    page.outputChosen (pluginId);
    ASSERT_TRUE (runMessagesUntil ([&] { return page.labelMidiOutput.getText() == plugin->getName(); }));
    rig.list->go();
    EXPECT_TRUE (runMessagesUntil ([&] {
        // The test device processes only when asked, so each pass runs one block and then looks at
        // the port again.
        rig.engine.device->runBlocks (1);

        // Searches everything sent so far, because the plug-in's controllers may come before or
        // after the note.
        for (const auto& s : rig.ports->getSent ("Stage"))
            if (hexOf (&s.message) == "91 40 63")
                return true;

        return false;
    }));

    // A device removed since: the cue keeps its id, the label says so.
    const auto removedId = rig.stageId();
    page.outputChosen (removedId);
    ASSERT_TRUE (runMessagesUntil ([&] { return page.labelMidiOutput.getText() == "Stage"; }));
    // The stage id is read from the device at index 0, so it had to be taken before that device is
    // removed.
    rig.handler().removeOutputDeviceAt (0);
    page.refresh();
    EXPECT_EQ (page.labelMidiOutput.getText(), "Device Not Found");
    EXPECT_EQ (rig.cue->getOutputId(), removedId);
}

// Every kind of edit on the page tells the cue list (the cue's change
// message) and the project, so closing it asks to save; only showing a cue
// does neither.
TEST (MidiSendCuePage, EveryEditMakesClosingTheProjectAskToSave)
{
    const struct
    {
        const char* edit;
        // Makes one edit on a page that is already showing. The rig is passed along for edits that
        // need a device id or the cue itself.
        std::function<void (MidiSendCueEditor&, MidiSendPageRig&)> make;
    } edits[] = {
        { "none", [] (MidiSendCueEditor&, MidiSendPageRig&) {} },
        { "format", [] (MidiSendCueEditor& p, MidiSendPageRig&) { p.comboCommandType.setSelectedItemIndex (1, juce::sendNotificationSync); } },
        { "raw text",
          [] (MidiSendCueEditor& p, MidiSendPageRig& r) {
              r.cue->setMessageFormat (MidiSendCue::rawData);
              ui::pumpMessages (30);
              // Set without a notification and then applied through the listener call that Return
              // makes, so this row needs no focus or window.
              p.midiDataEditor.setText ("F0 01 02 F7", false);
              p.textEditorReturnKeyPressed (p.midiDataEditor);
          } },
        { "message type", [] (MidiSendCueEditor& p, MidiSendPageRig&) { p.messageEditor.msgTypeProgramChange.triggerClick(); } },
        { "message number", [] (MidiSendCueEditor& p, MidiSendPageRig&) { p.messageEditor.msgNumberSlider.setValue (70, juce::sendNotificationSync); } },
        { "message channel", [] (MidiSendCueEditor& p, MidiSendPageRig&) { p.messageEditor.comboCh.setSelectedId (9, juce::sendNotificationSync); } },
        { "bank",
          [] (MidiSendCueEditor& p, MidiSendPageRig& r) {
              r.cue->setMessageFormat (MidiSendCue::patchChange);
              ui::pumpMessages (30);
              p.patchBankEditor.sliderLSB.setValue (5, juce::sendNotificationSync);
          } },
        { "output", [] (MidiSendCueEditor& p, MidiSendPageRig& r) { p.outputChosen (r.stageId()); } },
        { "learnt", [] (MidiSendCueEditor& p, MidiSendPageRig&) { p.midiLearned (juce::MidiMessage::pitchWheel (1, 10), MidiSendCueEditor::learnTag); } },
    };

    for (const auto& e : edits)
    {
        // A fresh rig for each row, so unsaved changes from one edit cannot make the next row
        // pass.
        MidiSendPageRig rig;
        // A cue on channel 4 as stored: the editors select its channel when
        // they show it, which rewrites nothing.
        rig.cue->setMidiMessage (juce::MidiMessage::controllerEvent (4, 7, 100));
        // Lets the announcement of this setup go out before anything is counted.
        ui::pumpMessages (30);
        bool announced = false;
        {
            MidiSendCueEditor page (rig.cue, &rig.data());
            // Lets the page finish its first display, so that only the edit itself is counted
            // below.
            ui::pumpMessages (50);
            ChangeCount changes (*rig.cue);
            e.make (page, rig);
            ui::pumpMessages (50);
            // Read while the page still exists, and the page is gone before the project is asked
            // to close.
            announced = changes.take() > 0;
        }

        // The "none" row is the control: it must neither announce nor mark the project, which
        // shows that the other rows' results come from their edits.
        const bool edited = juce::String (e.edit) != "none";
        EXPECT_EQ (announced, edited) << e.edit;
        EXPECT_EQ (rig.data().getProject()->hasUnsavedChanges(), edited) << e.edit;

        if (edited)
        {
            EXPECT_TRUE (rig.closingAsksToSave()) << e.edit;
        }
    }
}

// The cue deleted while its page shows (a project closed, the cue removed):
// no control writes anywhere, and the message editor lets go of the message.
TEST (MidiSendCuePage, ControlsOfAPageWhoseCueWentWriteNothing)
{
    MidiSendPageRig rig;
    // Owned by the test and in no cue list, so it can be deleted while the page is still open.
    auto cue = std::make_unique<MidiSendCue>();
    cue->setMidiMessage (juce::MidiMessage::controllerEvent (2, 7, 100));
    MidiSendCueEditor page (cue.get(), &rig.data());
    ui::pumpMessages (30);
    // From here on the page has no cue, and each control below must notice that before it writes.
    cue.reset();

    page.messageEditor.msgTypeNoteOn.triggerClick();
    page.messageEditor.msgNumberSlider.setValue (12, juce::sendNotificationSync);
    page.messageEditor.comboCh.setSelectedId (5, juce::sendNotificationSync);
    page.patchBankEditor.sliderLSB.setValue (9, juce::sendNotificationSync);
    page.midiDataEditor.setText ("F0 01 02 F7", false);
    page.textEditorReturnKeyPressed (page.midiDataEditor);
    page.comboCommandType.setSelectedItemIndex (2, juce::sendNotificationSync);
    page.outputChosen (rig.stageId());
    // Delivers a learnt message directly, as if an input had answered after the cue was gone.
    page.midiLearned (juce::MidiMessage::pitchWheel (1, 10), MidiSendCueEditor::learnTag);
    page.learnButton.triggerClick();
    // The clicks above are carried out only now, so the checks have to come after this.
    ui::pumpMessages (60);

    EXPECT_EQ (page.messageEditor.getMessage(), nullptr);
    // Without a cue to learn for, the click must not leave the button listening.
    EXPECT_FALSE (page.learnButton.getToggleState());
    EXPECT_FALSE (rig.data().getProject()->hasUnsavedChanges());
}
