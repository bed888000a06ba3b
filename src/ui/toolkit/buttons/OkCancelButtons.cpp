/*
 * Lays the two buttons out in halves and turns a click on either into the end of the top-level
 * component's modal state.
 */
#include "ui/toolkit/buttons/OkCancelButtons.h"

OkCancelButtons::OkCancelButtons()
    : okButton (TRANS ("OK")), cancelButton (TRANS ("Cancel"))
{
    for (auto* button : { &okButton, &cancelButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }
}

OkCancelButtons::~OkCancelButtons() = default;

void OkCancelButtons::resized()
{
    // At width 101 half is 50: OK covers 0 to 48 and Cancel 52 to 100, four pixels apart.
    const auto half = getWidth() / 2;
    okButton.setBounds (0, 0, half - 2, getHeight());
    cancelButton.setBounds (half + 2, 0, half - 2, getHeight());
}

void OkCancelButtons::buttonClicked (juce::Button* button)
{
    if (button != &okButton && button != &cancelButton)
        return;

    const auto isOk = button == &okButton;

    if (isOk)
        sendChangeMessage();

    if (auto* dialog = getTopLevelComponent())
        dialog->exitModalState (isOk ? 1 : 0);
}
