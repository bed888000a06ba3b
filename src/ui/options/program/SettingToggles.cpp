/*
 * Keeps a table that ties each toggle to a settings key and a fallback, used in both directions:
 * load() goes from store to toggles, store() from a clicked toggle to its key. Two helpers give
 * labels and toggles their common look and add them to the page.
 */
#include "ui/options/program/SettingToggles.h"

#include "storage/AppSettings.h"

void SettingToggles::add (juce::ToggleButton& button, const char* key, bool fallback)
{
    // Just the pointers are kept, so the button and the key text must outlive this table; string
    // literals and sibling members do.
    entries.push_back ({ &button, key, fallback });
}

void SettingToggles::load() const
{
    for (auto& entry : entries)
        entry.button->setToggleState (settings::getBool (entry.key, entry.fallback), juce::dontSendNotification);
}

bool SettingToggles::store (juce::Button* button) const
{
    for (auto& entry : entries)
    {
        if (entry.button == button)
        {
            // The toggle has already flipped when its click is reported, so this is the new state.
            settings::setValue (entry.key, button->getToggleState());
            return true;
        }
    }

    return false;
}

void optionControls::setUpLabel (juce::Component& page, juce::Label& label, const juce::String& id,
                                 const juce::String& text, float height, bool white)
{
    label.setComponentID (id);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);

    if (white)
        label.setColour (juce::Label::textColourId, juce::Colours::white);

    page.addAndMakeVisible (label);
}

void optionControls::setUpToggle (juce::Component& page, juce::Button::Listener& listener, juce::ToggleButton& toggle,
                  const juce::String& id, const juce::String& text, const juce::String& tooltip)
{
    toggle.setComponentID (id);
    toggle.setButtonText (text);
    toggle.setTooltip (tooltip);
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    toggle.addListener (&listener);
    page.addAndMakeVisible (toggle);
}
