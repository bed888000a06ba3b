#include "OptionsRig.h"
#include "project/AutoSave.h"
#include "project/KsProject.h"
#include "ui/options/ShortcutEditor.h"
#include "ui/options/program/ProgramOptionsWindow.h"

// The program options: each page shows what the program does with a key
// that is not stored, writes a key only when the user changes its control,
// and the "General" page writes the settings file at once. The keyboard
// shortcut editor's frame.
namespace
{
juce::Component& page (ProgramOptionsWindow& window, int index)
{
    return *window.getTabs().getTabContentComponent (index);
}

template <typename T = juce::Component>
T& control (juce::Component& page, const juce::String& id)
{
    for (auto* c : page.getChildren())
        if (c->getComponentID() == id)
            if (auto* typed = dynamic_cast<T*> (c))
                return *typed;

    ADD_FAILURE() << "no control " << id;
    static T none;
    return none;
}

juce::ToggleButton& toggle (juce::Component& page, const juce::String& id)
{
    return control<juce::ToggleButton> (page, id);
}

void click (juce::Button& button)
{
    const bool before = button.getToggleState();
    button.triggerClick();
    ui::pumpUntil ([&] { return button.getToggleState() != before || button.getRadioGroupId() != 0; });
    ui::pumpMessages (20);
}

// The settings file on disk, read before the store's own save delay.
juce::String onDisk (const juce::String& key)
{
    return OptionsRig::storedSetting (key);
}
} // namespace

// With nothing stored, every page shows the fallback the program uses, and
// opening and closing the window stores no key.
TEST (ProgramOptions, AnEmptyStoreShowsWhatIsInEffectAndStaysEmpty)
{
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);

    {
        ProgramOptionsWindow window (rig.data.get());
        window.setVisible (true);
        EXPECT_EQ (window.getBounds().getWidth(), 600);
        EXPECT_EQ (window.getHeight(), 500);
        EXPECT_EQ (window.getTabs().getTabNames(), juce::StringArray ({ "General", "Messages", "Global Snapshots", "Auto Save" }));
        EXPECT_EQ (window.getTabs().getCurrentTabIndex(), 0);
        EXPECT_EQ (window.getOkButton().getBounds(), juce::Rectangle<int> (600 - 157, 500 - 33, 150, 24));

        const struct
        {
            int page;
            const char* id;
            bool shown;
        } fallbacks[] = {
            { 0, "openLastProject", false },           { 0, "abortLastProject", false }, { 0, "resetAudioDevice", false },
            { 0, "forceSnapshotsBtn", true },          { 0, "openPluginWindows", true }, { 1, "confirmPlugSnapUpdate", true },
            { 1, "confirmPluginReplacement", true },   { 1, "promtSaveCheck", true },    { 1, "showToolTips", true },
            { 2, "filterUnFiltered", true },           { 2, "isoButton", true },         { 2, "bypassButton", false },
            { 3, "autoSaveButton", false },
        };

        for (auto& f : fallbacks)
            EXPECT_EQ (toggle (page (window, f.page), f.id).getToggleState(), f.shown) << f.id;

        EXPECT_FALSE (toggle (page (window, 0), "abortLastProject").isEnabled());
        EXPECT_EQ (control<juce::Slider> (page (window, 0), "new slider").getValue(), 4.0);
        EXPECT_EQ (control<juce::Slider> (page (window, 3), "sliderInterval").getValue(), 3.0);
        EXPECT_EQ (control<juce::Slider> (page (window, 3), "sliderCopyCount").getValue(), 3.0);

        for (int i = 0; i < 4; ++i)
            window.getTabs().setCurrentTabIndex (i);

        ui::pumpMessages (50);
    }

    EXPECT_EQ (rig.settings.get().getAllProperties().size(), 0) << rig.settings.get().getAllProperties().getDescription();
}

// "General": its rows from the top, each toggle written to the file at once,
// the silent load only to be switched while the start-up load is on.
TEST (ProgramOptions, GeneralRowsWriteTheirKeysToTheFileAtOnce)
{
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);
    ProgramOptionsWindow window (rig.data.get());
    auto& general = page (window, 0);

    const char* rows[] = { "lblSectionGeneric", "openLastProject",        "abortLastProject",   "resetAudioDevice",
                           "forceSnapshotsBtn", "lblSectionPluginWindow", "openPluginWindows",  "pluginWindowsToTop",
                           "tapLabel",          "lblTapTempo",            "new slider" };
    const int ys[] = { 10, 34, 58, 82, 106, 140, 164, 188, 222, 246, 270 };

    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (control (general, rows[i]).getY(), ys[i]) << rows[i];

    EXPECT_FALSE (control (general, "pluginWindowsToTop").isVisible());
    EXPECT_EQ (control (general, "abortLastProject").getX(), 10);
    EXPECT_EQ (control (general, "new slider").getX(), 8);
    EXPECT_LE (control (general, "new slider").getWidth(), 200);

    const struct
    {
        const char* id;
        const char* key;
        const char* stored;
    } clicks[] = {
        { "resetAudioDevice", "RestAudioOnProjectLoad", "1" },
        { "forceSnapshotsBtn", "forceSnapshots", "0" },
        { "openPluginWindows", "OpenPluginWindowWhenAddingPlugin", "0" },
        { "openLastProject", "OpenProjectOnStartup", "1" },
        { "abortLastProject", "silentProjectLoad", "1" },
    };

    for (auto& c : clicks)
    {
        click (toggle (general, c.id));
        EXPECT_EQ (onDisk (c.key), c.stored) << c.id;
    }

    // Switched off again, the start-up load leaves the silent load as it is
    // and out of reach.
    click (toggle (general, "openLastProject"));
    EXPECT_FALSE (toggle (general, "abortLastProject").isEnabled());
    EXPECT_TRUE (toggle (general, "abortLastProject").getToggleState());
    EXPECT_EQ (onDisk ("silentProjectLoad"), "1");

    control<juce::Slider> (general, "new slider").setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.get().getIntValue ("MaxTapCount", -1), 0);
}

