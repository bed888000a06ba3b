#include "app/UiComponent.h"
#include "app/AppSettings.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/meters/MeterUpdater.h"

UiComponent::UiComponent (DataModule::Ptr data, std::unique_ptr<juce::Component> status)
    : dataModule (std::move (data)), statusView (std::move (status))
{
    // Without the list a project's global snapshots are neither read nor
    // written: a project opened and saved again would lose them.
    dataModule->createGlobalSnapshotList (this);

    if (statusView != nullptr)
        addAndMakeVisible (*statusView);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (1280, 1024);
    setSize (juce::roundToInt (area.getWidth() * 0.8), juce::roundToInt (area.getHeight() * 0.8));
}

UiComponent::~UiComponent()
{
    auto* project = dataModule->getProject();
    project->setShell (nullptr);
    project->setUiComponent (nullptr);
}

void UiComponent::handleCommandLine (const juce::String& commandLine)
{
    const auto text = commandLine.removeCharacters ("\"").trim();
    auto* project = dataModule->getProject();

    if (text.isNotEmpty())
    {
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

void UiComponent::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::windowBackground);
}

void UiComponent::resized()
{
    if (statusView != nullptr)
        statusView->setBounds (getLocalBounds());
}

void UiComponent::setMetersRunning (bool shouldRun)
{
    if (auto* updater = MeterUpdater::getInstance())
        updater->setRunning (shouldRun);
}
