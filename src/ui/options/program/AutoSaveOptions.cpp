/*
 * Shows the three auto-save settings and passes each change on in two steps: first into the
 * settings store, then to the auto-save of the open project, if there is one. The constructor
 * fills the controls from the store without notification. With no data module or no project the
 * page still works and the change is just stored.
 */
#include "ui/options/program/AutoSaveOptions.h"

#include "project/AutoSave.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "storage/AppSettings.h"
#include "ui/options/program/SettingToggles.h"

using namespace optionControls;

namespace
{
// Whole steps from 1 to the maximum, so neither an interval nor a copy count of 0 can be set here.
void setUpSlider (juce::Component& page, juce::Slider::Listener& listener, juce::Slider& slider, const juce::String& id, double maximum)
{
    slider.setComponentID (id);
    slider.setRange (1.0, maximum, 1.0);
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
    slider.addListener (&listener);
    page.addAndMakeVisible (slider);
}
} // namespace

AutoSaveOptions::AutoSaveOptions (DataModule* data) : dataModule (data)
{
    setUpToggle (*this, *this, autoSaveButton, "autoSaveButton", "Enable Auto Save", {});
    autoSaveButton.setBounds (3, 0, 158, 24);
    setUpLabel (*this, lblInterval, "lblInterval", "Save interval (Minutes)");
    setUpSlider (*this, *this, sliderInterval, "sliderInterval", 60.0);
    setUpLabel (*this, lblCopies, "lblCopies", "Number of copies");
    setUpSlider (*this, *this, sliderCopyCount, "sliderCopyCount", 10.0);

    setSize (600, 400);

    // What the auto-save itself falls back to for a key not stored.
    autoSaveButton.setToggleState (settings::getBool ("autoSaveEnable", false), juce::dontSendNotification);
    // The listeners are already attached, so a notification here would write the settings back
    // just by opening the page. The slider limits what it shows to its range: a stored interval of
    // 90 appears as 60, while the store keeps 90 until the user moves the slider.
    sliderInterval.setValue (settings::getInt ("autoSaveInterval", 3), juce::dontSendNotification);
    sliderCopyCount.setValue (settings::getInt ("autoSaveCount", 3), juce::dontSendNotification);
}

AutoSaveOptions::~AutoSaveOptions() = default;

void AutoSaveOptions::resized()
{
    lblInterval.setBounds (2, 26, getWidth() - 2, 24);
    sliderInterval.setBounds (8, 50, 150, 24);
    lblCopies.setBounds (2, 80, getWidth() - 2, 24);
    sliderCopyCount.setBounds (8, 106, 150, 24);
}

void AutoSaveOptions::buttonClicked (juce::Button* button)
{
    if (button != &autoSaveButton)
        return;

    const bool enabled = autoSaveButton.getToggleState();
    settings::setValue ("autoSaveEnable", enabled);

    if (auto* project = dataModule != nullptr ? dataModule->getProject() : nullptr)
        project->getAutoSave().setEnabled (enabled);
}

void AutoSaveOptions::sliderValueChanged (juce::Slider* slider)
{
    // Both settings are read back as ints, so any fraction is dropped before storing.
    const double whole = (double) (int) slider->getValue();

    if (slider == &sliderInterval)
        settings::setValue ("autoSaveInterval", whole);
    else if (slider == &sliderCopyCount)
        settings::setValue ("autoSaveCount", whole);
    else
        return;

    // Comes after the store has the new value, so an auto-save that reads its settings again on
    // this call finds it there.
    if (auto* project = dataModule != nullptr ? dataModule->getProject() : nullptr)
        project->getAutoSave().settingsChanged();
}
