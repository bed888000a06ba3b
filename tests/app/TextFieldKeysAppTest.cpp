#include "../control/OscTools.h"
#include "AppWindowRig.h"
#include "UserScript.h"
#include "app/commands/AppCommands.h"
#include "app/panels/TransportPanel.h"
#include "app/topbar/StatusBar.h"
#include "app/topbar/ViewBar.h"
#include "cues/AudioCueSupport.h"
#include "cues/CueControlCue.h"
#include "cues/CueGroup.h"
#include "cues/CueTrigger.h"
#include "cues/midi/MidiSendCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/osc/OSCCueSender.h"
#include "cues/osc/OSCsendCue.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "support/JackListener.h"
#include "support/TestPlugins.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListPanel.h"
#include "ui/cues/CueListStatusBar.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/LiveCueList.h"
#include "ui/cues/MidiMessageEditor.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/pages/references/CuePagesRig.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/plugins/PluginNavigator.h"

#include <gtest/gtest.h>

// The keyboard around the text fields of a cue list window, its pages and
// call-outs, driven with the real pointer and keys: what is typed into a
// field stays there, Shift+Escape stops every cue from inside a field, and
// once an edit ends the GO key (space here, as a show sets it) fires again.
namespace
{
struct KeysRig : AppWindowRig
{
    KeysRig()
    {
        commands.getKeyMappings()->addKeyPress (AppCommands::fireNextCue, juce::KeyPress (' '));
        list = data().getCueListManager()->addCueList();
        list->setName ("Main Show");

        // The cue GO fires: a numbered cue that runs for a minute.
        walkIn = new CueGroup();
        walkIn->setName ("Walk-in");
        walkIn->setCueNumber ("1");
        walkIn->setPreWait (60000);
        list->insertCue (walkIn, 0, false);

        auto& sender = data().getCueListManager()->getOSCCueSender();
        desk = sender.addDestination ("Desk", "127.0.0.1", 9000);
        lights = sender.addDestination ("Lights", "127.0.0.1", 9001);
        osc = new OSCsendCue();
        osc->setCommandText ("/go");
        osc->setDestinationUid (desk->uid);
        list->insertCue (osc, 1, false);

        midi = new MidiSendCue();
        list->insertCue (midi, 2, false);

        readyToGo();
        listWindow = ui().getCueListWindowManager()->show (list);
        listWindow->setBounds (100, 40, 900, 900);
        EXPECT_TRUE (ui::pumpUntil ([&] { return listWindow->isShowing(); }, 15000));
        ui::pumpMessages (300);
    }

    // Nothing runs and the walk-in is next, in the armed list.
    void readyToGo()
    {
        auto& lists = *data().getCueListManager();
        lists.stopAllCues();
        ui::pumpUntil ([&] { return ! walkIn->getRunningFlag(); }, 15000);
        list->setNextCue (walkIn);

        if (! lists.isArmedList (list))
            lists.armCueList (list, true);
    }

    CueListUi& tree() { return listWindow->getContent().getCueTree(); }

    // Clicks the cue's row and waits for its editor, on the tab of that name.
    CueEditorBase* select (Cue& cue, const juce::String& tab)
    {
        auto* item = tree().findItemForCue (&cue);

        if (item == nullptr)
            return nullptr;

        const auto area = item->getItemPosition (true);
        const auto at = tree().localPointToGlobal (juce::Point<int> (area.getX() + 80, area.getCentreY()));
        ui::clickAt (at.x, at.y);
        auto& editorArea = listWindow->getContent().getEditorArea();

        if (! ui::pumpUntil ([&] { return editorArea.getEditedCue() == &cue && editorArea.getEditor() != nullptr; }, 15000))
            return nullptr;

        // The list's own changes (arming it, a cue run) build the editor
        // anew: it is looked up again after every wait.
        const auto showing = [&] { return editorArea.getEditor() != nullptr && editorArea.getEditor()->getCurrentTabName() == tab; };

        if (! showing())
        {
            auto* editor = editorArea.getEditor();
            const auto index = editor->getTabNames().indexOf (tab);

            if (index < 0)
                return nullptr;

            ui::clickCentreOf (*editor->getTabbedButtonBar().getTabButton (index));
        }

        ui::pumpUntil (showing);
        ui::pumpMessages (200);
        return showing() ? editorArea.getEditor() : nullptr;
    }

    // Clicks into the field and waits for it to take the keyboard.
    static bool clickInto (juce::TextEditor& field)
    {
        const auto p = field.getScreenBounds().getCentre();
        ui::clickAt (p.x, p.y);
        return ui::pumpUntil ([&] { return field.hasKeyboardFocus (false); }, 5000);
    }

    // The walk-in made to sound: a minute of tones inside it, played at once
    // on the device's first two outputs, where a JACK client of the test
    // listens.
    void makeGoHeard()
    {
        auto* router = data().getAudioCore()->getRouter();

        for (int channel = 0; channel < 2; ++channel)
            if (! router->isConnected (AudioEngine::audioCueEngineNodeId, channel, AudioEngine::hardwareOutputNodeId, channel))
                router->addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, channel, channel, true);

