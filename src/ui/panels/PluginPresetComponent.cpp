/*
 * Lists the programs of the held plug-in and keeps the selected row on the current one.
 * showProcessor fills the list and starts a timer, whose ticks call followProgram to compare the
 * program and its change count with the pair last shown. A double click switches the plug-in and
 * leaves the selection to the next tick.
 */
#include "ui/panels/PluginPresetComponent.h"

#include "app/main/AppServices.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "ui/toolkit/lists/ListRowPainters.h"

PluginPresetComponent::PluginPresetComponent (PluginWindowManager* manager, DataModule* data)
    : PluginEditorBase (manager, data)
{
    listBox.setModel (this);
    addAndMakeVisible (listBox);

    if (commandManager != nullptr)
        addKeyListener (commandManager->getKeyMappings());

    setSize (233, 184);
    setEnabled (false);
}

PluginPresetComponent::~PluginPresetComponent()
{
    stopTimer();
    listBox.setModel (nullptr);
}

void PluginPresetComponent::showProcessor()
{
    setEnabled (true);
    // The list must count its rows first, since selectRow ignores a row beyond those it knows. The
    // -1 then makes followProgram select even when the new plug-in's numbers equal the previous
    // one's.
    listBox.updateContent();
    shownProgram = -1;
    followProgram();
    startTimer (programWatchMs);
}

void PluginPresetComponent::clearProcessor()
{
    stopTimer();
    setEnabled (false);
    listBox.deselectAllRows();
    listBox.updateContent();
}

void PluginPresetComponent::timerCallback()
{
    if (plugin == nullptr)
    {
        stopTimer();
        return;
    }

    followProgram();
}

void PluginPresetComponent::followProgram()
{
    if (plugin == nullptr)
        return;

    const auto program = plugin->getCurrentProgram();
    const auto changes = plugin->getProgramChangeCount();

    // With program 3 and count 7 shown, a switch to 5 and back gives program 3 with a higher
    // count, so row 3 is selected again.
    if (program == shownProgram && changes == shownChanges)
        return;

    shownProgram = program;
    shownChanges = changes;

    if (juce::isPositiveAndBelow (program, getNumRows()))
        listBox.selectRow (program);
    else
        listBox.deselectAllRows();
}

int PluginPresetComponent::getNumRows()
{
    // A chain is held but not shown: its rows would be none anyway.
    return plugin != nullptr ? plugin->getNumPrograms() : 0;
}

void PluginPresetComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (plugin != nullptr)
        paintListRow (plugin->getProgramName (row), row, g, width, height, rowIsSelected, juce::Colour(), juce::Colour(), 3);
}

void PluginPresetComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (plugin == nullptr)
        return;

    // Compared with the program after the switch, not with the row: a plug-in that stays where it
    // was leaves the project unmarked.
    const auto before = plugin->getCurrentProgram();
    plugin->setCurrentProgram (row);

    // The preset chosen is saved with the plug-in's state.
    if (plugin->getCurrentProgram() != before)
        if (auto* project = plugin->getDataModule().getProject())
            project->setChanged();
}

void PluginPresetComponent::resized()
{
    listBox.setBounds (3, 3, getWidth() - 6, getHeight() - 6);
}
