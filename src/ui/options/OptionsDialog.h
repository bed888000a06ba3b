#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The frame of the option windows: the pages as tabs along the left edge, the
// selected one beside them, and "OK" in the bottom-right corner above the
// page. Pages act on the model while the user works with them, so there is
// nothing to apply or cancel: "OK" only ends the enclosing dialog's modal
// state. A window derives from it, sets the tab bar's depth, adds its pages
// (owned by the tabs), selects the first and sets its size. Message thread.
class OptionsDialog : public juce::Component,
                      public juce::Button::Listener
{
public:
    OptionsDialog();
    ~OptionsDialog() override;

    juce::TabbedComponent& getTabs() noexcept { return tabs; }
    juce::TextButton& getOkButton() noexcept { return okButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

protected:
    // The depth, colour and size every option window uses.
    static constexpr int windowTabDepth = 180;
    static inline const juce::Colour pageColour { 0xff3b3b3b };

    void addPage (const juce::String& name, juce::Component* page);

    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtLeft };
    juce::TextButton okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE (OptionsDialog)
};