        auto* tones = new AudioCue();
        walkIn->insertCue (tones, 0, false);
        tones->setAudioFile (data(), audiocuetest::makeSoxFile (folder, "Walk-in.wav", 60.0, "sine 440 sine 660", "vol 0.5").getFullPathName());
        walkIn->setPreWait (0);
        listener = std::make_unique<JackListener> (jack);
        EXPECT_TRUE (listener->isListening()) << listener->getProblem();
        ui::pumpMessages (300);
    }

    // Space typed into the window: the walk-in's tones are heard on both
    // outputs.
    bool goHeardIn (juce::Component& window)
    {
        if (listener == nullptr || ! ui::pumpUntil ([&] { return listener->isQuietFor (20); }, 20000))
            return false;

        listener->forget();
        ui::typeKeys (window, { "space" });
        return ui::pumpUntil ([&] { return listener->heard (0) && listener->heard (1); }, 15000);
    }

    // Keys typed one at a time, each handled with all it sets off before the
    // next, as a hand types.
    void typeOneByOne (juce::Component& window, const juce::StringArray& keys)
    {
        for (const auto& key : keys)
        {
            ui::typeKeys (window, { key });
            ui::pumpMessages (150);
        }
    }

    // The list's settings call-out, opened by its button, once it takes
    // clicks; null when it does not open.
    juce::CallOutBox* openSettings()
    {
        ui::clickCentreOf (listWindow->getContent().getStatusBar().getSettingsButton());
        juce::CallOutBox* box = nullptr;

        if (! ui::pumpUntil ([&] { return (box = findCallOut()) != nullptr && box->isShowing(); }, 10000))
            return nullptr;

        ui::pumpMessages (300); // past the call-out's guard against the click that opened it
        return box;
    }

    // Space is GO: the walk-in runs once it has fired.
    bool goFires() { return goFiresIn (*listWindow); }

    bool goFiresIn (juce::Component& window)
    {
        ui::typeKeys (window, { "space" });
        return ui::pumpUntil ([&] { return walkIn->isRunning(); }, 10000);
    }

    CueList* list = nullptr;
    CueGroup* walkIn = nullptr;
    OSCsendCue* osc = nullptr;
    MidiSendCue* midi = nullptr;
    OSCDestination* desk = nullptr;
    OSCDestination* lights = nullptr;
    CueListWindow* listWindow = nullptr;
    std::unique_ptr<JackListener> listener;
};

// The text field of that name below the component, or null.
juce::TextEditor* findField (juce::Component& root, const juce::String& name)
{
    return dynamic_cast<juce::TextEditor*> (findNamed (root, name));
}
} // namespace

// A cue renamed on its "Cue" page: Return gives the keys back to the list, so
// space fires the next cue; and Shift+Escape typed while the name field has
// the keys stops a running cue at once.
TEST (TextFieldKeysInTheApplication, ReturnInTheNameGivesTheKeysBackAndShiftEscapeStopsFromAField)
{
    KS_REQUIRE_DISPLAY();
    KeysRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* editor = rig.select (*rig.osc, "Cue");
    ASSERT_NE (editor, nullptr);
    auto* name = findField (*editor, "editName");
    ASSERT_NE (name, nullptr);
    rig.readyToGo();

    ASSERT_TRUE (KeysRig::clickInto (*name));
    ui::typeKeys (*rig.listWindow, { "End", "space", "2" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.osc->getName().endsWith (" 2"); })) << rig.osc->getName();
    EXPECT_FALSE (rig.walkIn->getRunningFlag()) << "space typed into the name fired a cue";

    ui::typeKeys (*rig.listWindow, { "Return" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.tree().hasKeyboardFocus (false); })) << "the list did not take the keys back";
    EXPECT_TRUE (rig.goFires()) << "space after Return did not fire the next cue";
    EXPECT_TRUE (rig.osc->getName().endsWith (" 2")) << rig.osc->getName();

    // The walk-in runs; Shift+Escape from inside the field stops it.
    ASSERT_TRUE (KeysRig::clickInto (*name));
    ui::typeKeys (*rig.listWindow, { "shift+Escape" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! rig.walkIn->getRunningFlag(); }, 10000)) << "Shift+Escape in the field did not stop the cue";
}

