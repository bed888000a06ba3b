#pragma once

#include "ui/panels/PluginEditorBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The side panel of the selected plug-in's programs (its factory presets): a
// double click switches the plug-in to that program. Plug-ins only: with a
// chain or nothing selected it is empty and disabled. The rows are read when
// a plug-in is shown and do not mark its current program. Message thread.
class PluginPresetComponent : public PluginEditorBase,
                              public juce::Component,
                              public juce::ListBoxModel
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

private:
    juce::ListBox listBox { "listBox" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPresetComponent)
};
