#pragma once

#include "app/main/AppServices.h"
#include "app/main/ApplicationLooks.h"
#include "app/main/MainWindow.h"
#include "app/panels/KSPanelManager.h"
#include "app/main/UiComponent.h"
#include "project/ProjectRig.h"
#include "ShowChangeCheck.h"
#include "project/files/ProjectStream.h"
#include "support/JackServer.h"
#include "support/UiTestHarness.h"
#include "ui/dock/DockAreaComponent.h"
#include "ui/routing/chains/ChainSettingsComp.h"
#include "ui/toolkit/meters/MeterUpdater.h"

// The main window on the private JACK server, with the program's looks, meter
// updater and command manager, as the application builds it, in front; and a
// folder of its own for the projects a test saves.
struct AppWindowRig
{
    // Server::later: the window opens while the server is stopped (for a
    // while: startAgain brings it back), as on a machine whose interface comes
    // on after the program.
    enum class Server { running, later };

    explicit AppWindowRig (Server server = Server::running)
    {
        if (server == Server::later)
            jack.stopForAWhile();

        previousManager = commandManager;
        commandManager = &commands;
        user.closeAnswer = projecttest::Answer::no;
        folder.createDirectory();
        window = std::make_unique<ApplicationWindow>();
        window->toFront (true);
        ui::pumpMessages (200);
        showChanges = std::make_unique<ShowChangeCheck> (project());
    }

    ~AppWindowRig()
    {
        if (showChanges != nullptr)
            showChanges->check();

        showChanges.reset();
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
        commandManager = previousManager;
        folder.deleteRecursively();
    }

    KsProject& project() { return *window->getDataModule()->getProject(); }
    UiComponent& ui() { return *window->getUiComponent(); }
    DataModule& data() { return *window->getDataModule(); }

    projecttest::ScriptedUser user;
    JackServer jack;
    ApplicationLooks looks;
    MeterUpdater meters;
    juce::ApplicationCommandManager* previousManager = nullptr;
    juce::ApplicationCommandManager commands;
    std::unique_ptr<ApplicationWindow> window;
    // Before every user step and at the end: the changed mark against what
    // a save would write.
    std::unique_ptr<ShowChangeCheck> showChanges;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("app-projects-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), "");
};

// The first call-out box on the desktop, or null.
inline juce::CallOutBox* findCallOut()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            return box;

    return nullptr;
}

// The open "Chain Settings" window's content, or null.
inline ChainSettingsComp* findChainSettingsWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (window->getName() == "Chain Settings" && window->isShowing())
                return ui::findChild<ChainSettingsComp> (*window);

    return nullptr;
}

// The global snapshots a saved project file holds.
inline int countSavedSnapshots (const juce::File& file)
{
    juce::String error;
    int count = 0;

    for (const auto& child : ProjectStream::read (file, error).getChildWithName ("GlobalSnapshots"))
        count += child.hasType ("GlobalSnapshot") ? 1 : 0;

    return count;
}

// Where the main view stands: below the 30-px view bar and the 30-px view-set
// bar, between the panel manager's two columns, in the main component's
// coordinates.
inline juce::Rectangle<int> centreArea (UiComponent& ui)
{
    auto& panels = *ui.getPanelManager();
    const auto left = panels.getLeftArea().getRight();
    return { left, 60, panels.getRightArea().getX() - left, ui.getHeight() - 60 };
}

// Where a component stands in the main component's coordinates.
inline juce::Rectangle<int> boundsInMainComponent (UiComponent& ui, juce::Component& component)
{
    return ui.getLocalArea (&component, component.getLocalBounds());
}

// Passes when the registered command holds exactly the given key (or none,
// for an invalid key press).
inline ::testing::AssertionResult hasOnlyKey (juce::ApplicationCommandManager& commands, juce::CommandID id, const juce::KeyPress& key)
{
    const auto assigned = commands.getKeyMappings()->getKeyPressesAssignedToCommand (id);
    const auto expected = key.isValid() ? juce::Array<juce::KeyPress> { key } : juce::Array<juce::KeyPress>();

    if (assigned == expected)
        return ::testing::AssertionSuccess();

    juce::StringArray texts;

    for (const auto& k : assigned)
        texts.add (k.getTextDescription());

    return ::testing::AssertionFailure() << "keys: [" << texts.joinIntoString (", ") << "], expected "
                                         << (key.isValid() ? key.getTextDescription() : juce::String ("none"));
}