// The editor below the tree is built anew at every change of the list. A
// change from outside while the user types a cue's name (a desk's OSC fires a
// cue that arms the list): the name field of the new editor has the keys, the
// text and the caret where they were, so what is typed on, spaces included,
// goes into the name and no cue fires.
TEST (TextFieldKeysInTheApplication, TheNameBeingTypedKeepsTheKeysWhenTheListChangesFromOutside)
{
    KS_REQUIRE_DISPLAY();
    if (! osctools::haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    KeysRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* arm = new CueControlCue();
    arm->setControlAction (CueControlCue::armList);
    arm->setExternalListId (rig.list->getUid());
    rig.list->insertCue (arm, 3, false);
    arm->getOscTrigger().setAddress ("/arm");
    arm->setOscTriggerActive (true);
    const int port = osctools::freeUdpPort (52000 + juce::Random::getSystemRandom().nextInt (2000));
    ASSERT_TRUE (rig.list->connectOscInput (port, true)) << rig.list->getOscStatus();
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.tree().findItemForCue (arm) != nullptr; }));
    ui::pumpMessages (300);

    ASSERT_NE (rig.select (*rig.osc, "Cue"), nullptr);
    rig.readyToGo();
    ui::pumpMessages (300);
    auto& area = rig.listWindow->getContent().getEditorArea();
    auto* name = findField (*area.getEditor(), "editName");
    ASSERT_NE (name, nullptr);
    const auto before = name->getText();
    const auto number = rig.osc->getCueNumber();

    // " a c" typed, the caret back between the two letters.
    ASSERT_TRUE (KeysRig::clickInto (*name));
    ui::typeKeys (*rig.listWindow, { "End", "space", "a", "space", "c", "Left", "Left" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.osc->getName() == before + " a c"; })) << rig.osc->getName();

    juce::Component::SafePointer<CueEditorBase> typedIn (area.getEditor());
    osctools::oscsend (port, { "/arm" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return typedIn == nullptr && area.getEditor() != nullptr; }, 10000)) << "the list's change did not rebuild the editor";

    name = findField (*area.getEditor(), "editName");
    ASSERT_NE (name, nullptr);
    EXPECT_TRUE (name->hasKeyboardFocus (false)) << "the rebuilt name field did not take the keys back";
    ui::typeKeys (*rig.listWindow, { "space", "b" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.osc->getName() == before + " a b c"; })) << rig.osc->getName();
    ui::pumpMessages (300);
    EXPECT_FALSE (rig.walkIn->getRunningFlag()) << "a space typed into the name fired a cue";
    EXPECT_EQ (rig.osc->getCueNumber(), number) << "the keys went into another field";

    // The edit ends as every edit does.
    ui::typeKeys (*rig.listWindow, { "Return" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.tree().hasKeyboardFocus (false); })) << "the list did not take the keys back";
    EXPECT_TRUE (rig.goFires()) << "space after Return did not fire the next cue";

    // The same on another page: the OSC message's address.
    rig.readyToGo();
    auto* editor = rig.select (*rig.osc, "OSC");
    ASSERT_NE (editor, nullptr);
    auto* address = findField (*editor->getPage (editor->getCurrentTabIndex()), "addressEditor");
    ASSERT_NE (address, nullptr);
    ASSERT_TRUE (KeysRig::clickInto (*address));
    ui::typeKeys (*rig.listWindow, { "End", "space", "x" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return address->getText() == "/go x"; })) << address->getText();
    typedIn = editor;
    osctools::oscsend (port, { "/arm" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return typedIn == nullptr && area.getEditor() != nullptr; }, 10000)) << "the list's change did not rebuild the editor";
    editor = area.getEditor();
    address = findField (*editor->getPage (editor->getCurrentTabIndex()), "addressEditor");
    ASSERT_NE (address, nullptr);
    ui::typeKeys (*rig.listWindow, { "space", "y" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return address->getText() == "/go x y"; })) << address->getText();
    ui::pumpMessages (300);
    EXPECT_FALSE (rig.walkIn->getRunningFlag()) << "a space typed into the address fired a cue";
    ui::typeKeys (*rig.listWindow, { "Return" });

    // A cue deleted from outside while its name is typed: its edit is over,
    // and the keys are the list's again.
    rig.readyToGo();
    ASSERT_NE (rig.select (*rig.osc, "Cue"), nullptr);
    ui::pumpMessages (300);
    name = findField (*area.getEditor(), "editName");
    ASSERT_NE (name, nullptr);
    ASSERT_TRUE (KeysRig::clickInto (*name));
    ui::typeKeys (*rig.listWindow, { "End", "space" });
    ui::pumpMessages (300);
    rig.list->removeCue (rig.osc, true);
    rig.osc = nullptr;
    EXPECT_TRUE (ui::pumpUntil ([&] { return area.getEditedCue() == nullptr && rig.tree().hasKeyboardFocus (false); }))
        << "the list did not take the keys once the edited cue was gone";
    EXPECT_TRUE (rig.goFires()) << "space did not fire the next cue once the edited cue was gone";
    rig.list->connectOscInput (port, false);
}

