#include "ControllerEditorRig.h"
#include "control/MidiDeskRig.h"
#include "control/mackie/MackieMCU.h"
#include "control/midi/MidiController.h"
#include "processors/KsProcessorBase.h"
#include "processors/chains/ProcessorChain.h"
#include "control/osc/OSCcontroller.h"
#include "ui/controllers/ControllerEditor.h"
#include "ui/controllers/inputs/ControllerInputEditor.h"
#include "ui/controllers/inputs/OSCcontrollerInputEditor.h"

#include <gtest/gtest.h>

namespace
{
// The editor at the size the controllers window gives it.
struct EditorRig : ControllerEditorRig
{
    EditorRig() { editor.setSize (900, 703); }

    ControlListItem* row (int index)
    {
        return dynamic_cast<ControlListItem*> (editor.controlList.getComponentForRowNumber (index));
    }

    juce::StringArray rowNames()
    {
        juce::StringArray names;

        for (int i = 0; i < editor.getNumRows(); ++i)
            if (auto* r = row (i); r != nullptr && r->getControl() != nullptr)
                names.add (r->getControl()->getName());

        return names;
    }

    ControllerEditor editor { &manager(), data.get() };
};

// Counts the change messages a control sends.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (KsControl& c) : control (c) { control.addChangeListener (this); }
    ~ChangeCounter() override { control.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }

    KsControl& control;
    int changes = 0;
};

juce::MouseEvent clickWith (juce::ModifierKeys::Flags button)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, {}, juce::ModifierKeys (button), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, nullptr,
                             now, {}, now, 1, false);
}
} // namespace

// Without a controller the editor is disabled with an empty list; its
// buttons, list and panes sit where the window expects them.
TEST (ControllerEditor, StartsDisabledWithItsButtonsAndPanesInPlace)
{
    EditorRig rig;
    auto& e = rig.editor;

    EXPECT_FALSE (e.isEnabled());
    EXPECT_EQ (e.getNumRows(), 0);
    EXPECT_EQ (e.getInputEditor(), nullptr);
    EXPECT_EQ (e.controlEditor.getControl(), nullptr);

    const struct
    {
        juce::Component& part;
        juce::Rectangle<int> bounds;
        bool visible;
    } parts[] = {
        { e.settingsButton, { 0, 0, 96, 32 }, true },      { e.modeButton, { 98, 0, 96, 32 }, true },
        { e.NewButtonButton, { 198, 0, 64, 32 }, true },   { e.NewKnobButton, { 262, 0, 64, 32 }, true },
        { e.NewFaderButton, { 326, 0, 64, 32 }, true },    { e.ControllerMapsButton, { 198, 0, 96, 32 }, false },
        { e.controlList, { 0, 32, 225, 671 }, true },      { e.controlEditor, { 225, 32, 675, 671 }, true },
        { e.controlMapEditor, { 225, 32, 675, 671 }, false },
    };

    for (auto& p : parts)
    {
        EXPECT_EQ (p.part.getBounds(), p.bounds) << p.part.getName();
        EXPECT_EQ (p.part.isVisible(), p.visible) << p.part.getName();
    }

    EXPECT_EQ (e.settingsButton.getButtonText(), "Controller Settings");
    EXPECT_EQ (e.modeButton.getButtonText(), "Map Controls");
    EXPECT_EQ (e.controlList.getRowHeight(), 25);

    const auto image = e.createComponentSnapshot ({ 450, 20, 1, 1 });
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff2a2a2au);
}

// Choosing a controller selects its first row and edits that control; one
// without controls edits nothing; none empties the editor again.
TEST (ControllerEditor, ChoosingAControllerEditsItsFirstControl)
{
    EditorRig rig;
    auto& e = rig.editor;
    auto& empty = rig.addController (0);

    e.setController (rig.controller);
    EXPECT_TRUE (e.isEnabled());
    EXPECT_EQ (rig.rowNames(), juce::StringArray ({ "Knob 1", "Knob 2", "Pad" }));
    EXPECT_EQ (e.controlList.getSelectedRow(), 0);
    EXPECT_EQ (e.controlEditor.getControl(), rig.knob);

    e.setController (&empty);
    EXPECT_TRUE (e.isEnabled());
    EXPECT_EQ (e.getNumRows(), 0);
    EXPECT_EQ (e.controlEditor.getControl(), nullptr);

    e.setController (nullptr);
    EXPECT_FALSE (e.isEnabled());
    EXPECT_EQ (e.getNumRows(), 0);
    EXPECT_EQ (e.controlEditor.getControl(), nullptr);
}

