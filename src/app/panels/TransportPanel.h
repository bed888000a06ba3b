#pragma once

#include "ui/toolkit/PropertiesPanelBase.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/buttons/LiquidButtonBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GraphProcessor;

// A position in seconds as hours, minutes and seconds ("01:02:05"), each part
// with a leading zero below 10; the hours grow as wide as they need
// ("100:00:00"). A position before the start reads with a leading "-".
juce::String formatTransportTime (double seconds);

// A tempo as typed: its leading number (0 without one, or when it is not a
// finite number of single precision) in single precision, as the tempo fields
// have always taken it.
double readTypedTempo (const juce::String& text);

// The content of the "Transport & Tempo" panel: return to zero, play and stop,
// tap tempo and MIDI clock sync above the time position, the tempo and the
// time signature of the project's transport. The three transport buttons
// trigger their application commands, so they act and tick exactly as the
// menu and the keys do. Tempo and signature are typed in after a double-click;
// a value the transport refuses is replaced by the current one.
//
// Message thread. The time position is refreshed once a second while the
// transport plays, and only then.
class TransportPanel : public PropertiesPanelBase,
                       public juce::ChangeListener,
                       public juce::Button::Listener,
                       public juce::Timer,
                       public juce::Label::Listener
{
public:
    explicit TransportPanel (DataModule*);
    ~TransportPanel() override;

    static constexpr int panelWidth = 222;
    static constexpr int panelHeight = 120;

    // The readouts' backdrop.
    static constexpr juce::uint32 backdropColour = 0xff515151;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void labelTextChanged (juce::Label*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    IconButton& getReturnToZeroButton() noexcept { return returnToZeroButton; }
    IconButton& getPlayButton() noexcept { return playButton; }
    IconButton& getTapTempoButton() noexcept { return tapTempoButton; }
    IconButton& getMidiSyncButton() noexcept { return midiSyncButton; }
    juce::Label& getTimeLabel() noexcept { return timeLabel; }
    juce::Label& getTempoLabel() noexcept { return tempoLabel; }
    juce::Label& getUpperTimeLabel() noexcept { return upperTimeLabel; }
    juce::Label& getLowerTimeLabel() noexcept { return lowerTimeLabel; }

private:
    void markProjectChanged();
    void showPosition();
    void showTempo();

    GraphProcessor& graphProcessor;

    LiquidButtonBar upperBar;
    IconButton returnToZeroButton { "returnToZeroButton", {} };
    IconButton playButton { "playButton", {} };
    IconButton tapTempoButton { "tapTempoButton", "Tap the beat to set the project tempo" };
    IconButton midiSyncButton { "midiSyncButton", {} };
    juce::Label timeLabel { "timeLabel", "00:00:00" };
    juce::Label tempoLabel { "tempoLabel", "120.0" };
    juce::Label upperTimeLabel { "upperTimeLabel", "4" };
    juce::Label lowerTimeLabel { "lowerTimeLabel", "4" };
    juce::Label tempoCaption { "labelTempoLabel", "Tempo:" };
    juce::Label timeCaption { "labelTempoLabel", "Time:" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportPanel)
};