// A choice in a combo box, then one click into a text field: the field takes
// the typing, spaces included, and no cue fires. The OSC page's "Destination"
// before its address, and a MIDI message's channel before its number.
TEST (TextFieldKeysInTheApplication, AFieldClickedAfterAComboChoiceTakesTheTyping)
{
    KS_REQUIRE_DISPLAY();
    KeysRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* editor = rig.select (*rig.osc, "OSC");
    ASSERT_NE (editor, nullptr);
    auto* page = editor->getPage (editor->getCurrentTabIndex());
    auto* destination = dynamic_cast<juce::ComboBox*> (findNamed (*page, "cmbDestination"));
    auto* address = findField (*page, "addressEditor");
    ASSERT_NE (destination, nullptr);
    ASSERT_NE (address, nullptr);
    rig.readyToGo();

    ui::clickCentreOf (*destination);
    ASSERT_TRUE (ui::pumpUntil ([] { return ui::findMenuItem ("Lights") != nullptr; }, 10000));
    clickMenuItem ("Lights");
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.osc->getDestinationUid() == rig.lights->uid; }, 10000));

    EXPECT_TRUE (KeysRig::clickInto (*address)) << "the first click into the address did not give it the keys";
    ui::typeKeys (*rig.listWindow, { "End", "space", "space", "space", "space" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return address->getText() == "/go    "; })) << address->getText();
    ui::pumpMessages (300);
    EXPECT_FALSE (rig.walkIn->getRunningFlag()) << "spaces typed into the address fired a cue";
    ui::typeKeys (*rig.listWindow, { "BackSpace", "BackSpace", "BackSpace", "BackSpace", "Return" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! address->hasKeyboardFocus (false); })) << "the address kept the keys after Return";
    EXPECT_TRUE (rig.goFires()) << "space after Return in the address did not fire the next cue";
    rig.readyToGo();

    // The MIDI message's channel, then the number's field beside it.
    editor = rig.select (*rig.midi, "Send Midi Message");
    ASSERT_NE (editor, nullptr);
    auto* message = ui::findChild<MidiMessageEditor> (*editor->getPage (editor->getCurrentTabIndex()));
    ASSERT_NE (message, nullptr);
    auto* channel = &message->comboCh;
    ui::clickCentreOf (*channel);
    ASSERT_TRUE (ui::pumpUntil ([] { return ui::findMenuItem ("5") != nullptr; }, 10000));
    clickMenuItem ("5");
    ASSERT_TRUE (ui::pumpUntil ([&] { return channel->getText() == "5"; }, 10000)) << channel->getText();

    auto* box = ui::findChild<juce::Label> (message->msgNumberSlider);
    ASSERT_NE (box, nullptr);
    ui::clickCentreOf (*box);
    juce::TextEditor* numberField = nullptr;
    EXPECT_TRUE (ui::pumpUntil ([&] { return (numberField = box->getCurrentTextEditor()) != nullptr && numberField->hasKeyboardFocus (false); }))
        << "the first click into the number did not give it the keys";
    ui::typeKeys (*rig.listWindow, { "End", "space", "space" });
    ui::pumpMessages (300);
    EXPECT_FALSE (rig.walkIn->getRunningFlag()) << "spaces typed into the number fired a cue";
    ui::typeKeys (*rig.listWindow, { "Escape" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return box->getCurrentTextEditor() == nullptr; })) << "the number kept its field after Escape";
    EXPECT_TRUE (rig.goFires()) << "space after Escape in the number did not fire the next cue";
}