// Each add button appends its kind of control at the end of the list; the
// selected row and the edited control stay, and the project has changed.
TEST (ControllerEditor, AddButtonsAppendControlsAndKeepTheSelection)
{
    EditorRig rig;
    auto& e = rig.editor;
    auto* midi = new MidiController (*rig.data);
    rig.manager().addController (midi);
    midi->createControl (KsControl::knob);
    auto* second = midi->createControl (KsControl::fader);
    e.setController (midi);
    e.listBoxItemClicked (1, clickWith (juce::ModifierKeys::leftButtonModifier));
    e.controlList.selectRow (1);
    rig.markSaved();

    const struct
    {
        IconButton& button;
        const char* name;
        int style;
    } cases[] = { { e.NewButtonButton, "Button", KsControl::button },
                  { e.NewKnobButton, "Knob", KsControl::knob },
                  { e.NewFaderButton, "Fader", KsControl::fader } };

    for (auto& c : cases)
    {
        const auto before = e.getNumRows();
        c.button.triggerClick();
        ui::pumpMessages (20);
        ASSERT_EQ (e.getNumRows(), before + 1) << c.name;
        auto* added = midi->getControl (before);
        EXPECT_EQ (added->getName(), c.name);
        EXPECT_EQ (added->getControlStyle(), c.style);
        EXPECT_EQ (rig.row (before)->getControl(), added) << c.name;
        EXPECT_EQ (e.controlList.getSelectedRow(), 1) << c.name;
        EXPECT_EQ (e.controlEditor.getControl(), second) << c.name;
    }

    EXPECT_TRUE (rig.projectChanged());
}

