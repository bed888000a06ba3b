#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The content of the "New Project" dialog: "Empty Project", then every file
// of the templates folder with the description stored in it. The folder is
// scanned on a thread of its own; each change of its contents rebuilds the
// list on the message thread. "New Project" ends the dialog's modal state
// with 1, Cancel with 0. Message thread.
class TemplateBrowser : public juce::Component,
                        private juce::ListBoxModel,
                        private juce::ChangeListener,
                        private juce::Button::Listener
{
public:
    explicit TemplateBrowser (const juce::File& templatesFolder);
    ~TemplateBrowser() override;

    // The path of the selected row; empty with no selection and for
    // "Empty Project".
    juce::String getSelectedTemplatePath() const;

    int getNumRows() override;
    // The rows as listed: "Name", "Path" and the file's root properties.
    const juce::ValueTree& getTemplateList() const noexcept { return templateList; }
    juce::ListBox& getListBox() noexcept { return listBox; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    juce::ValueTree templateList { "templateList" };
    std::unique_ptr<juce::TimeSliceThread> searchThread;
    std::unique_ptr<juce::DirectoryContentsList> directoryList;
    juce::TextButton newButton { "newButton" };
    juce::TextButton cancelButton { "cancelButton" };
    juce::ListBox listBox { "templateList" };
    juce::Label projectLabel { "projectLabel", "New Project" };
    juce::Label tempLabel { "tempLabel", "Templates:" };

    JUCE_DECLARE_NON_COPYABLE (TemplateBrowser)
};
