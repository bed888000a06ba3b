/*
 * Shows the framework's key mapping editor above an OK button. The editor works directly on the
 * command manager's own mappings, so OK has nothing to apply and merely ends the dialog.
 */
#include "ui/options/ShortcutEditor.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

ShortcutEditor::ShortcutEditor (juce::ApplicationCommandManager& commands)
    : mapEditor (*commands.getKeyMappings(), true)
{
    mapEditor.setComponentID ("mapEditor");
    // The framework writes the command names in black on a see-through
    // ground, which leaves them unreadable on the dark dialog.
    mapEditor.setColours (UiColours::dialogBackground, ReadableInk::on (UiColours::dialogBackground));
    addAndMakeVisible (mapEditor);
    btnOk.setComponentID ("btnOk");
    btnOk.addListener (this);
    addAndMakeVisible (btnOk);
    setSize (500, 600);
}

ShortcutEditor::~ShortcutEditor()
{
    btnOk.removeListener (this);
}

void ShortcutEditor::resized()
{
    mapEditor.setBounds (0, 0, getWidth(), getHeight() - 35);
    // Sits in the 35 pixel strip the editor leaves free: at 500 × 600 the editor ends at 565 and
    // the button starts at 394, 573.
    btnOk.setBounds (getWidth() - 106, getHeight() - 27, 100, 24);
}

void ShortcutEditor::buttonClicked (juce::Button* button)
{
    if (button != &btnOk)
        return;

    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (1);
}