// Every kind of text field of the list's window, its pages and call-outs, and
// of the main window: a click (a double click on a label) gives it the keys,
// a typed space goes into it and fires nothing, and once its edit ends, by
// Return, Escape or a click beside it, space fires the next cue again.
TEST (TextFieldKeysInTheApplication, EveryFieldKeepsItsSpacesAndGivesTheKeysBackWhenItsEditEnds)
{
    KS_REQUIRE_DISPLAY();
    KeysRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    enum class End { returnKey, escapeKey, clickBeside };

    // Where a field stands once the user opened what holds it: the field and
    // the window that takes its keys.
    struct Opened
    {
        juce::TextEditor* field = nullptr;
        juce::Component* window = nullptr;
    };

    auto* shown = &rig;
    const auto pageField = [shown] (Cue* cue, const juce::String& tab, const juce::String& name) {
        return std::function<Opened()> ([shown, cue, tab, name] {
            auto* editor = shown->select (*cue, tab);
            auto* page = editor != nullptr ? editor->getPage (editor->getCurrentTabIndex()) : nullptr;
            auto* field = page != nullptr ? findField (*page, name) : nullptr;
            return Opened { field != nullptr && KeysRig::clickInto (*field) ? field : nullptr, shown->listWindow };
        });
    };

    // A field of the call-out that the button opens.
    const auto callOutField = [] (std::function<juce::Button*()> button, const juce::String& name) {
        return [button, name] {
            if (auto* b = button())
                ui::clickCentreOf (*b);

            juce::CallOutBox* box = nullptr;

            if (! ui::pumpUntil ([&] { return (box = findCallOut()) != nullptr && box->isShowing(); }, 10000))
                return Opened();

            ui::pumpMessages (300); // past the call-out's guard against the click that opened it
            auto* field = findField (*box, name);
            return Opened { field != nullptr && KeysRig::clickInto (*field) ? field : nullptr, box };
        };
    };

    const auto settingsButton = [&rig]() -> juce::Button* { return &rig.listWindow->getContent().getStatusBar().getSettingsButton(); };
    const auto destinationsButton = [&rig]() -> juce::Button* {
        auto* editor = rig.select (*rig.osc, "OSC");
        return editor != nullptr ? dynamic_cast<juce::Button*> (findNamed (*editor->getPage (editor->getCurrentTabIndex()), "btnDestination"))
                                 : nullptr;
    };
    const auto preWaitButton = [&rig]() -> juce::Button* {
        auto* item = rig.tree().findItemForCue (rig.osc);
        auto* row = item != nullptr ? rig.tree().getItemComponent (item) : nullptr;
        return row != nullptr ? dynamic_cast<juce::Button*> (findNamed (*row, "preWaitButton")) : nullptr;
    };

    // A label of the main window, edited on a double click; the list's window
    // stands over the top of the main window and goes out of the way.
    const auto labelField = [&rig] (std::function<juce::Label*()> find) {
        return [&rig, find] {
            rig.listWindow->setVisible (false);
            ui::pumpMessages (300);
            auto* label = find();

            if (label == nullptr)
                return Opened();

            const auto p = ui::screenCentreOf (*label);
            ui::clickAt (p.x, p.y, 1, 2);
            juce::TextEditor* field = nullptr;
            ui::pumpUntil ([&] { return (field = label->getCurrentTextEditor()) != nullptr && field->hasKeyboardFocus (false); }, 5000);
            return Opened { field, rig.AppWindowRig::window.get() };
        };
    };

    const auto statusBarTempo = [&rig]() -> juce::Label* { return &rig.ui().getViewBar()->getStatusBar().getTempoLabel(); };

    // The transport panel unrolled in its column, the panel above it rolled up.
    const auto transportTempo = [&rig]() -> juce::Label* {
        auto& panels = *rig.ui().getPanelManager();

        if (auto* cueLists = panels.getPanelById (610))
            cueLists->setRolledUp (true);

        auto* panel = panels.transportPanel;

        if (panel == nullptr)
            return nullptr;

        panel->setRolledUp (false);
        ui::pumpMessages (300);
        auto* content = dynamic_cast<TransportPanel*> (panel->getContentComponent());
        return content != nullptr ? &content->getTempoLabel() : nullptr;
    };

    struct Case
    {
        const char* what;
        std::function<Opened()> open;
        End end;
        bool keepsSpace;
    };

    const std::vector<Case> cases {
        { "cue number", pageField (rig.osc, "Cue", "editCueNumber"), End::returnKey, false },
        { "cue name", pageField (rig.osc, "Cue", "editName"), End::escapeKey, true },
        { "pre-wait", pageField (rig.osc, "Cue", "editPreWait"), End::clickBeside, true },
        { "post-wait", pageField (rig.osc, "Cue", "editPostWait"), End::returnKey, true },
        { "OSC address and parameters", pageField (rig.osc, "OSC", "addressEditor"), End::clickBeside, true },
        { "trigger address", pageField (rig.walkIn, "Triggers", "addressEditor"), End::escapeKey, true },
        { "trigger port", pageField (rig.walkIn, "Triggers", "portEditor"), End::returnKey, true },
        { "list name (settings)", callOutField (settingsButton, "nameEditor"), End::returnKey, true },
        { "list number (settings)", callOutField (settingsButton, "numberEditor"), End::escapeKey, true },
        { "row's pre-wait (time editor)", callOutField (preWaitButton, "editor1"), End::returnKey, true },
        { "destination name", callOutField (destinationsButton, "nameEditor"), End::escapeKey, true },
        { "destination port", callOutField (destinationsButton, "portEditor"), End::returnKey, false },
        { "tempo (main window's status bar)", labelField (statusBarTempo), End::returnKey, true },
        { "tempo (transport panel)", labelField (transportTempo), End::escapeKey, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.readyToGo();
        const auto opened = c.open();
        ASSERT_NE (opened.field, nullptr) << "the field did not take the keys";
        const auto before = opened.field->getText();

        ui::typeKeys (*opened.window, { "End", "space" });
        ui::pumpMessages (300);
        EXPECT_FALSE (rig.walkIn->getRunningFlag()) << "a space typed into the field fired a cue";

        if (c.keepsSpace)
        {
            EXPECT_EQ (opened.field->getText(), before + " ");
        }

        juce::Component::SafePointer<juce::TextEditor> field (opened.field);
        juce::Component::SafePointer<juce::Component> keysTo (opened.window);
        ui::typeKeys (*opened.window, { "BackSpace" });

        switch (c.end)
        {
            case End::returnKey: ui::typeKeys (*opened.window, { "Return" }); break;
            case End::escapeKey: ui::typeKeys (*opened.window, { "Escape" }); break;
            case End::clickBeside:
            {
                // The page's ground below its fields, which takes no keys.
                auto* page = opened.field->getParentComponent();
                const auto p = page->localPointToGlobal (juce::Point<int> (page->getWidth() - 20, page->getHeight() - 10));
                ui::clickAt (p.x, p.y);
                break;
            }
        }

        EXPECT_TRUE (ui::pumpUntil ([&] { return field == nullptr || ! field->hasKeyboardFocus (false); })) << "the field kept the keys";
        // In the window of the field, or in the list's once a call-out has closed.
        auto* window = keysTo != nullptr && keysTo->isShowing() ? keysTo.getComponent() : rig.listWindow;
        EXPECT_TRUE (rig.goFiresIn (*window)) << "space did not fire the next cue once the edit ended";

        // A call-out left open closes before the next field.
        if (auto* box = findCallOut())
        {
            box->dismiss();
            ui::pumpUntil ([] { return findCallOut() == nullptr; });
        }
    }
}

// An edit on a cue's "Triggers" page (its OSC address, then the port all
// lists listen on), then the list renamed in its settings call-out: every
// letter and space typed goes into the name, the window's title follows, and
// nothing fires; once Return ends the edit, space fires the next cue, heard.
TEST (TextFieldKeysInTheApplication, TheListNameTakesEveryKeyAfterAnEditOnTheTriggersPage)
{
    KS_REQUIRE_DISPLAY();
    KeysRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    rig.makeGoHeard();

    auto* editor = rig.select (*rig.walkIn, "Triggers");
    ASSERT_NE (editor, nullptr);
    auto* address = findField (*editor->getPage (editor->getCurrentTabIndex()), "addressEditor");
    ASSERT_NE (address, nullptr);
    rig.readyToGo();
    ASSERT_TRUE (KeysRig::clickInto (*address));
    ui::typeKeys (*rig.listWindow, { "ctrl+a", "slash", "c", "u", "e", "slash", "2", "Return" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.walkIn->getOscTrigger().getAddressText() == "/cue/2"; }))
        << rig.walkIn->getOscTrigger().getAddressText();

    const int port = osctools::freeUdpPort (54000 + juce::Random::getSystemRandom().nextInt (2000));
    auto& area = rig.listWindow->getContent().getEditorArea();
    auto* portField = findField (*area.getEditor()->getPage (area.getEditor()->getCurrentTabIndex()), "portEditor");
    ASSERT_NE (portField, nullptr);
    ASSERT_TRUE (KeysRig::clickInto (*portField));
    juce::StringArray keys { "ctrl+a" };

    for (auto digit : juce::String (port))
        keys.add (juce::String::charToString (digit));

    keys.add ("Return");
    ui::typeKeys (*rig.listWindow, keys);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getOscPort() == port && rig.list->isOscListening(); }, 10000)) << rig.list->getOscStatus();

    auto* box = rig.openSettings();
    ASSERT_NE (box, nullptr);
    auto* name = findField (*box, "nameEditor");
    ASSERT_NE (name, nullptr);
    ASSERT_TRUE (KeysRig::clickInto (*name));
    rig.typeOneByOne (*box, { "ctrl+a", "B", "a", "n", "d", "space", "G", "space", "H" });

    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.list->getName() == "Band G H"; })) << rig.list->getName();
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.listWindow->getName() == "Band G H"; })) << rig.listWindow->getName().toStdString();
    EXPECT_TRUE (name->hasKeyboardFocus (false)) << "the name lost the keys while it was typed";
    EXPECT_FALSE (rig.walkIn->getRunningFlag()) << "a key typed into the list's name fired a cue";

    ui::typeKeys (*box, { "Return" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! name->hasKeyboardFocus (false); })) << "the name kept the keys after Return";
    EXPECT_TRUE (rig.goHeardIn (*box)) << "space after Return in the name played nothing";
    box->dismiss();
    rig.list->connectOscInput (port, false);
}

