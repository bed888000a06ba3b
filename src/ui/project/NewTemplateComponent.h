#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The content of the "New Template" dialog: the template's name and
// description. Save ends the dialog's modal state with 1, Cancel with 0.
// Message thread.
class NewTemplateComponent : public juce::Component,
                             private juce::Button::Listener
{
public:
    NewTemplateComponent();
    ~NewTemplateComponent() override;

    // "New Template" when the name was left empty.
    juce::String getTemplateName() const;
    juce::String getDescription() const;

    // The field that has the keyboard as the dialog opens.
    juce::TextEditor& getNameField() noexcept { return nameEditor; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void buttonClicked (juce::Button*) override;

    juce::TextEditor nameEditor { "nameEditor" };
    juce::Label nameLabel { "nameLabel", "Template Name:" };
    juce::TextEditor descEditor { "descEditor" };
    juce::Label descLabel { "descLabel", "Description:" };
    juce::Label titleLabel { "new label", "New Template" };
    juce::TextButton saveButton { "btnSave" };
    juce::TextButton cancelButton { "btnCancel" };

    JUCE_DECLARE_NON_COPYABLE (NewTemplateComponent)
};
