/*
 * Forms the main window's content and ties the model to the commands and views. The constructor
 * links itself to the command manager and the model, then builds the views and shows mode 1. A
 * mode change runs from setViewMode through getViewForMode to setCentreComponent, which hides the
 * old view and shows the new one; the status view stands in where a mode has none. The centre
 * pointer owns nothing: the views belong to their own members. The destructor takes back the
 * pointers that the controller manager and the project hold to this object.
 */
#include "app/UiComponent.h"
#include "app/AppServices.h"
#include "app/AppSettings.h"
#include "app/KeyMappingsFile.h"
#include "app/ksMainWindow.h"
#include "control/ControllerManager.h"
#include "control/ProgramActionControl.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "ui/plugins/PluginManagerComp.h"
#include "ui/routing/patchgrid/PatchGridView.h"
#include "ui/routing/wire/WireView.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/meters/MeterUpdater.h"

UiComponent::UiComponent (DataModule::Ptr data, std::unique_ptr<juce::Component> status)
    : dataModule (std::move (data)), statusView (std::move (status))
{
    // The message thread keeps its normal priority: on Linux a thread may
    // not take back a priority it gave up, and the audio runs on threads of
    // its own.

    // The menus show current ticks and keys whenever one opens.
    if (commandManager != nullptr)
        setApplicationCommandManagerToWatch (commandManager);

    // Without the list a project's global snapshots are neither read nor
    // written: a project opened and saved again would lose them.
    dataModule->createGlobalSnapshotList (this);

    // Registering asks this target for its commands and their details at once, while patchGrid and
    // wireView are still null.
    if (commandManager != nullptr)
        commandManager->registerAllCommandsForTarget (this);

    // No view sets exist yet to recall from a controller.
    programActions = std::make_unique<ProgramActionControl> (*this, nullptr, dataModule->getControllerManager());
    // The controller manager gets a plain pointer; the destructor clears it before programActions
    // is destroyed.
    dataModule->getControllerManager()->setProgramActions (programActions.get());

    // Added hidden: setCentreComponent decides when it shows.
    if (statusView != nullptr)
        addChildComponent (*statusView);

    patchGrid = std::make_unique<PatchGridView> (*dataModule);
    wireView = std::make_unique<WireView> (*dataModule);

    setTooltipsEnabled (settings::getBool ("EnableToolTips", true));

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Without a display the fallback gives 80 % of 1280 by 1024, rounded to 1024 by 819.
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (1280, 1024);
    setSize (juce::roundToInt (area.getWidth() * 0.8), juce::roundToInt (area.getHeight() * 0.8));

    viewMode = 0;
    // Mode 1 has no view of its own in getViewForMode, so this brings up the status view.
    setViewMode (1);
}

UiComponent::~UiComponent()
{
    // The dialog shows the model's plug-in lists: it goes before the model.
    if (pluginManagerWindow != nullptr)
        delete pluginManagerWindow.getComponent();

    dataModule->getControllerManager()->setProgramActions (nullptr);

    auto* project = dataModule->getProject();
    project->setShell (nullptr);
    project->setUiComponent (nullptr);
}

void UiComponent::showPluginManager()
{
    if (pluginManagerWindow != nullptr)
    {
        pluginManagerWindow->toFront (true);
        return;
    }

    pluginManagerWindow = PluginManagerComp::showDialog (dataModule->getPluginManager(), this);
}

void UiComponent::handleCommandLine (const juce::String& commandLine)
{
    // The whole line is taken as one path, so a name with spaces works with or without quotes: "My
    // Set" in quotes becomes My Set.
    const auto text = commandLine.removeCharacters ("\"").trim();
    auto* project = dataModule->getProject();

    if (text.isNotEmpty())
    {
        // getChildFile returns an absolute path as it is and resolves a relative one against the
        // working folder.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);

        if (file.existsAsFile())
            project->openProject (file);

        return;
    }

    if (! settings::getBool ("OpenProjectOnStartup", false))
        return;

    const auto recent = project->getRecentProjectFile (0);

    if (recent.existsAsFile())
        project->openProject (recent);
}

