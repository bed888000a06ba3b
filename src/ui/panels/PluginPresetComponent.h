#pragma once

#include "ui/panels/PluginEditorBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The side panel of the selected plug-in's programs (its factory presets): a
// double click switches the plug-in to that program. Plug-ins only: with a
// chain or nothing selected it is empty and disabled. The rows are read when
// a plug-in is shown.
//
// The selected row follows the plug-in's current program wherever that
// changes: a double click here, a snapshot or a cue recalled, the plug-in's
// own editor. Plug-ins announce none of these, so the panel looks at the
// program a few times a second while it shows one, and also at the count of
// program changes made through the host: a program that went away and came
// back between two looks is still followed. A row the user only clicked
// stays selected until the program changes. Message thread.
class PluginPresetComponent : public PluginEditorBase,
                              public juce::Component,
                              public juce::ListBoxModel,
                              private juce::Timer
{
public:
    PluginPresetComponent (PluginWindowManager*, DataModule*);
    ~PluginPresetComponent() override;

    // PluginEditorBase
    void showProcessor() override;
    void clearProcessor() override;
    void startListening() override {}
    void stopListening() override {}

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    void resized() override;

    juce::ListBox& getListBox() noexcept { return listBox; }

    // How often the panel looks at the plug-in's current program.
    static constexpr int programWatchMs = 150;

private:
    void timerCallback() override;
    // Selects the plug-in's current program when it is not the one last
    // shown, or when the program was changed since.
    void followProgram();

    juce::ListBox listBox { "listBox" };
    int shownProgram = -1;          // the program last selected for the plug-in shown
    juce::uint32 shownChanges = 0;  // its program change count at that moment

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPresetComponent)
};
