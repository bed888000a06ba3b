#pragma once

#include "processors/KsProcessorBase.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the MIDI modifier, key-zone and filter tabs share: the MIDI properties
// they edit (not owned; none until the owner sets them), the power toggle in
// the top-left corner, the title and the rule under the title row. A tab
// edits the properties through their own operations, which announce the
// change; it never redraws itself from its own clicks: whoever shows it
// listens to the properties and calls refresh. Message thread.
class MidiTabBase : public juce::Component,
                    public juce::Button::Listener
{
public:
    static constexpr int expandedHeight = 80;
    static constexpr int collapsedHeight = 30;

    MidiTabBase (const juce::String& powerName, const juce::String& powerTooltip, const juce::String& titleName,
                 const juce::String& titleText);
    ~MidiTabBase() override;

    virtual void setMidiProperties (KsProcessorBase::MidiProperties*);
    void setProcessor (KsProcessorBase*);
    KsProcessorBase::MidiProperties* getMidiProperties() const noexcept { return midiProperties; }

    // The controls from the properties, and the tab's own height (80 open,
    // 30 collapsed); the position and width stay.
    virtual void refresh() = 0;

    // Called after each edit the user makes in the tab: the MIDI settings
    // are saved with the project.
    std::function<void()> onEdit;

    void paint (juce::Graphics&) override;

protected:
    void edited()
    {
        if (onEdit != nullptr)
            onEdit();
    }

    // Height and power toggle for a section that is on or off.
    void showSection (bool enabled);
    // A label of the tabs' kind: centred-left, not editable, editor colours.
    static void setUpLabel (juce::Label&, const juce::String& name, const juce::String& text, float fontHeight,
                            juce::Colour textColour);

    KsProcessorBase::MidiProperties* midiProperties = nullptr;
    IconButton powerButton;
    juce::Label titleLabel;

private:
    JUCE_DECLARE_NON_COPYABLE (MidiTabBase)
};
