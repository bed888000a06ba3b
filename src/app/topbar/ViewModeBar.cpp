/*
 * Fills the button array from a local table, so a row's position in the table is the index
 * getButton takes, then sets the buttons out from the right edge inwards.
 */
#include "app/topbar/ViewModeBar.h"
#include "app/commands/AppCommands.h"
#include "app/main/AppServices.h"
#include "ui/toolkit/looks/UiColours.h"

ViewModeBar::ViewModeBar()
{
    const struct
    {
        const char* name;
        const char* text;
        const char* tooltip;
        juce::CommandID command;
    } modes[] = {
        { "chainModeButton", "Chains", "Click to view signal chains", AppCommands::chainsView },
        { "cueListModeButton", "Cue List", "View fullscreen cue list", AppCommands::liveCueListView },
        { "patchGridModeButton", "Audio Patch", "View Patch Grid", AppCommands::patchView },
        { "wireViewModeButton", "Wire", "Wire View", AppCommands::wireView },
    };

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto& mode = modes[i];
        auto& button = buttons[i];
        button = std::make_unique<FlatButton> (mode.name, juce::translate (mode.text), juce::translate (mode.tooltip));
        button->setColour (juce::TextButton::buttonOnColourId, UiColours::buttonOn);
        addAndMakeVisible (*button);

        // With no command manager the buttons are still shown but trigger nothing. The final true
        // lets the command supply the tooltip in place of the table's text.
        if (commandManager != nullptr)
            button->setCommandToTrigger (commandManager, mode.command, true);
    }

    setSize (400, 31);
}

ViewModeBar::~ViewModeBar() = default;

void ViewModeBar::resized()
{
    // Index 0 ends at the right edge and each later one sits 80 px further left: at a width of 400
    // the buttons start at 320, 240, 160 and 80.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (getWidth() - buttonWidth * ((int) i + 1), 0, buttonWidth, getHeight());
}
