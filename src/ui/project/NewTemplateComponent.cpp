/*
 * Builds the form for a new template and ends the surrounding modal state when a button is
 * clicked. The labels get fixed bounds once, while resized() places the fields and buttons. The
 * texts stay in the editors after the dialog has ended, so the caller reads them through the
 * getters once it has seen the result.
 */
#include "ui/project/NewTemplateComponent.h"
#include "ui/project/TemplateDialogLabels.h"

NewTemplateComponent::NewTemplateComponent()
{
    nameEditor.setTooltip ("Name of the new template");
    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    // Escape typed in the name closes the dialog, as it does from anywhere
    // else in it.
    nameEditor.setEscapeAndReturnKeysConsumed (false);
    addAndMakeVisible (nameEditor);

    descEditor.setTooltip ("Describe the template");
    descEditor.setMultiLine (true);
    descEditor.setReturnKeyStartsNewLine (true);
    addAndMakeVisible (descEditor);

    templatedialogs::setUpLabel (nameLabel, 15.0f, { 6, 23, 150, 24 });
    templatedialogs::setUpLabel (descLabel, 15.0f, { 7, 76, 150, 24 });
    templatedialogs::setUpLabel (titleLabel, 20.0f, { 2, 0, 150, 24 });
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (descLabel);
    addAndMakeVisible (titleLabel);

    saveButton.setButtonText ("Save");
    cancelButton.setButtonText ("Cancel");

    for (auto* button : { &saveButton, &cancelButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // Comes last because it triggers resized(). At 400 by 200 the buttons stand at y 170, Save
    // from x 50 to 200 and Cancel from 200 to 350.
    setSize (400, 200);
}

NewTemplateComponent::~NewTemplateComponent() = default;

juce::String NewTemplateComponent::getTemplateName() const
{
    const auto name = nameEditor.getText();
    // The fallback applies to an empty text; a name of spaces is returned as typed.
    return name.isEmpty() ? juce::String ("New Template") : name;
}

juce::String NewTemplateComponent::getDescription() const { return descEditor.getText(); }

void NewTemplateComponent::resized()
{
    nameEditor.setBounds (10, 47, getWidth() - 20, 24);
    descEditor.setBounds (11, 100, getWidth() - 20, 63);
    saveButton.setBounds (50, getHeight() - 30, 150, 24);
    cancelButton.setBounds (getWidth() - 200, getHeight() - 30, 150, 24);
}

void NewTemplateComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff313131)); }

void NewTemplateComponent::buttonClicked (juce::Button* button)
{
    // Both buttons report here and are told apart by address; the caller takes a result other than
    // 1 as cancelled.
    templatedialogs::endModal (*this, button == &saveButton ? 1 : 0);
}
