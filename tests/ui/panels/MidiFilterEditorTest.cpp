/*
 * Drives the editor's child controls by component name and checks the outcome in the rule list
 * itself, in the widgets, and in the number of changes counted on the MIDI properties. The first
 * two tests work on bare properties with no plug-in behind them, the third runs the editor inside
 * a modal dialog. The last sends notes through a plug-in on the rig and compares what comes out
 * before, during and after a rule exists. Edits go to the selected rule, so a test adds or selects
 * a row before it moves a control.
 */
#include "MidiPanelRig.h"
#include "ui/panels/MidiFilterEditor.h"

// The MIDI filter editor on a real processor's MIDI properties: what its
// controls show, what each edit leaves in the rule list, and that the rules
// it writes act on the MIDI that reaches the processor.
namespace
{
// Ties one editor to the filter of properties it doesn't own, so those must be declared before it
// and outlive it.
struct Editor
{
    explicit Editor (KsProcessorBase::MidiProperties& p) : props (p), changes (p)
    {
        editor.setFilter (&filter());
    }

    MidiFilter& filter() { return props.getFilter(); }

    // The name has to match a child of the requested type, since the result is dereferenced at
    // once; the helpers below rely on the same.
    juce::Button& button (const juce::String& name) { return *childNamed<juce::Button> (editor, name); }
    juce::Slider& slider (const juce::String& name) { return *childNamed<juce::Slider> (editor, name); }
    juce::ComboBox& mode() { return *childNamed<juce::ComboBox> (editor, "modeCombo"); }
    juce::ListBox& list() { return *childNamed<juce::ListBox> (editor, "listBox"); }
    bool shows (const juce::String& name) { return childNamed<juce::Component> (editor, name)->isVisible(); }

    // triggerClick posts the click instead of running it, so messages are pumped before the result
    // can be checked.
    void click (const juce::String& name) { button (name).triggerClick(); ui::pumpMessages (10); }

    // Reads the descriptions from the filter, in rule order, not from the list box, so a
    // comparison covers the stored data.
    juce::StringArray rows()
    {
        juce::StringArray texts;

        for (int i = 0; i < filter().getNumRules(); ++i)
            texts.add (filter().getRule (i)->getDescription());

        return texts;
    }

    KsProcessorBase::MidiProperties& props;
    ChangeCount changes;
    // Declared last, so it is destroyed first, while the change counter still exists.
    MidiFilterEditor editor;
};
} // namespace

TEST (MidiFilterEditor, AddNewThenModesAndNumbersEditTheSelectedRule)
{
    KsProcessorBase::MidiProperties props;
    Editor e (props);
    EXPECT_EQ (e.editor.getWidth(), 600);
    EXPECT_EQ (e.editor.getHeight(), 300);
    EXPECT_FALSE (e.mode().isEnabled()) << "no rule selected";
    EXPECT_TRUE (e.button ("AddButton").isEnabled());

    e.click ("AddButton");
    EXPECT_EQ (e.rows(), juce::StringArray ({ "Note On Number 0" }));
    EXPECT_EQ (e.list().getSelectedRow(), 0);
    EXPECT_EQ (e.list().getNumSelectedRows(), 1);
    EXPECT_EQ (e.editor.getSelectedRule(), 0);
    EXPECT_TRUE (e.button ("toggleNoteOn").getToggleState());
    EXPECT_TRUE (e.mode().isEnabled());
    EXPECT_EQ (e.mode().getText(), "Specific");
    EXPECT_EQ (e.slider ("sliderMessageNr").getValue(), 0.0);
    EXPECT_EQ (e.slider ("sliderFrom").getValue(), 0.0);
    EXPECT_EQ (e.slider ("sliderTo").getValue(), 127.0);
    EXPECT_EQ (e.changes.take(), 1);

    // Item 2 is the range mode; the rule takes 0 and 127, the values the two sliders already
    // showed. The synchronous notification needs no message pumping.
    e.mode().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (e.rows(), juce::StringArray ({ "Note On Message between 0 and 127" }));
    EXPECT_FALSE (e.shows ("sliderMessageNr"));
    EXPECT_FALSE (e.shows ("labelMessageNr"));
    EXPECT_TRUE (e.shows ("sliderFrom") && e.shows ("sliderTo") && e.shows ("labelRange") && e.shows ("labelTo"));
    EXPECT_EQ (e.changes.take(), 1);

    // No validation: a range may run backwards.
    e.slider ("sliderFrom").setValue (100.0, juce::sendNotificationSync);
    e.slider ("sliderTo").setValue (20.0, juce::sendNotificationSync);
    EXPECT_EQ (e.rows(), juce::StringArray ({ "Note On Message between 100 and 20" }));
    EXPECT_EQ (e.filter().getRule (0)->rangeStart, 100);
    EXPECT_EQ (e.filter().getRule (0)->rangeEnd, 20);

    e.mode().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (e.rows(), juce::StringArray ({ "All Note On messages" }));

    for (auto* name : { "sliderMessageNr", "labelMessageNr", "sliderFrom", "sliderTo", "labelRange", "labelTo" })
        EXPECT_FALSE (e.shows (name)) << name;

    // Drops the changes counted for the slider and mode edits above, so the 1 expected below
    // belongs to the click alone.
    e.changes.take();
    e.click ("toggleController");
    // The type changes while the mode stays at all messages.
    EXPECT_EQ (e.rows(), juce::StringArray ({ "All Controller messages" }));
    EXPECT_EQ (e.changes.take(), 1);

    // Selecting the row again shows it without editing it.
    e.list().deselectAllRows();
    e.changes.take();
    e.list().selectRow (0);
    EXPECT_TRUE (e.button ("toggleController").getToggleState());
    EXPECT_EQ (e.changes.take(), 0);
}

