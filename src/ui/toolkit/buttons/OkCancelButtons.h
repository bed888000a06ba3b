#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The OK and Cancel buttons of a modal dialog, side by side. OK sends a change
// message (asynchronously, so listeners read the dialog's fields once it has
// closed) and ends the dialog's modal state with 1; Cancel ends it with 0 and
// sends nothing. The dialog is the top-level component holding the buttons.
// Message thread.
class OkCancelButtons : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeBroadcaster
{
public:
    OkCancelButtons();
    ~OkCancelButtons() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

private:
    juce::TextButton okButton, cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OkCancelButtons)
};
