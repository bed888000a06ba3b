/*
 * Shows the project's solo mode as a pair of radio toggles and writes a change to the project
 * itself, not to the settings store. With no project the page shows the PFL choice and ignores
 * clicks.
 */
#include "ui/options/project/GenericProjectOptions.h"

#include "project/KsProject.h"
#include "ui/options/program/SettingToggles.h"

using namespace optionControls;

GenericProjectOptions::GenericProjectOptions (KsProject* p, DataModule* data) : project (p), dataModule (data)
{
    setUpToggle (*this, *this, soloModePFLButton, "soloModePFLButton", "Listen via PFL Bus",
                 "Listen to the source though the PFL bus, leaving the main signal un-touched");
    soloModePFLButton.setBounds (14, 43, 150, 24);
    setUpToggle (*this, *this, soloModeSIPButton, "soloModeSIPButton", "Solo In Place", "Solo In Place. Put the source in solo and mute others");
    soloModeSIPButton.setBounds (182, 43, 150, 24);

    for (auto* toggle : { &soloModePFLButton, &soloModeSIPButton })
    {
        toggle->setRadioGroupId (1, juce::dontSendNotification);
        // Undoes the white text that setUpToggle() has just set, so the look-and-feel's own colour
        // applies again.
        toggle->removeColour (juce::ToggleButton::textColourId);
    }

    setUpLabel (*this, lblSoloMode, "lblSoloMode", "Solo Mode:");
    lblSoloMode.setBounds (13, 19, 150, 24);

    const bool inPlace = project != nullptr && project->getUseSIPmode();
    soloModeSIPButton.setToggleState (inPlace, juce::dontSendNotification);
    soloModePFLButton.setToggleState (! inPlace, juce::dontSendNotification);

    setSize (600, 400);
}

GenericProjectOptions::~GenericProjectOptions() = default;

void GenericProjectOptions::buttonClicked (juce::Button* button)
{
    // Also drops the report from the toggle that its neighbour has switched off.
    if (project == nullptr || ! button->getToggleState())
        return;

    const bool inPlace = button == &soloModeSIPButton;

    // A click on the choice already on arrives here too; without this check it would mark an
    // unchanged project as edited.
    if (inPlace == project->getUseSIPmode())
        return;

    // A new mode is an edit of the project: closing it asks to save.
    project->setUseSIPmode (inPlace);
    project->setChanged();
}