// A tab switch, a page built anew and a change of the list move no keys into
// a field: an action's "Cue" tab shown after its "OSC" tab (its row clicked
// again in between), no field clicked, and space fires the next cue, heard,
// with nothing typed into "Cue Number".
TEST (TextFieldKeysInTheApplication, ATabSwitchLeavesTheKeysWithTheList)
{
    KS_REQUIRE_DISPLAY();
    KeysRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    rig.makeGoHeard();
    const auto number = rig.osc->getCueNumber();

    ASSERT_NE (rig.select (*rig.osc, "OSC"), nullptr);
    ASSERT_NE (rig.select (*rig.osc, "Cue"), nullptr);
    auto& area = rig.listWindow->getContent().getEditorArea();

    const auto fieldHasTheKeys = [&] {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return dynamic_cast<juce::TextEditor*> (focused) != nullptr && area.isParentOf (focused);
    };

    EXPECT_FALSE (fieldHasTheKeys()) << "the tab switch gave a field the keys";
    rig.readyToGo(); // the list changes: its page is built anew
    ui::pumpMessages (300);
    EXPECT_FALSE (fieldHasTheKeys()) << "the list's change gave a field the keys";

    EXPECT_TRUE (rig.goHeardIn (*rig.listWindow)) << "space after the tab switch played nothing";
    EXPECT_EQ (rig.osc->getCueNumber(), number) << "the space went into a field";
}