// Map mode swaps the add buttons, Learn buttons and control editor for the
// map button and the control map editor; a mapped control's row counts its
// assignments, and only there a right click offers "Clear Mapping".
TEST (ControllerEditor, MapModeShowsTheMapAndClearsAControlsMapping)
{
    EditorRig rig;
    auto& e = rig.editor;
    rig.activeMap().addAssignment (rig.otherKnob, rig.chainId(), 0x3000);
    e.setController (rig.controller);

    juce::StringArray menus;
    int answer = 1;
    e.showRowMenu = [&] (juce::PopupMenu& menu, std::function<void (int)> chosen) {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            menus.add (it.getItem().text);

        chosen (answer);
    };

    e.listBoxItemClicked (1, clickWith (juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (menus.isEmpty());
    EXPECT_TRUE (rig.row (1)->learnButton.isVisible());

    e.setMapMode (true);
    EXPECT_EQ (e.modeButton.getButtonText(), "Edit Hardware");
    EXPECT_TRUE (e.modeButton.getToggleState());
    EXPECT_EQ (e.ControllerMapsButton.getButtonText(), rig.manager().getActiveMapName());

    for (auto* hidden : std::initializer_list<juce::Component*> { &e.NewButtonButton, &e.NewKnobButton, &e.NewFaderButton,
                                                                  &e.controlEditor, &rig.row (1)->learnButton })
        EXPECT_FALSE (hidden->isVisible()) << hidden->getName();

    EXPECT_TRUE (e.ControllerMapsButton.isVisible());
    EXPECT_TRUE (e.controlMapEditor.isVisible());
    EXPECT_EQ (rig.row (0)->getNumAssignments(), 0);
    EXPECT_EQ (rig.row (1)->getNumAssignments(), 1);

    answer = 0;
    e.listBoxItemClicked (1, clickWith (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menus, juce::StringArray ({ "Clear Mapping" }));
    EXPECT_EQ (rig.activeMap().countAssignmentsOfControl (rig.otherKnob), 1);

    answer = 1;
    rig.markSaved();
    e.listBoxItemClicked (1, clickWith (juce::ModifierKeys::rightButtonModifier));
    ui::pumpMessages (20);
    EXPECT_EQ (rig.activeMap().countAssignmentsOfControl (rig.otherKnob), 0);
    EXPECT_EQ (rig.row (1)->getNumAssignments(), 0);
    EXPECT_EQ (e.controlEditor.getControl(), rig.otherKnob);
    EXPECT_TRUE (rig.projectChanged());
}

// Rows only watch their controls: listing and refreshing them leaves an
// unassigned control unassigned (a surface darkens its ring by that) and
// makes the controls send nothing.
TEST (ControllerEditor, RowsNeitherAssignNorDisturbTheirControls)
{
    EditorRig rig;
    ChangeCounter changes (*rig.knob);
    rig.editor.setController (rig.controller);
    ui::pumpMessages (20);
    changes.changes = 0;

    for (int i = 0; i < 3; ++i)
        rig.editor.refresh();

    ui::pumpMessages (20);
    EXPECT_FALSE (rig.knob->hasListeners());
    EXPECT_EQ (changes.changes, 0);
    EXPECT_EQ (rig.row (0)->getControl(), rig.knob);
}

// A row's bar shows the last value of an absolute control; a relative knob
// in mode 2 steps by 0.04 for every five units above or below 64.
TEST (ControlListItem, BarFollowsAbsoluteValuesAndRelativeSteps)
{
    EditorRig rig;
    rig.editor.setController (rig.controller);
    rig.otherKnob->getTransform().setRelativeInputMode (2);

    const struct
    {
        KsControl* control;
        int row;
        float input;
        float expected;
    } cases[] = {
        { rig.knob, 0, 0.25f, 0.25f },
        { rig.otherKnob, 1, 66.0f / 127.0f, 0.016f },
        { rig.otherKnob, 1, 64.0f / 127.0f, 0.016f },
        { rig.otherKnob, 1, 59.0f / 127.0f, 0.0f },
        { rig.otherKnob, 1, 59.0f / 127.0f, 0.0f },
    };

    for (auto& c : cases)
    {
        c.control->handleInputValue (c.input);
        EXPECT_NEAR (rig.row (c.row)->getDisplayValue(), c.expected, 1.0e-5f) << c.input * 127.0f;
    }
}

// The input editor is made anew only for another controller: edits that
// refresh the editor keep the one being typed into, pointed at the control.
TEST (ControllerEditor, KeepsItsInputEditorUntilTheControllerChanges)
{
    EditorRig rig;
    auto& e = rig.editor;
    auto* osc = new OSCcontroller (rig.data.get());
    rig.manager().addController (osc);
    osc->createControl (KsControl::fader);
    osc->createControl (KsControl::knob);
    auto* midi = new MidiController (*rig.data);
    rig.manager().addController (midi);
    midi->createControl (KsControl::knob);

    e.setController (osc);
    auto* input = dynamic_cast<OSCcontrollerInputEditor*> (e.getInputEditor());
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->getControl(), osc->getControl (0));
    EXPECT_EQ (input->getY(), 58);
    // A new editor at the same address would pass a pointer check.
    input->getProperties().set ("first", true);

    e.listBoxItemClicked (1, clickWith (juce::ModifierKeys::leftButtonModifier));
    e.controlList.selectRow (1);
    osc->setName ("Renamed");
    osc->getControl (1)->setName ("Turned");
    e.NewKnobButton.triggerClick();
    e.setMapMode (true);
    e.setMapMode (false);
    ui::pumpMessages (20);
    ASSERT_EQ (e.getInputEditor(), input);
    EXPECT_TRUE (input->getProperties()["first"]);
    EXPECT_EQ (input->getControl(), osc->getControl (1));
    EXPECT_EQ (input->getParentComponent(), &e.controlEditor);

    e.setController (midi);
    EXPECT_NE (dynamic_cast<ControllerInputEditor*> (e.getInputEditor()), nullptr);
    EXPECT_EQ (e.getInputEditor()->getControl(), midi->getControl (0));
    EXPECT_EQ (e.controlEditor.transformationEditor.getY(), 268);

    midi->removeFromManager();
    ui::pumpMessages (20);
    EXPECT_FALSE (e.isEnabled());
    EXPECT_EQ (e.getInputEditor(), nullptr);
    EXPECT_EQ (e.getNumRows(), 0);
}

// A surface darkens the ring of an encoder that nothing drives: with the
// surface's rows listed in the editor, a map switch sends the same bytes as
// with the editor closed.
TEST (ControllerEditor, AMackieSurfaceSendsTheSameRingsWithItsRowsListed)
{
    MidiDeskRig rig;
    auto* surface = dynamic_cast<MackieMCU*> (rig.manager().addMackieMcu());
    ASSERT_NE (surface, nullptr);
    surface->stopTimer();
    auto chain = rig.makeChain ("Vox");
    chain->setInputGain (0.5f);

    auto drain = [&] {
        for (int i = 0; i < 60; ++i)
        {
            rig.runBlock();
            surface->timerCallback();
        }
    };

    surface->setOutputDevice (rig.outputId (0));
    auto* first = rig.manager().getActiveMap();
    auto* second = rig.manager().addNewMap();
    first->addAssignment (surface->getStripControl (MackieMCU::encoders, 0), chain->getControllableId(),
                          KsProcessorBase::inputGainParameter);
    second->addAssignment (surface->getStripControl (MackieMCU::encoders, 1), chain->getControllableId(),
                           KsProcessorBase::inputGainParameter);
    drain();

    auto switchTo = [&] (ControllerMap* map) {
        rig.ports->clearSent();
        rig.manager().setActiveMap (map);
        ui::pumpMessages (20);
        drain();
        return rig.sentTo ("Desk Lights");
    };

    // Once back and forth first: the surface wakes and writes its banner.
    switchTo (second);
    switchTo (first);
    const auto closedSecond = switchTo (second);
    const auto closedFirst = switchTo (first);
    ASSERT_FALSE (closedSecond.empty());

    ControllerEditor editor (&rig.manager(), rig.data.get());
    editor.setSize (900, 2000);
    editor.setController (surface);
    ui::pumpMessages (20);
    drain();
    ASSERT_GT (editor.getNumRows(), 8);

    EXPECT_EQ (switchTo (second), closedSecond);
    EXPECT_EQ (switchTo (first), closedFirst);
}
