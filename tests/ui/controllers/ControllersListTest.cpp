#include "ControllerEditorRig.h"
#include "../../control/OscTools.h"
#include "control/ControllerDialogs.h"
#include "control/midi/MidiController.h"
#include "control/osc/CompanionController.h"
#include "control/osc/OSCcontroller.h"
#include "resources/Icons.h"
#include "ui/controllers/ControllerEditor.h"
#include "ui/controllers/ControllersList.h"
#include "ui/controllers/NewControllerMenu.h"

#include <gtest/gtest.h>

namespace
{
// The strip as the controllers window holds it, over the editor; the rig's
// own test controller is removed so that the manager starts empty.
struct StripRig : ControllerEditorRig
{
    StripRig()
    {
        manager().removeController (controller);
        controller = nullptr;
        knob = otherKnob = button = nullptr;
        ui::pumpMessages (20);
        list = std::make_unique<ControllersList> (&manager(), data.get(), editor);
        list->setSize (900, 60);
    }

    juce::StringArray cells()
    {
        juce::StringArray names;

        for (auto* child : list->grid.getChildren())
            names.add (child->getName() + "@" + juce::String (child->getX()));

        return names;
    }

    // The strip, and the editor below it when asked, in a window on screen.
    void show (bool withEditor = false)
    {
        host.setSize (900, withEditor ? 765 : 60);
        host.addAndMakeVisible (*list);

        if (withEditor)
        {
            host.addAndMakeVisible (editor);
            editor.setBounds (0, 62, 900, 703);
        }

        window = std::make_unique<ui::TestWindow> (host);
    }

    // Clicks the add button; the menu its call-out shows, or null.
    NewControllerMenu* openAddMenu()
    {
        list->addButton.triggerClick();
        NewControllerMenu* menu = nullptr;
        ui::pumpUntil ([&] { return (menu = openCallOutContent<NewControllerMenu>()) != nullptr; });
        return menu;
    }

    ControllerEditor editor { &manager(), data.get() };
    std::unique_ptr<ControllersList> list;
    juce::Component host;
    std::unique_ptr<ui::TestWindow> window;
};

juce::MouseEvent rightClickOn (juce::Component& target)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, { 5.0f, 5.0f }, now, 1, false);
}
} // namespace

// Empty, the strip holds only the round add button and the editor is
// disabled; each controller added by any route gets the next button before
// the add button, with its kind's icon, and becomes the edited controller.
TEST (ControllersList, EachNewControllerGetsAButtonBeforeAddAndIsEdited)
{
    StripRig rig;
    auto& list = *rig.list;

    EXPECT_EQ (rig.cells(), juce::StringArray ({ "add@0" }));
    // The grid keeps its cells 1 px off its top edge.
    EXPECT_EQ (list.addButton.getBounds(), juce::Rectangle<int> (0, 1, 84, 60));
    EXPECT_TRUE (list.addButton.roundShape);
    EXPECT_FALSE (rig.editor.isEnabled());

    const struct
    {
        std::function<KsController*()> add;
        const char* icon;
    } routes[] = {
        { [&] { return rig.manager().addController (new MidiController (*rig.data)); }, "Midi-Blue" },
        { [&] { return rig.manager().addController (new OSCcontroller (rig.data.get())); }, "OSC" },
        { [&] { return rig.manager().addMackieMcu(); }, "MCU" },
    };

    for (int i = 0; i < (int) std::size (routes); ++i)
    {
        auto* added = routes[i].add();
        ui::pumpMessages (20);
        ASSERT_EQ (list.getNumButtons(), i + 1);

        juce::StringArray expected;

        for (int b = 0; b <= i; ++b)
            expected.add ("Button" + juce::String (b) + "@" + juce::String (84 * b));

        expected.add ("add@" + juce::String (84 * (i + 1)));
        EXPECT_EQ (rig.cells(), expected);

        auto* button = list.getButton (i);
        EXPECT_EQ (button->getController(), added);
        EXPECT_EQ (button->getButtonText(), added->getName());
        EXPECT_EQ (rig.editor.getController(), added);
        EXPECT_TRUE (rig.editor.isEnabled());

        for (int b = 0; b <= i; ++b)
            EXPECT_EQ (list.getButton (b)->getToggleState(), b == i) << routes[i].icon;

        auto icon = Icons::create (routes[i].icon);
        ASSERT_NE (icon, nullptr) << routes[i].icon;
        ASSERT_NE (button->getCurrentIcon(), nullptr) << routes[i].icon;
        EXPECT_EQ (button->getCurrentIcon()->getDrawableBounds(), icon->getDrawableBounds()) << routes[i].icon;
    }

    EXPECT_EQ (rig.manager().getController (2)->getName(), "Mackie MCU");
}