// The name dialogs of the navigator's rename button, for a chain and for a
// plug-in: each opens titled for what it renames, with the keyboard in its
// field; Shift+Escape typed there stops the running cue, and the name typed
// over the old one (selected as the dialog opens) is taken by Return and
// shows in the top bar.
TEST (TextFieldKeysInTheApplication, TheNavigatorsNameDialogsOpenWithTheKeysInTheirField)
{
    KS_REQUIRE_DISPLAY();
    KeysRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto chain = rig.data().getAudioCore()->getChainManager()->createChain ("Drums");
    std::shared_ptr<PluginContainer> plugin;
    rig.data().addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, chain.get());
    ASSERT_NE (plugin, nullptr);
    plugin->setName ("Kick", false);
    chain->insertPlugin (plugin, -1);

    // Beside the main window's navigator, which it would cover.
    rig.listWindow->setBounds (20, 40, 780, 900);
    auto* panel = rig.ui().getPanelManager()->navigatorPanel;
    ASSERT_NE (panel, nullptr);
    auto* navigator = dynamic_cast<PluginNavigator*> (panel->getContentComponent());
    ASSERT_NE (navigator, nullptr);
    auto& list = navigator->getList();
    ASSERT_TRUE (ui::pumpUntil ([&] { return list.findItem (plugin.get()) != nullptr; }));
    ui::pumpMessages (300); // laid out
    auto* renameButton = ui::findButton (*navigator, "renameButton");
    ASSERT_NE (renameButton, nullptr);

    const auto nameDialog = [] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); };
    const auto fieldHasTheKeys = [&] {
        auto* field = nameDialog() != nullptr ? nameDialog()->getTextEditor ("NameBox") : nullptr;
        return field != nullptr && field->hasKeyboardFocus (false);
    };

    const struct
    {
        KsProcessorBase* processor;
        const char* title;
        juce::StringArray keys;
        const char* name;
    } cases[] = {
        { chain.get(), "Rename Chain", { "B", "u", "s", "space", "2" }, "Bus 2" },
        { plugin.get(), "Rename Plugin", { "L", "o", "w", "space", "K" }, "Low K" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        rig.readyToGo();
        rig.list->go();
        ASSERT_TRUE (ui::pumpUntil ([&] { return rig.walkIn->getRunningFlag(); }, 10000));

        const auto row = list.findItem (c.processor)->getItemPosition (true);
        const auto at = list.localPointToGlobal (juce::Point<int> (row.getX() + 60, row.getY() + 10));
        ui::clickAt (at.x, at.y);
        ASSERT_TRUE (ui::pumpUntil ([&] { return list.getSelectedItem (0) == list.findItem (c.processor); }));

        juce::String title;
        UserScript script ({
            { "the name dialog opens", [&] { return nameDialog() != nullptr; }, [&] { title = nameDialog()->getName(); } },
            // On the screen, as the user sees it.
            { "its field has the keys", [&] { return fieldHasTheKeys() && ui::isViewable (*nameDialog()); },
              [&] { ui::typeKeys (*nameDialog(), { "shift+Escape" }); } },
            { "Shift+Escape stops the cue", [&] { return ! rig.walkIn->getRunningFlag() && fieldHasTheKeys(); },
              [&] { ui::typeKeys (*nameDialog(), c.keys); } },
            { "the name is typed over the old one",
              [&] { return fieldHasTheKeys() && nameDialog()->getTextEditorContents ("NameBox") == c.name; },
              [&] { ui::typeKeys (*nameDialog(), { "Return" }); } },
            { "Return closes the dialog", [&] { return nameDialog() == nullptr; }, [] {} },
        });

        ui::clickCentreOf (*renameButton);
        ui::pumpUntil ([&] { return script.isDone() || script.hasFailed(); }, 60000);
        EXPECT_TRUE (script.isDone());
        EXPECT_EQ (title, juce::String (c.title));
        EXPECT_EQ (c.processor->getName(), juce::String (c.name));
        // The top bar's name of the selected processor follows.
        EXPECT_TRUE (ui::pumpUntil ([&] { return rig.ui().getViewBar()->getSelectedLabel().getText() == c.name; }))
            << rig.ui().getViewBar()->getSelectedLabel().getText();
    }
}

// Ctrl+C opens the new chain's "Chain Settings" as every name dialog opens:
// with the keys in "Chain Name" and the name there selected, so that a name
// typed at once, with no click first, replaces it; Return adds the chain.
TEST (TextFieldKeysInTheApplication, TheNewChainDialogOpensWithTheKeysInItsName)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& chains = *rig.data().getAudioCore()->getChainManager();

    const auto dialog = [] {
        auto* modal = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        return modal != nullptr && modal->getName() == "Chain Settings" ? modal : nullptr;
    };
    juce::String named;

    // The user types as soon as the window is on the screen.
    UserScript script ({
        { "\"Chain Settings\" shows", [&] { return dialog() != nullptr && ui::isViewable (*dialog()); },
          [&] {
              if (auto* field = findField (*dialog(), "nameEditor"))
                  named = field->getText();

              ui::typeKeys (*dialog(), { "K", "e", "y", "s", "Return" });
          } },
        { "Return closes it", [&] { return dialog() == nullptr; }, [] {} },
    });

    ui::typeKeys (rig.ui(), { "ctrl+c" });
    ui::pumpUntil ([&] { return script.isDone() || script.hasFailed(); }, 40000);
    EXPECT_TRUE (script.isDone());
    EXPECT_TRUE (named.isNotEmpty()) << "the new chain had no name to replace";
    ASSERT_TRUE (ui::pumpUntil ([&] { return chains.getNumChains() == 1; }));
    EXPECT_EQ (chains.getChain (0)->getName().toStdString(), "Keys");
}

