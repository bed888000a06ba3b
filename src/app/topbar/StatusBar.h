#pragma once

#include "app/topbar/ControllerMapBarComp.h"
#include "ui/cues/CueNamesWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class AudioCore;
class DataModule;
class KsProject;

// The strip in the middle of the view bar: the loaded project (its menu on a
// right click), the engine's load as a bar with the buffer size and sample
// rate (a click opens the load graph), the active controller map, the last
// fired and the next cue, and the project tempo, typed in after a
// double-click.
//
// Message thread. The load and overrun figures come from the device manager,
// which the audio thread feeds; they are only read here, every 2000 ms.
class StatusBar : public juce::Component,
                  public juce::Timer,
                  public juce::ChangeListener,
                  public juce::Label::Listener,
                  public juce::Slider::Listener
{
public:
    explicit StatusBar (DataModule&);
    ~StatusBar() override;

    // Called by the view bar right after construction: from here on the bar
    // follows the project, the device and the tempo, and measures the load.
    void setDataModule (DataModule&);

    bool getShowDspOverruns() const noexcept { return showOverruns; }
    // Also written to "ShowDSPoverruns" at once.
    void setShowDspOverruns (bool);

    // What one tick measures: the load (0..1) and the overruns counted so far.
    struct Measurement
    {
        double load = 0.0;
        int overruns = 0;
    };

    // The audio core's figures unless set; a test puts in its own series.
    std::function<Measurement()> measure;

    // The project label's menu, and what choosing one of its items does.
    juce::PopupMenu createProjectMenu() const;
    void projectMenuItemChosen (int result);

    static constexpr int historySize = 600;
    static constexpr int firstRecentProjectItem = 100;
    static constexpr int lastRecentProjectItem = 129;

    // The load bar's colours: as built, overloaded, and back to normal.
    static constexpr juce::uint32 initialBarColour = 0xff4e74b5;
    static juce::Colour getOverloadColour();
    static juce::Colour getRecoveredColour();

    const std::vector<double>& getLoadHistory() const noexcept { return loadHistory; }
    const std::vector<double>& getOverrunHistory() const noexcept { return overrunHistory; }
    int getHistoryWritePosition() const noexcept { return historyWritePosition; }

    juce::Label& getProjectLabel() noexcept { return projectLabel; }
    juce::Label& getDspLabel() noexcept { return labelDSP; }
    juce::Slider& getLoadBar() noexcept { return loadBar; }
    ControllerMapBarComp& getControllerMapBar() noexcept { return controllerMapBarComp; }
    juce::Label& getActiveCueLabel() noexcept { return labelActiveCue; }
    juce::Label& getNextCueLabel() noexcept { return labelNextCue; }
    juce::Label& getTempoTitleLabel() noexcept { return tempoTitleLabel; }
    juce::Label& getTempoLabel() noexcept { return tempoLabel; }

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void labelTextChanged (juce::Label*) override;
    void sliderValueChanged (juce::Slider*) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Where a lost device's alarm shows, in the bar's coordinates: the
    // project's place and the load readout's.
    juce::Rectangle<int> getAlarmArea() const;

private:
    Measurement measureDevice() const;
    // The lost device or the offline mode on the load's readout, when either
    // is the case (true then).
    bool showDeviceState();
    // A lost device takes the project's place beside the readout too, in the
    // alarm colour, so that it reads from the desk.
    void showDeviceAlarm (bool shouldShow);
    void showReadout (double load);
    void showCues();
    void showLoadGraph();

    DataModule& dataModule;
    AudioCore* audioCore = nullptr;
    KsProject* project = nullptr;

    // Back to front, in this order.
    juce::Label tempoLabel { "tempoLabel", "120.0" };
    juce::Label labelDSP { "labelDSP", "DSP\n" };
    juce::Label projectLabel { "projectLabel", "No Project" };
    juce::Slider loadBar { "new slider" };
    ControllerMapBarComp controllerMapBarComp;
    juce::Label tempoTitleLabel { "tempoTitleLabel", "Project Tempo:" };
    juce::Label labelActiveCue { "labelActiveCue", {} };
    juce::Label labelNextCue { "labelNextCue", {} };
    // The two cues shown, renamed or renumbered after they were shown.
    CueNamesWatch shownCueNames { [this] { showCues(); } };

    std::vector<double> loadHistory;
    std::vector<double> overrunHistory;
    int historyWritePosition = 0;
    int lastOverrunCount = 0;
    bool overloadShown = false;
    bool deviceAlarmShown = false;
    bool showOverruns = false;

    // Until the first change message tells the device's: what a device of the
    // usual setup would run.
    int bufferSize = 512;
    float sampleRateKHz = 48.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