// A click edits the button's controller; a rename shows on its button. The
// right-click menu removes a controller at once: the last button goes, the
// others are rebound by position, and the edited one gone, the editor is
// empty. Dismissing the menu counts as a click.
TEST (ControllersList, ButtonsFollowTheirControllersAndRemoveThemFromTheMenu)
{
    StripRig rig;
    auto& list = *rig.list;
    auto* first = rig.manager().addController (new MidiController (*rig.data));
    auto* second = rig.manager().addController (new OSCcontroller (rig.data.get()));
    auto* third = rig.manager().addController (new MidiController (*rig.data));
    first->setName ("Desk");
    second->setName ("Tablet");
    third->setName ("Pads");
    ui::pumpMessages (20);
    ASSERT_EQ (list.getNumButtons(), 3);
    EXPECT_EQ (list.getButton (1)->getButtonText(), "Tablet");

    juce::StringArray items;
    int answer = 0;
    list.showButtonMenu = [&] (juce::PopupMenu& menu, juce::Component&, std::function<void (int)> chosen) {
        items.clear();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().text);

        chosen (answer);
    };

    list.getButton (0)->mouseDown (rightClickOn (*list.getButton (0)));
    EXPECT_EQ (items, juce::StringArray ({ "Remove controller", "Controller settings", "Save controller to file" }));
    EXPECT_EQ (rig.editor.getController(), first);
    EXPECT_TRUE (list.getButton (0)->getToggleState());
    EXPECT_FALSE (list.getButton (2)->getToggleState());

    answer = 1;
    list.getButton (0)->mouseDown (rightClickOn (*list.getButton (0)));
    ui::pumpMessages (20);
    ASSERT_EQ (rig.manager().getNumControllers(), 2);
    ASSERT_EQ (list.getNumButtons(), 2);
    EXPECT_EQ (rig.cells(), juce::StringArray ({ "Button0@0", "Button1@84", "add@168" }));
    EXPECT_EQ (list.getButton (0)->getController(), second);
    EXPECT_EQ (list.getButton (0)->getButtonText(), "Tablet");
    EXPECT_EQ (list.getButton (1)->getButtonText(), "Pads");
    EXPECT_EQ (rig.editor.getController(), nullptr);
    EXPECT_FALSE (rig.editor.isEnabled());

    list.getButton (1)->triggerClick();
    ui::pumpMessages (20);
    EXPECT_EQ (rig.editor.getController(), third);
    EXPECT_TRUE (list.getButton (1)->getToggleState());
}

// The add button opens the add menu in a call-out. Each choice closes the
// call-out, which deletes the menu, before its action runs: the surface
// appears in the strip, a dialog answered OK adds its controller, Cancel
// adds nothing.
TEST (NewControllerMenu, EachChoiceClosesTheMenuThenAddsItsController)
{
    KS_REQUIRE_DISPLAY();
    StripRig rig;
    auto& list = *rig.list;
    rig.show();

    auto previous = ControllerDialogs::askNewController;
    bool ok = false;
    ControllerDialogs::askNewController = [&] (DataModule&, const juce::String&, const juce::String&) {
        return ok ? std::function<void (KsController&)> ([] (KsController& c) { c.setName ("Made"); })
                  : std::function<void (KsController&)>();
    };

    const struct
    {
        std::function<juce::Button&(NewControllerMenu&)> button;
        bool answer;
        int added;
        const char* name;
    } cases[] = {
        { [] (NewControllerMenu& m) -> juce::Button& { return m.newMCU; }, true, 1, "Mackie MCU" },
        { [] (NewControllerMenu& m) -> juce::Button& { return m.newMidiController; }, false, 0, "" },
        { [] (NewControllerMenu& m) -> juce::Button& { return m.newMidiController; }, true, 1, "Made" },
        { [] (NewControllerMenu& m) -> juce::Button& { return m.newOSCcontroller; }, true, 1, "Made" },
    };

    for (auto& c : cases)
    {
        ok = c.answer;
        const auto before = rig.manager().getNumControllers();
        auto* menu = rig.openAddMenu();
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (menu->getBounds().getWidth(), 490);
        EXPECT_EQ (menu->newMCU.getBounds(), juce::Rectangle<int> (260, 23, 80, 58));

        c.button (*menu).triggerClick();
        ASSERT_TRUE (ui::pumpUntil ([&] { return openCallOutContent<NewControllerMenu>() == nullptr; }));
        ui::pumpMessages (50);
        ASSERT_EQ (rig.manager().getNumControllers(), before + c.added) << c.name;
        EXPECT_EQ (list.getNumButtons(), before + c.added);

        if (c.added > 0)
        {
            EXPECT_EQ (list.getButton (before)->getButtonText(), c.name);
            EXPECT_EQ (rig.editor.getController(), rig.manager().getController (before));
        }
    }

    ControllerDialogs::askNewController = previous;
}