// "Messages" and "Global Snapshots": where their toggles stand and what they
// store; a filter text the program does not know turns no toggle on.
TEST (ProgramOptions, MessagesAndGlobalSnapshotsStoreTheirChoices)
{
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);

    {
        ProgramOptionsWindow window (rig.data.get());
        auto& messages = page (window, 1);
        const juce::Point<int> places[] = { { 3, 23 }, { 3, 46 }, { 3, 70 }, { 3, 94 } };
        const char* ids[] = { "confirmPlugSnapUpdate", "confirmPluginReplacement", "promtSaveCheck", "showToolTips" };

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (control (messages, ids[i]).getPosition(), places[i]) << ids[i];

        click (toggle (messages, "showToolTips"));
        EXPECT_FALSE (rig.settings.get().getBoolValue ("EnableToolTips", true));
        EXPECT_EQ (rig.settings.get().getAllProperties().size(), 1);

        auto& snapshots = page (window, 2);
        const struct
        {
            const char* id;
            const char* key;
            const char* stored;
        } choices[] = {
            { "filterChain", "defaultGsFilterState", "Chain" }, { "filterFiltered", "defaultGsFilterState", "Filtered" },
            { "filterUnFiltered", "defaultGsFilterState", "UnFiltered" }, { "bypassButton", "gsDoBypassWhenNoData", "1" },
            { "isoButton", "gsDoBypassWhenNoData", "0" },
        };

        for (auto& c : choices)
        {
            click (toggle (snapshots, c.id));
            EXPECT_EQ (rig.settings.get().getValue (c.key), c.stored) << c.id;
        }

        EXPECT_FALSE (toggle (snapshots, "bypassButton").getToggleState());
    }

    rig.settings.get().setValue ("defaultGsFilterState", "bogus");
    ProgramOptionsWindow reopened (rig.data.get());

    for (auto* id : { "filterUnFiltered", "filterFiltered", "filterChain" })
        EXPECT_FALSE (toggle (page (reopened, 2), id).getToggleState()) << id;
}

// "Auto Save" drives the open project's auto-save: on, it runs its timer
// with the interval shown; the copies moved while off start nothing.
TEST (ProgramOptions, AutoSaveDrivesTheProjectsTimer)
{
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);
    auto& autoSave = rig.data->getProject()->getAutoSave();
    ProgramOptionsWindow window (rig.data.get());
    auto& p = page (window, 3);

    click (toggle (p, "autoSaveButton"));
    EXPECT_TRUE (rig.settings.get().getBoolValue ("autoSaveEnable", false));
    EXPECT_EQ (autoSave.getIntervalMs(), 3 * 60000);

    control<juce::Slider> (p, "sliderInterval").setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.get().getValue ("autoSaveInterval"), "5.0");
    EXPECT_EQ (autoSave.getIntervalMs(), 300000);

    click (toggle (p, "autoSaveButton"));
    EXPECT_EQ (autoSave.getIntervalMs(), 0);
    control<juce::Slider> (p, "sliderCopyCount").setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.settings.get().getIntValue ("autoSaveCount", 0), 7);
    EXPECT_EQ (autoSave.getIntervalMs(), 0);
}

// The shortcut editor fills its dialog above "OK", which ends the dialog.
TEST (ShortcutEditor, FillsItsDialogAboveOk)
{
    KS_REQUIRE_DISPLAY();
    juce::ApplicationCommandManager commands;
    ShortcutEditor editor (commands);
    EXPECT_EQ (editor.getWidth(), 500);
    EXPECT_EQ (editor.getHeight(), 600);

    editor.setSize (640, 480);
    EXPECT_EQ (editor.getMappingEditor().getBounds(), juce::Rectangle<int> (0, 0, 640, 445));
    auto* ok = dynamic_cast<juce::Button*> (editor.findChildWithID ("btnOk"));
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getBounds(), juce::Rectangle<int> (534, 453, 100, 24));

    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&editor);
    options.dialogTitle = "Edit Keyboard Shortcuts";
    std::unique_ptr<juce::DialogWindow> dialog (options.create());
    int result = -1;
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));
    ok->triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return result == 1; }));
}