TEST (MidiFilterEditor, RemoveSelectsTheRowAboveOrNone)
{
    KsProcessorBase::MidiProperties props;
    Editor e (props);

    for (int i = 0; i < 3; ++i)
    {
        e.click ("AddButton");
        // A newly added rule is selected, so the slider edits that one; numbers 1, 2 and 3 make it
        // visible which rule is removed later.
        e.slider ("sliderMessageNr").setValue (i + 1, juce::sendNotificationSync);
    }

    EXPECT_EQ (e.rows(), juce::StringArray ({ "Note On Number 1", "Note On Number 2", "Note On Number 3" }));

    // Nothing selected: nothing removed.
    e.list().deselectAllRows();
    e.changes.take();
    e.click ("RemoveButton");
    EXPECT_EQ (e.filter().getNumRules(), 3);
    EXPECT_EQ (e.changes.take(), 0);

    e.list().selectRow (1);
    e.click ("RemoveButton");
    EXPECT_EQ (e.rows(), juce::StringArray ({ "Note On Number 1", "Note On Number 3" }));
    // Row 1 held number 2; the selection moves up to row 0, and the slider follows it to number 1.
    EXPECT_EQ (e.list().getSelectedRow(), 0);
    EXPECT_EQ (e.editor.getSelectedRule(), 0);
    EXPECT_EQ (e.slider ("sliderMessageNr").getValue(), 1.0);
    EXPECT_EQ (e.changes.take(), 1);

    // Removes row 0, which has no row above it: the selection becomes -1 although number 3 is
    // still in the list.
    e.click ("RemoveButton");
    EXPECT_EQ (e.rows(), juce::StringArray ({ "Note On Number 3" }));
    EXPECT_EQ (e.list().getNumSelectedRows(), 0);
    EXPECT_EQ (e.editor.getSelectedRule(), -1);
    EXPECT_FALSE (e.mode().isEnabled());
    EXPECT_FALSE (e.button ("RemoveButton").isEnabled());
    EXPECT_FALSE (e.slider ("sliderMessageNr").isEnabled());

    // With no rule selected the controls edit nothing.
    e.button ("toggleController").setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (e.rows(), juce::StringArray ({ "Note On Number 3" }));
}

TEST (MidiFilterEditor, OkEndsTheDialogWithOne)
{
    KS_REQUIRE_DISPLAY();
    KsProcessorBase::MidiProperties props;
    MidiFilterEditor editor;
    editor.setFilter (&props.getFilter());

    juce::DialogWindow::LaunchOptions options;
    // The editor lives on the stack, so the dialog must not delete it.
    options.content.setNonOwned (&editor);
    options.dialogTitle = "Midi Filter Editor";
    options.useNativeTitleBar = false;
    // Has to be set up before runModal, which blocks until the dialog is dismissed.
    ui::whenModal ([] (juce::Component& modal) { ui::pressButton (modal, "Ok"); });
    EXPECT_EQ (options.runModal(), 1);
}

// A rule added in the editor drops the note before the plug-in sees it: the
// note played on the input port no longer comes out of the plug-in.
TEST (MidiFilterEditor, ANoteANewRuleFiltersNoLongerReachesThePlugInsOutput)
{
    MidiPanelRig rig;
    auto* plugin = rig.addFreePlugin ("Synth Lead", testplugins::Kind::midi);
    ASSERT_NE (plugin, nullptr);
    rig.patchKeysThroughToSynth (*plugin);
    // Shows that note 60 passes before a rule exists, so its absence later is the rule's doing.
    ASSERT_EQ (rig.playNote (60), juce::Array<int> ({ 60 }));

    Editor e (plugin->getMidiProperties());
    e.filter().setEnabled (true, false);
    e.click ("AddButton");
    // The added rule starts at number 0 and catches note 60 once the slider has moved it there.
    e.slider ("sliderMessageNr").setValue (60.0, juce::sendNotificationSync);

    EXPECT_TRUE (rig.playNote (60).isEmpty());
    // The neighbouring note still passes, so the rule matches by number and doesn't block notes in
    // general.
    EXPECT_EQ (rig.playNote (61), juce::Array<int> ({ 61 }));

    // The filter stays enabled with an empty rule list, which lets note 60 through again.
    e.click ("RemoveButton");
    EXPECT_EQ (rig.playNote (60), juce::Array<int> ({ 60 }));
}