// "Companion" in the add menu makes the Companion controller: its 24 toggle
// buttons fill the editor's list, and a press sent by Companion over OSC
// fills the bar of its row.
TEST (NewControllerMenu, CompanionBringsItsButtonsWhosePressesFillTheirBars)
{
    KS_REQUIRE_DISPLAY();

    if (! osctools::haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    StripRig rig;
    auto& list = *rig.list;
    rig.show (true);

    auto* menu = rig.openAddMenu();
    ASSERT_NE (menu, nullptr);
    menu->newCompanion.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return list.getNumButtons() == 1; }));

    auto* companion = dynamic_cast<CompanionController*> (rig.manager().getController (0));
    ASSERT_NE (companion, nullptr);
    EXPECT_EQ (list.getButton (0)->getButtonText(), "Companion");
    EXPECT_EQ (rig.editor.getController(), companion);

    if (! companion->isReceiverConnected())
        GTEST_SKIP() << "legitimate skip: another program holds Companion's fixed port: " << companion->getReceiverStatus().toStdString();

    ASSERT_EQ (rig.editor.getNumRows(), 24);
    auto* first = dynamic_cast<ControlListItem*> (rig.editor.controlList.getComponentForRowNumber (0));
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getControl()->getName(), "Generic Button 1");
    EXPECT_EQ (first->getDisplayValue(), 0.0f);

    osctools::oscsend (CompanionController::defaultReceivePort, { "/Kestrum/GenericButtons/Button1", "i", "1" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return first->getDisplayValue() == 1.0f; }, 10000));
    auto* second = dynamic_cast<ControlListItem*> (rig.editor.controlList.getComponentForRowNumber (1));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getDisplayValue(), 0.0f);
}

// A controller saved from its button's menu ("Save controller to file") and
// loaded again through the add menu's "Load From File" comes back as a new
// controller beside the first, with its name and controls under a new id, and
// is the edited one. Choosers answered with nothing change nothing.
TEST (ControllersList, ASavedControllerLoadsBackAsANewOne)
{
    KS_REQUIRE_DISPLAY();
    StripRig rig;
    auto& list = *rig.list;
    rig.show();

    auto* desk = new MidiController (*rig.data);
    rig.manager().addController (desk);
    desk->setName ("Desk");
    desk->createControl (KsControl::knob)->setName ("Gain");
    desk->createControl (KsControl::fader)->setName ("Level");
    ui::pumpMessages (20);
    ASSERT_EQ (list.getNumButtons(), 1);

    const juce::TemporaryFile temporary (".ctrl2");
    juce::File answer = temporary.getFile();
    juce::StringArray asked;
    auto saveBefore = ControllerDialogs::chooseFileToSave;
    auto openBefore = ControllerDialogs::chooseFileToOpen;
    ControllerDialogs::chooseFileToSave = [&] (const juce::String& title, const juce::String& pattern) { asked.add (title + " " + pattern); return answer; };
    ControllerDialogs::chooseFileToOpen = ControllerDialogs::chooseFileToSave;
    list.showButtonMenu = [] (juce::PopupMenu&, juce::Component&, std::function<void (int)> chosen) { chosen (3); };

    const auto load = [&]
    {
        auto* menu = rig.openAddMenu();
        ASSERT_NE (menu, nullptr);
        menu->loadControllerButton.triggerClick();
        ASSERT_TRUE (ui::pumpUntil ([&] { return openCallOutContent<NewControllerMenu>() == nullptr; }));
        ui::pumpMessages (50);
    };

    // Cancelled, nothing is written nor loaded.
    answer = juce::File();
    list.getButton (0)->mouseDown (rightClickOn (*list.getButton (0)));
    ASSERT_NO_FATAL_FAILURE (load());
    EXPECT_EQ (temporary.getFile().getSize(), 0);
    EXPECT_EQ (rig.manager().getNumControllers(), 1);

    answer = temporary.getFile();
    list.getButton (0)->mouseDown (rightClickOn (*list.getButton (0)));
    ASSERT_GT (temporary.getFile().getSize(), 0);
    ASSERT_NO_FATAL_FAILURE (load());
    EXPECT_EQ (asked, juce::StringArray ({ "Save Controller *.ctrl2", "Load Controller From File *.ctrl2",
                                           "Save Controller *.ctrl2", "Load Controller From File *.ctrl2" }));

    ASSERT_EQ (rig.manager().getNumControllers(), 2);
    ASSERT_EQ (list.getNumButtons(), 2);
    auto* loaded = rig.manager().getController (1);
    EXPECT_NE (loaded, desk);
    EXPECT_NE (loaded->getUid(), desk->getUid());
    EXPECT_EQ (loaded->getName(), "Desk");
    EXPECT_EQ (list.getButton (1)->getButtonText(), "Desk");
    EXPECT_EQ (rig.editor.getController(), loaded);
    EXPECT_TRUE (list.getButton (1)->getToggleState());
    ASSERT_EQ (loaded->getNumControls(), 2);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (loaded->getControl (i)->getName(), desk->getControl (i)->getName());
        EXPECT_EQ (loaded->getControl (i)->getControlStyle(), desk->getControl (i)->getControlStyle());
    }

    ControllerDialogs::chooseFileToSave = saveBefore;
    ControllerDialogs::chooseFileToOpen = openBefore;
}
