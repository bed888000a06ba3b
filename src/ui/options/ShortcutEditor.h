#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// The key presses of every application command, edited in place: changes
// work at once, and the caller writes them to the key file when the dialog
// has closed. Message thread.
class ShortcutEditor : public juce::Component,
                       public juce::Button::Listener
{
public:
    explicit ShortcutEditor (juce::ApplicationCommandManager&);
    ~ShortcutEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::KeyMappingEditorComponent& getMappingEditor() noexcept { return mapEditor; }

private:
    juce::KeyMappingEditorComponent mapEditor;
    juce::TextButton btnOk { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutEditor)
};
