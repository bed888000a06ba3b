#include "../ControllerEditorRig.h"
#include "../../../control/OscTools.h"
#include "control/ControllerDialogs.h"
#include "control/osc/OSCcontroller.h"
#include "ui/controllers/ControllerTopWindow.h"
#include "ui/controllers/NewControllerMenu.h"
#include "ui/controllers/inputs/MidiControllerSettings.h"
#include "ui/controllers/inputs/OSCcontrollerSettings.h"

#include <gtest/gtest.h>

// The new-controller dialogs and the other boxes opened from the controllers
// window, which stays on top of the program: each comes up above it and
// keeps itself on top as well, so its modal state never leaves the user a
// box out of reach.
namespace
{
// The top-level X windows, the topmost first.
juce::StringArray stackingTopFirst()
{
    juce::StringArray ids;

    for (const auto& line : juce::StringArray::fromLines (ui::runTool ({ "xwininfo", "-root", "-children" })))
        if (line.trim().startsWith ("0x"))
            ids.add (line.trim().upToFirstOccurrenceOf (" ", false, false));

    ids.removeEmptyStrings();
    return ids;
}

juce::String hexId (unsigned long id) { return "0x" + juce::String::toHexString ((juce::int64) id); }

// Whether the box stands above the window on the display, and keeps itself
// on top as the window does (which a window manager is asked to honour).
void expectAbove (juce::Component& box, juce::Component& window)
{
    const auto boxId = ui::windowIdOf (box), windowId = ui::windowIdOf (window);
    ASSERT_NE (boxId, 0ul);
    ASSERT_NE (windowId, 0ul);
    EXPECT_TRUE (box.isAlwaysOnTop());

    const auto order = stackingTopFirst();
    const auto boxAt = order.indexOf (hexId (boxId)), windowAt = order.indexOf (hexId (windowId));
    EXPECT_GE (boxAt, 0) << order.joinIntoString (" ");
    EXPECT_GE (windowAt, 0) << order.joinIntoString (" ");
    EXPECT_LT (boxAt, windowAt) << order.joinIntoString (" ");
}

// The controllers window as the program keeps it, on top and shown.
struct WindowRig : ControllerEditorRig
{
    WindowRig()
    {
        window.setAlwaysOnTop (true);
        window.centreWithSize (window.getWidth(), window.getHeight());
        window.setVisible (true);
        window.toFront (true);
        ui::pumpUntil ([this] { return window.getView().closeButton.isShowing() && ui::windowIdOf (window) != 0; });
    }

    ControllersList& strip() { return window.getView().controllerList; }

    // Opens the add menu and clicks the button of that text in it; the box
    // that follows is answered by `answer`.
    void addThroughMenu (const juce::String& choice, std::function<void (juce::Component&)> answer)
    {
        strip().addButton.triggerClick();
        NewControllerMenu* menu = nullptr;
        ASSERT_TRUE (ui::pumpUntil ([&] { return (menu = openCallOutContent<NewControllerMenu>()) != nullptr; }));
        ui::whenModal (std::move (answer), 10000, menu->getTopLevelComponent());
        ASSERT_NE (ui::findButton (*menu, choice), nullptr);
        ui::findButton (*menu, choice)->triggerClick();
        ASSERT_TRUE (ui::pumpUntil ([&] { return openCallOutContent<NewControllerMenu>() == nullptr; }));
        ui::pumpMessages (50);
    }

    ControllerTopWindow window { &manager(), data.get() };
};
} // namespace

// "MIDI" and "OSC" open the program's dialog with an unbound settings panel,
// above the controllers window. OK makes the controller with the choices
// typed in the panel; Cancel and Escape make none.
TEST (NewControllerDialog, OkMakesTheControllerOfThePanelAndCancelNone)
{
    KS_REQUIRE_DISPLAY();
    ASSERT_TRUE (ControllerDialogs::askNewController != nullptr);
    WindowRig rig;
    const auto port = osctools::freeUdpPort (47000 + juce::Random::getSystemRandom().nextInt (3000));

    enum class Close { ok, cancel, escape };

    const struct
    {
        const char* choice;
        const char* title;
        Close close;
        const char* name;
    } cases[] = {
        { "MIDI", "New Midi Controller", Close::ok, "Keys" },
        { "MIDI", "New Midi Controller", Close::cancel, nullptr },
        { "OSC", "New OSC Controller", Close::escape, nullptr },
        { "OSC", "New OSC Controller", Close::ok, "Pads" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.choice) + " " + juce::String ((int) c.close));
        const auto before = rig.manager().getNumControllers();
        juce::String title;

        rig.addThroughMenu (c.choice, [&] (juce::Component& dialog)
        {
            title = dialog.getName();
            expectAbove (dialog, rig.window);
            auto* name = ui::findChild<juce::TextEditor> (dialog);

            if (auto* osc = ui::findChild<OSCcontrollerSettings> (dialog))
            {
                osc->inputPortEdit.setText (juce::String (port));
                name = &osc->controllerName;
            }
            else if (auto* midi = ui::findChild<MidiControllerSettings> (dialog))
            {
                name = &midi->controllerName;
            }

            if (name != nullptr && c.name != nullptr)
                name->setText (c.name);

            if (c.close == Close::ok)
                ui::pressButton (dialog, "OK");
            else if (c.close == Close::cancel)
                ui::pressButton (dialog, "Cancel");
            else
                dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        });

        EXPECT_EQ (title, c.title);
        ASSERT_TRUE (ui::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        ui::pumpMessages (50);

        if (c.name == nullptr)
        {
            EXPECT_EQ (rig.manager().getNumControllers(), before);
            continue;
        }

        ASSERT_EQ (rig.manager().getNumControllers(), before + 1);
        auto* made = rig.manager().getController (before);
        EXPECT_EQ (made->getName(), c.name);
        EXPECT_EQ (made->getProtocolName(), c.choice);
        EXPECT_EQ (rig.strip().getButton (before)->getButtonText(), c.name);

        if (auto* osc = dynamic_cast<OSCcontroller*> (made))
            EXPECT_EQ (osc->getReceivePort(), port);
    }
}

// The trash's question and the save chooser, opened from the window on top,
// come up above it too.
TEST (NewControllerDialog, QuestionsAndChoosersComeUpAboveTheWindow)
{
    KS_REQUIRE_DISPLAY();
    WindowRig rig;
    auto& editor = rig.window.getView().controllerEditor;
    editor.setController (rig.controller);
    editor.controlEditor.setControl (rig.knob);
    ui::pumpMessages (50);

    const struct
    {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        { "Remove Control", [&] { editor.controlEditor.deleteControlButton.triggerClick(); } },
        { "Save Controller", [&] { rig.controller->saveToFileWithDialog(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String title;
        ui::whenModal ([&] (juce::Component& box)
        {
            title = box.getName();
            expectAbove (box, rig.window);
            box.exitModalState (0);
        });
        c.open();
        ASSERT_TRUE (ui::pumpUntil ([&] { return title.isNotEmpty() && juce::Component::getCurrentlyModalComponent() == nullptr; }));
        EXPECT_EQ (title, c.what);
    }

    // Both were dismissed: the control is still there.
    EXPECT_EQ (rig.controller->getControl (0), rig.knob);
}