// A rename typed in shows wherever the name is shown: the cue fired last,
// renamed on its "Cue" page, in the main window's status bar; the list,
// renamed in its settings, in the "Cue Lists" panel (as a fresh paint of its
// row shows it) and in the live view's chooser.
TEST (TextFieldKeysInTheApplication, ARenameTypedInShowsWhereverTheNameIsShown)
{
    KS_REQUIRE_DISPLAY();
    KeysRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    // Beside the main window's side panels, which it would cover.
    rig.listWindow->setBounds (20, 40, 780, 900);
    ui::pumpMessages (300);

    auto& statusBar = rig.ui().getViewBar()->getStatusBar();
    ASSERT_TRUE (rig.goFires());
    ASSERT_TRUE (ui::pumpUntil ([&] { return statusBar.getActiveCueLabel().getText() == "1 Walk-in"; }))
        << statusBar.getActiveCueLabel().getText();

    auto* editor = rig.select (*rig.walkIn, "Cue");
    ASSERT_NE (editor, nullptr);
    auto* name = findField (*editor, "editName");
    ASSERT_NE (name, nullptr);
    ASSERT_TRUE (KeysRig::clickInto (*name));
    ui::typeKeys (*rig.listWindow, { "End", "space", "2", "Return" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.walkIn->getName() == "Walk-in 2"; })) << rig.walkIn->getName();
    EXPECT_TRUE (ui::pumpUntil ([&] { return statusBar.getActiveCueLabel().getText() == "1 Walk-in 2"; }))
        << "the status bar shows " << statusBar.getActiveCueLabel().getText();

    // The list's row in the panel, as the screen shows it.
    auto* panel = rig.ui().getPanelManager()->cueListsPanel;
    ASSERT_NE (panel, nullptr);
    panel->setRolledUp (false);
    auto* lists = dynamic_cast<CueListPanel*> (panel->getContentComponent());
    ASSERT_NE (lists, nullptr);
    auto& box = lists->getListBox();
    ui::pumpMessages (300);
    const auto row = box.localAreaToGlobal (box.getRowPosition (0, true));
    const auto same = [&row] (const juce::Image& a, const juce::Image& b) {
        for (int y = row.getY(); y < row.getBottom(); ++y)
            for (int x = row.getX(); x < row.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };
    const auto screenshot = [] (const juce::String& name) { return juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile (name); };
    const auto showsAName = [&row] (const juce::Image& shown) {
        const auto ground = shown.getPixelAt (row.getRight() - 2, row.getCentreY());

        for (int x = row.getX(); x < row.getRight(); ++x)
            if (shown.getPixelAt (x, row.getCentreY()) != ground)
                return true;

        return false;
    };
    const auto before = ui::takeScreenshotShowing (screenshot ("cue-lists-row-before-rename.png"), showsAName);
    ASSERT_TRUE (before.isValid() && showsAName (before)) << "the panel shows no list";

    auto* settings = rig.openSettings();
    ASSERT_NE (settings, nullptr);
    auto* listName = findField (*settings, "nameEditor");
    ASSERT_NE (listName, nullptr);
    ASSERT_TRUE (KeysRig::clickInto (*listName));
    ui::typeKeys (*settings, { "ctrl+a", "T", "h", "i", "r", "d", "space", "S", "h", "o", "w", "Return" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getName() == "Third Show"; })) << rig.list->getName();
    ASSERT_FALSE (settings->getScreenBounds().intersects (row)) << "the call-out covers the panel's row";

    // What the screen shows once the row changed (or the limit passed), then
    // what a paint of the whole list shows.
    const auto after = ui::takeScreenshotShowing (screenshot ("cue-lists-row-after-rename.png"),
                                                  [&] (const juce::Image& shown) { return ! same (before, shown); });
    box.repaint();
    ui::pumpMessages (500);
    const auto repainted = ui::takeScreenshotShowing (screenshot ("cue-lists-row-repainted.png"),
                                                      [&] (const juce::Image& shown) { return ! same (before, shown); });
    ASSERT_TRUE (after.isValid() && repainted.isValid());
    EXPECT_FALSE (same (before, repainted)) << "the new name paints like the old one";
    EXPECT_TRUE (same (after, repainted)) << "the panel's row kept the old name until it was painted again";

    auto& chooser = rig.ui().getLiveCueList()->getChooser();
    EXPECT_TRUE (ui::pumpUntil ([&] { return chooser.getItemText (0) == "Third Show"; })) << "the live view offers " << chooser.getItemText (0);
    settings->dismiss();
}
