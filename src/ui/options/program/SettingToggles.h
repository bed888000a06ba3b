#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Toggles that each show one bool key of the settings store. A key that is
// not stored shows the fallback of the code that reads it, so the page shows
// what is in effect; a key is written only when the user clicks its toggle,
// so looking at a page changes nothing. Message thread.
class SettingToggles
{
public:
    struct Entry
    {
        juce::ToggleButton* button;
        const char* key;
        bool fallback;
    };

    void add (juce::ToggleButton&, const char* key, bool fallback);

    // Shows every key's value without notification.
    void load() const;

    // Stores the button's state under its key; false when it is none of these.
    bool store (juce::Button*) const;

private:
    std::vector<Entry> entries;
};

// How the option pages make their labels and toggles: left-aligned labels
// that cannot be edited, toggles the page listens to.
namespace optionControls
{
void setUpLabel (juce::Component& page, juce::Label&, const juce::String& id, const juce::String& text,
                 float fontHeight = 15.0f, bool white = false);
void setUpToggle (juce::Component& page, juce::Button::Listener&, juce::ToggleButton&, const juce::String& id,
                  const juce::String& text, const juce::String& tooltip);
} // namespace optionControls