//==============================================================================
juce::Component* UiComponent::getViewForMode (int mode) const
{
    // Each main view answers for its mode here once it exists.
    switch (mode)
    {
        case 3: return patchGrid.get();
        case 4: return wireView.get();
        // Modes 1 and 2 end here, and setViewMode then falls back on the status view.
        default: return nullptr;
    }
}

GraphView* UiComponent::getGraphView() const
{
    return wireView != nullptr ? &wireView->getGraphView() : nullptr;
}

// The result tells the caller whether there was a graph to ask; on false the tree is left as it
// was.
bool UiComponent::saveNodePositions (juce::ValueTree& wireViewTree)
{
    auto* graph = getGraphView();

    if (graph != nullptr)
        graph->saveNodePositions (wireViewTree);

    return graph != nullptr;
}

void UiComponent::loadNodePositions (const juce::ValueTree& wireViewTree)
{
    if (auto* graph = getGraphView())
        graph->loadNodePositions (wireViewTree);
}

void UiComponent::refreshPatchGrid()
{
    if (patchGrid != nullptr)
    {
        patchGrid->refreshHardwareNodes();
        patchGrid->sortNodes();
    }
}

void UiComponent::setViewMode (int mode)
{
    // Stored before the range check: a mode outside 1 to 4 is remembered but leaves the view on
    // screen alone.
    viewMode = mode;

    if (mode < 1 || mode > 4)
        return;

    auto* view = getViewForMode (mode);
    setCentreComponent (view != nullptr ? view : statusView.get());

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

void UiComponent::setCentreComponent (juce::Component* component)
{
    // Going from mode 1 to mode 2 ends here, as both show the status view.
    if (component == centre)
        return;

    if (centre != nullptr)
        centre->setVisible (false);

    centre = component;

    if (centre != nullptr)
    {
        // The patch grid and wire view become children only when first shown.
        if (centre->getParentComponent() != this)
            addChildComponent (*centre);

        centre->setVisible (true);
        // resized lays out the current centre alone, so a view that was hidden while the window
        // changed size gets its bounds here.
        resized();
    }
}

juce::Component* UiComponent::getTopLevelMainWindow() const
{
    auto* top = getTopLevelComponent();
    // Without a parent this component is its own top level, so before it sits in the main window
    // the answer is null and the full-screen methods do nothing.
    return top != nullptr && top == mainWindow ? top : nullptr;
}

bool UiComponent::isFullScreen() const
{
    auto* window = dynamic_cast<ksMainWindow*> (getTopLevelMainWindow());
    return window != nullptr && window->isInFullScreenMode();
}

void UiComponent::toggleFullScreen()
{
    auto* window = dynamic_cast<ksMainWindow*> (getTopLevelMainWindow());

    if (window == nullptr)
        return;

    // Full screen: nothing can drag the window off its display.
    const auto goFullScreen = ! window->isInFullScreenMode();
    window->setDraggable (! goFullScreen);
    setFullScreenMode (*window, goFullScreen);

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

void UiComponent::setTooltipsEnabled (bool enabled)
{
    if (! enabled)
    {
        tooltipWindow.reset();
        return;
    }

    // Made without a parent, it is a desktop window of its own and has to be kept above the
    // others.
    tooltipWindow = std::make_unique<juce::TooltipWindow>();
    tooltipWindow->setAlwaysOnTop (true);
}

PluginContainer* UiComponent::getSelectedPlugin() const
{
    auto* selection = dataModule->getProcessorSelection();

    if (selection == nullptr || selection->getNumSelected() == 0)
        return nullptr;

    // Only the first selected item counts, and the cast gives null when that is not a plug-in.
    return dynamic_cast<PluginContainer*> (selection->getSelectedItem (0));
}

bool UiComponent::saveKeyMappings()
{
    return commandManager != nullptr && KeyMappingsFile::save (*commandManager->getKeyMappings());
}

//==============================================================================
void UiComponent::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::windowBackground);
}

void UiComponent::resized()
{
    if (centre != nullptr)
        centre->setBounds (getLocalBounds());
}

void UiComponent::setMetersRunning (bool shouldRun)
{
    if (auto* updater = MeterUpdater::getInstance())
        updater->setRunning (shouldRun);
}
