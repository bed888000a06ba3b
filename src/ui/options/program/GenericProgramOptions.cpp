/*
 * Binds six toggles to their settings keys through the shared toggle table and handles the tap
 * count slider by itself. The constructor makes the controls, registers the toggles, loads their
 * values and then derives what depends on them, so that order matters. A click is stored and then
 * saved to the settings file, while a slider change goes to the store without that save. The
 * layout is one flexible column, worked out again on every resize.
 */
#include "ui/options/program/GenericProgramOptions.h"

#include "storage/AppSettings.h"

using namespace optionControls;

namespace
{
// Does nothing while there is no settings object.
void saveSettingsNow()
{
    if (appSettings != nullptr)
        appSettings->saveIfNeeded();
}
} // namespace

GenericProgramOptions::GenericProgramOptions()
{
    setUpLabel (*this, lblSectionGeneric, "lblSectionGeneric", "Generic:");
    setUpToggle (*this, *this, openLastProject, "openLastProject", "Open last project on startup",
                 "Re-open the last loaded project when the Kestrum starts");
    setUpToggle (*this, *this, abortLastProject, "abortLastProject", "Don't show any warnings or messages when opening project",
                 "When opening the project supress all warning messages.");
    setUpToggle (*this, *this, resetAudioDevice, "resetAudioDevice", "Reset the audio device after project load", {});
    setUpToggle (*this, *this, forceSnapshotsBtn, "forceSnapshotsBtn", "Force loading of plugin snapshots between plugin types",
                 "Try to load snapshots even if plugins are not exactly the same");
    setUpLabel (*this, lblSectionPluginWindow, "lblSectionPluginWindow", "Plugin Windows:");
    setUpToggle (*this, *this, openPluginWindows, "openPluginWindows", "Open plugin window when adding new plugin",
                 "Open plugin window after adding a plugin to the project");
    setUpToggle (*this, *this, pluginWindowsToTop, "pluginWindowsToTop", "Plugin windows stay on top", "Make plugin windows stay on top");
    // Hidden, but still bound to its key and still given a row in resized(), so the column keeps a
    // gap of one row here.
    pluginWindowsToTop.setVisible (false);
    setUpLabel (*this, tapLabel, "tapLabel", "Tempo Tap:", 15.0f, true);
    setUpLabel (*this, lblTapTempo, "lblTapTempo", "Number of taps to use when calculating tempo", 12.0f, true);

    tapSlider.setComponentID ("new slider");
    tapSlider.setTooltip ("When using the tempo tap function the tempo is calculated from the average of multiple taps. "
                          "You can set the number of taps to use here");
    tapSlider.setRange (0.0, 100.0, 1.0);
    tapSlider.setSliderStyle (juce::Slider::IncDecButtons);
    tapSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 20);
    tapSlider.addListener (this);
    addAndMakeVisible (tapSlider);

    // The fallbacks of the code that reads each key.
    toggles.add (openLastProject, "OpenProjectOnStartup", false);
    toggles.add (abortLastProject, "silentProjectLoad", false);
    // The spelling is part of the stored key: under another one a saved choice would no longer be
    // found, and the toggle would show its fallback.
    toggles.add (resetAudioDevice, "RestAudioOnProjectLoad", false);
    toggles.add (forceSnapshotsBtn, "forceSnapshots", true);
    toggles.add (openPluginWindows, "OpenPluginWindowWhenAddingPlugin", true);
    toggles.add (pluginWindowsToTop, "PluginWindowsOnTop", false);
    // Must follow the add() calls, since it sets just the toggles registered so far, and must come
    // before the open-last-project state is read below.
    toggles.load();

    // Silent loads only matter to the project opened at start-up; the
    // setting keeps its value while that is off.
    abortLastProject.setEnabled (openLastProject.getToggleState());
    tapSlider.setValue (settings::getInt ("MaxTapCount", 4), juce::dontSendNotification);

    setSize (600, 400);
}

GenericProgramOptions::~GenericProgramOptions() = default;

void GenericProgramOptions::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    box.alignItems = juce::FlexBox::AlignItems::stretch;

    // Rows share the height equally but stop at 24 pixels, so a tall page leaves the spare room at
    // the bottom and a low one squeezes the rows together.
    auto row = [] (juce::Component& c)
    {
        return juce::FlexItem (c).withFlex (1.0f).withMaxHeight (24.0f);
    };

    // The margin order is top, right, bottom, left: this puts 10 pixels above a section heading.
    auto spaced = [&row] (juce::Component& c)
    {
        return row (c).withMargin (juce::FlexItem::Margin (10.0f, 0.0f, 0.0f, 0.0f));
    };

    box.items.add (spaced (lblSectionGeneric));
    box.items.add (row (openLastProject));
    // The 10 pixel left margin indents this toggle under the one it depends on.
    box.items.add (row (abortLastProject).withMargin (juce::FlexItem::Margin (0.0f, 0.0f, 0.0f, 10.0f)));
    box.items.add (row (resetAudioDevice));
    box.items.add (row (forceSnapshotsBtn));
    box.items.add (spaced (lblSectionPluginWindow));
    box.items.add (row (openPluginWindows));
    box.items.add (row (pluginWindowsToTop));
    box.items.add (spaced (tapLabel));
    box.items.add (row (lblTapTempo));
    box.items.add (juce::FlexItem (tapSlider).withFlex (0.5f).withMaxHeight (24.0f).withMaxWidth (200.0f)
                       .withMargin (juce::FlexItem::Margin (0.0f, 8.0f, 0.0f, 8.0f)));

    // Keeps the lowest 100 pixels free: a height of 400 gives the column 300. Below 100 the
    // difference would turn negative, so it is held at 0.
    box.performLayout (juce::Rectangle<int> (0, 0, getWidth(), juce::jmax (0, getHeight() - 100)));
}

void GenericProgramOptions::buttonClicked (juce::Button* button)
{
    // A button outside the table has stored nothing, so there is nothing to save.
    if (! toggles.store (button))
        return;

    if (button == &openLastProject)
        abortLastProject.setEnabled (openLastProject.getToggleState());

    saveSettingsNow();
}

void GenericProgramOptions::sliderValueChanged (juce::Slider* slider)
{
    // Rounded to a whole number, since the constructor reads the key back as an int.
    if (slider == &tapSlider)
        settings::setValue ("MaxTapCount", (double) juce::roundToInt (tapSlider.getValue()));
}
