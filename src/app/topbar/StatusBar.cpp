#include "app/topbar/StatusBar.h"
#include "app/main/AppServices.h"
#include "storage/AppSettings.h"
#include "app/topbar/DSPlogComp.h"
#include "app/main/MainWindow.h"
#include "app/panels/TransportPanel.h"
#include "control/ControllerManager.h"
#include "cues/Cue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
    // Its own colours, font and justification; edited text in the label's
    // ink on a transparent background.
    void setUpLabel (juce::Label& label, float fontHeight, int style, juce::Colour background, juce::Colour text,
                     juce::Colour outline)
    {
        label.setFont (juce::Font (fontHeight, style));
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::backgroundColourId, background);
        label.setColour (juce::Label::textColourId, text);
        label.setColour (juce::Label::outlineColourId, outline);
        label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    }

    // 48000 Hz as "48", 44100 Hz as "44.1", 22050 Hz as "22.05".
    juce::String formatKiloHertz (float kHz)
    {
        auto text = juce::String (kHz, 3);

        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return text;
    }

    juce::String describeCue (Cue* cue)
    {
        return cue != nullptr ? cue->getCueNumber() + " " + cue->getDisplayName() : juce::String();
    }
} // namespace

StatusBar::StatusBar (DataModule& data)
    : dataModule (data),
      controllerMapBarComp (*data.getControllerManager())
{
    setUpLabel (projectLabel, 17.0f, juce::Font::plain, juce::Colour (0x5dbdbdbd), juce::Colours::white, juce::Colours::black);
    projectLabel.setTooltip ("The Loaded Project");
    projectLabel.addMouseListener (this, false);

    setUpLabel (labelDSP, 12.0f, juce::Font::plain, juce::Colour (0x5d808080), juce::Colours::white, juce::Colours::black);
    labelDSP.setTooltip ("Shows an how much time is spent processing audio");
    labelDSP.setInterceptsMouseClicks (false, false);
    // Two lines at the narrowest strip: "Buffer:256 @ 44.1" needs the width.
    labelDSP.setBorderSize ({ 1, 1, 1, 1 });

    loadBar.setSliderStyle (juce::Slider::LinearBar);
    loadBar.setRange (0.0, 100.0);
    loadBar.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    loadBar.setInterceptsMouseClicks (false, false);
    loadBar.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00808080));
    loadBar.setColour (juce::Slider::thumbColourId, juce::Colour (initialBarColour));
    loadBar.setColour (juce::Slider::trackColourId, juce::Colour (0x7f323232));
    loadBar.addListener (this);

    setUpLabel (labelActiveCue, 15.0f, juce::Font::bold, juce::Colour (0xff4ab8c1), juce::Colours::black, {});
    labelActiveCue.setTooltip ("The last fired cue");

    setUpLabel (labelNextCue, 12.0f, juce::Font::plain, juce::Colour (0xff59c463), juce::Colours::black, {});
    labelNextCue.setTooltip ("The next cue to fire when you hit GO");

    setUpLabel (tempoTitleLabel, 10.0f, juce::Font::plain, {}, juce::Colour (0xffbebebe), {});
    tempoTitleLabel.setBorderSize ({});

    setUpLabel (tempoLabel, 17.0f, juce::Font::plain, juce::Colour (0x00202020), juce::Colours::white, juce::Colour (0x00000000));
    tempoLabel.setEditable (false, true, false);
    // Typed on the dark strip itself: black would not read there.
    tempoLabel.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    tempoLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    tempoLabel.addListener (this);

    for (juce::Component* child : { (juce::Component*) &tempoLabel, (juce::Component*) &labelDSP, (juce::Component*) &projectLabel,
                                    (juce::Component*) &loadBar, (juce::Component*) &controllerMapBarComp,
                                    (juce::Component*) &tempoTitleLabel, (juce::Component*) &labelActiveCue,
                                    (juce::Component*) &labelNextCue })
        addAndMakeVisible (child);

    // The readout is drawn over the bar by the strip itself (paintOverChildren).
    labelDSP.setColour (juce::Label::textColourId, juce::Colours::transparentWhite);

    showOverruns = settings::getBool ("ShowDSPoverruns", false);
    loadHistory.assign (historySize, 0.0);
    overrunHistory.assign (historySize, 0.0);

    if (auto* cues = dataModule.getCueListManager())
        cues->addNotifierListener (this);

    setSize (600, 30);
}

StatusBar::~StatusBar()
{
    stopTimer();
    tempoLabel.removeListener (this);
    projectLabel.removeMouseListener (this);
    loadBar.removeListener (this);

    if (auto* cues = dataModule.getCueListManager())
        cues->removeNotifierListener (this);

    if (project != nullptr)
        project->removeChangeListener (this);

    if (audioCore != nullptr)
    {
        audioCore->removeChangeListener (this);
        audioCore->getGraphProcessor()->removeChangeListener (this);
        audioCore->getDeviceWatch().removeChangeListener (this);
    }
}

void StatusBar::setDataModule (DataModule& data)
{
    audioCore = data.getAudioCore();
    project = data.getProject();
    startTimer (2000);
    project->addChangeListener (this);
    audioCore->addChangeListener (this);
    audioCore->getGraphProcessor()->addChangeListener (this);
    audioCore->getDeviceWatch().addChangeListener (this);

    // A device already awaited (since the program started) shows at once.
    showDeviceState();
}

void StatusBar::setShowDspOverruns (bool shouldShow)
{
    showOverruns = shouldShow;
    settings::setValue ("ShowDSPoverruns", shouldShow);

    if (appSettings != nullptr)
        appSettings->saveIfNeeded();
}

juce::Colour StatusBar::getOverloadColour()
{
    return UiColours::attention;
}

juce::Colour StatusBar::getRecoveredColour()
{
    return UiColours::toggleOn.brighter (0.4f);
}

//==============================================================================
StatusBar::Measurement StatusBar::measureDevice() const
{
    // The device manager adds its own overrun count to the device's, and
    // counts a device without one (-1) as none.
    return { audioCore->getCpuUsage(), audioCore->getXRunCount() };
}

void StatusBar::timerCallback()
{
    if (audioCore == nullptr)
        return;

    if (showDeviceState())
        return;

    const auto measured = measure != nullptr ? measure() : measureDevice();
    const auto load = juce::jlimit (0.0, 1.0, measured.load);
    dataModule.updatePeakLoad (load);

    if (showOverruns)
    {
        const auto found = measured.overruns > lastOverrunCount;
        overrunHistory[(size_t) historyWritePosition] = found ? 1.0 : 0.0;

        if (found)
            lastOverrunCount = measured.overruns;
    }

    // Two thresholds, so a load around one of them does not make the bar
    // flicker between the colours.
    if (load < 0.75 && overloadShown)
    {
        overloadShown = false;
        loadBar.setColour (juce::Slider::thumbColourId, getRecoveredColour());
    }
    else if (load > 0.9 && ! overloadShown)
    {
        overloadShown = true;
        loadBar.setColour (juce::Slider::thumbColourId, getOverloadColour());
    }

    showReadout (load);

    // Whether the audio thread runs real-time (and what else the device
    // does) is one hover away.
    const auto engineStatus = describeEngineStatus (dataModule).joinIntoString ("\n");
    labelDSP.setTooltip (engineStatus);
    loadBar.setTooltip (engineStatus);
    loadBar.setValue (load * 105.0, juce::dontSendNotification);

    loadHistory[(size_t) historyWritePosition] = load;
    historyWritePosition = (historyWritePosition + 1) % historySize;
    repaint();
}

void StatusBar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* cues = dataModule.getCueListManager(); cues != nullptr && source == &cues->getCueListNotifier())
        showCues();

    if (audioCore != nullptr && source == audioCore->getGraphProcessor())
        tempoLabel.setText (juce::String (audioCore->getGraphProcessor()->getTempo(), 1), juce::dontSendNotification);

    if (project != nullptr)
    {
        const auto name = project->getProjectName();
        projectLabel.setText (name, juce::dontSendNotification);
        projectLabel.setTooltip (name);
    }

    auto* device = audioCore != nullptr ? audioCore->getCurrentAudioDevice() : nullptr;
    bufferSize = device != nullptr ? device->getCurrentBufferSizeSamples() : 512;
    sampleRateKHz = device != nullptr ? (float) (device->getCurrentSampleRate() / 1000.0) : 48.0f;

    // A device lost or back, and the offline mode switched, show now rather
    // than at the next measurement.
    if (audioCore != nullptr && (source == &audioCore->getDeviceWatch() || source == audioCore) && ! showDeviceState())
        showReadout (loadBar.getValue() / 105.0);
}

bool StatusBar::showDeviceState()
{
    // A device gone under the show is told on the strip, where a box would
    // hold the keys the show needs.
    const auto looking = audioCore->getDeviceWatch().isLookingForDevice();
    showDeviceAlarm (audioCore->isDeviceLost() || looking);

    if (audioCore->isDeviceLost())
    {
        // A device that never came (asked for before its interface or server
        // was there) is waited for as one that went away is.
        const auto missing = audioCore->getDeviceWatch().isDeviceMissing();
        labelDSP.setText ((missing ? "AUDIO DEVICE MISSING\nwaiting for " : "AUDIO DEVICE LOST\nretrying ") + audioCore->getLostDeviceName(),
                          juce::dontSendNotification);
        labelDSP.setTooltip (missing ? "The audio device asked for is not there; it is opened as soon as it appears"
                                     : "The audio device went away; it is opened again as soon as it returns");
        loadBar.setValue (0.0, juce::dontSendNotification);
        repaint();
        return true;
    }

    // Never the figures of a device that does not run.
    if (auto* device = audioCore->getCurrentAudioDevice(); device == nullptr || ! device->isOpen())
    {
        labelDSP.setText (looking ? "NO AUDIO DEVICE\nlooking for one" : "NO AUDIO DEVICE", juce::dontSendNotification);
        labelDSP.setTooltip (looking ? "No audio device is there; the first one that appears is opened"
                                     : "No audio device is chosen: choose one in Options > Audio & Midi Options");
        loadBar.setValue (0.0, juce::dontSendNotification);
        repaint();
        return true;
    }

    if (audioCore->isOfflineMode())
    {
        labelDSP.setText ("AUDIO DEVICE OFFLINE", juce::dontSendNotification);
        repaint();
        return true;
    }

    return false;
}

void StatusBar::showDeviceAlarm (bool shouldShow)
{
    if (deviceAlarmShown == shouldShow)
        return;

    deviceAlarmShown = shouldShow;
    projectLabel.setVisible (! shouldShow);
    loadBar.setVisible (! shouldShow);
    resized();
    repaint();
}

void StatusBar::showReadout (double load)
{
    labelDSP.setText (juce::String (load * 100.0, 1) + "%\nBuffer:" + juce::String (bufferSize) + " @ "
                          + formatKiloHertz (sampleRateKHz),
                      juce::dontSendNotification);
    repaint();
}

void StatusBar::showCues()
{
    auto* cues = dataModule.getCueListManager();
    auto* armed = cues->getArmedList();
    auto* active = cues->getLastFiredCue();
    auto* next = armed != nullptr ? armed->getNextCue() : nullptr;

    for (auto [label, cue] : { std::pair<juce::Label*, Cue*> { &labelActiveCue, active }, std::pair<juce::Label*, Cue*> { &labelNextCue, next } })
    {
        label->setText (describeCue (cue), juce::dontSendNotification);
        label->setAlpha (cue != nullptr ? 1.0f : 0.4f);
    }

    shownCueNames.follow ({ active, next });
}

void StatusBar::labelTextChanged (juce::Label* label)
{
    // The transport answers every entry with a change message, also one it
    // refuses: the label then shows the tempo as it stands.
    if (label == &tempoLabel && audioCore != nullptr)
        audioCore->getGraphProcessor()->setTempo (readTypedTempo (tempoLabel.getText()));
}

//==============================================================================
juce::PopupMenu StatusBar::createProjectMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (dataModule.getProject()->getProjectName());

    auto addCommand = [&menu] (juce::CommandID id)
    {
        if (commandManager != nullptr)
            menu.addCommandItem (commandManager, id);
    };

    addCommand (0x100010);
    menu.addSeparator();
    addCommand (0x100011);
    addCommand (0x100014);

    juce::PopupMenu recent;
    const auto names = dataModule.getProject()->getRecentProjectNames();

    for (int i = 0; i < names.size() && firstRecentProjectItem + i <= lastRecentProjectItem; ++i)
        recent.addItem (firstRecentProjectItem + i, names[i], true, false);

    menu.addSubMenu (juce::translate ("Recent Projects"), recent);
    menu.addSeparator();
    addCommand (0x100012);
    addCommand (0x100013);
    addCommand (0x100016);
    menu.addSeparator();
    addCommand (0x100531);
    return menu;
}

void StatusBar::projectMenuItemChosen (int result)
{
    if (result >= firstRecentProjectItem && result <= lastRecentProjectItem)
        dataModule.getProject()->openRecentProject (result - firstRecentProjectItem);
}

void StatusBar::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &projectLabel)
    {
        if (! e.mods.isPopupMenu())
            return;

        const auto at = e.getScreenPosition();
        createProjectMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                                           [safeThis = juce::Component::SafePointer<StatusBar> (this)] (int result)
                                           {
                                               if (safeThis != nullptr)
                                                   safeThis->projectMenuItemChosen (result);
                                           });
        return;
    }

    if (e.eventComponent == this)
        showLoadGraph();
}

void StatusBar::showLoadGraph()
{
    auto graph = std::make_unique<DSPlogComp> (*this);
    graph->setSize (600, 120);
    juce::CallOutBox::launchAsynchronously (std::move (graph), getScreenBounds(), nullptr);
}

//==============================================================================
juce::Rectangle<int> StatusBar::getAlarmArea() const
{
    const auto w = (double) getWidth();
    return { 0, 0, juce::roundToInt (0.1936 * w) + juce::roundToInt (0.1751 * w), getHeight() };
}

void StatusBar::resized()
{
    const auto w = (double) getWidth();
    const auto h = getHeight();
    const auto p = juce::roundToInt (0.1936 * w);
    const auto d = juce::roundToInt (0.1751 * w);
    const auto c = juce::roundToInt (0.22 * w);
    const auto q = juce::roundToInt (0.2618 * w);
    const auto t = juce::roundToInt (0.1263 * w);
    const auto cueSplit = juce::roundToInt (0.6 * h);

    projectLabel.setBounds (0, 0, p, h);
    labelDSP.setBounds (deviceAlarmShown ? getAlarmArea() : juce::Rectangle<int> (p, 0, d, h));
    loadBar.setBounds (p, 0, d, h);
    controllerMapBarComp.setBounds (p + d, 0, c, h);
    labelActiveCue.setBounds (p + d + c, 0, q, cueSplit);
    labelNextCue.setBounds (p + d + c, cueSplit, q, juce::roundToInt (0.4 * h));
    tempoTitleLabel.setBounds (p + d + c + q, 0, t, 10);
    tempoLabel.setBounds (p + d + c + q, 10, t, h - 10);
}

void StatusBar::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black, 0.0f, juce::Colour (0x00000000), 20.0f));
    g.fillRect (0, 0, getWidth(), 20);
}

void StatusBar::paintOverChildren (juce::Graphics& g)
{
    // The load bar lies over the load's label: its text is drawn here, over
    // both, in white beside the bar and in an ink that reads on the bar's
    // colour over it (white would vanish on the light green).
    const auto area = labelDSP.getBounds();
    const auto textArea = labelDSP.getBorderSize().subtractedFrom (area);
    const auto lines = juce::StringArray::fromLines (labelDSP.getText());

    auto drawLines = [&] (juce::Graphics& graphics)
    {
        // Line by line: each is narrowed to fit rather than wrapped.
        auto lineArea = textArea.withHeight (textArea.getHeight() / juce::jmax (1, lines.size()));

        for (const auto& line : lines)
        {
            graphics.drawFittedText (line, lineArea, labelDSP.getJustificationType(), 1, 0.5f);
            lineArea.translate (0, lineArea.getHeight());
        }
    };

    if (deviceAlarmShown)
    {
        g.setColour (UiColours::attention);
        g.fillRect (area);
        g.setColour (ReadableInk::on (UiColours::attention));
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        drawLines (g);
        return;
    }

    const auto barEnd = area.getX() + juce::roundToInt (loadBar.getPositionOfValue (loadBar.getValue()));
    // The view bar's fill lies under the strip.
    const auto under = juce::Colour (0xff2a2a2a).overlaidWith (labelDSP.findColour (juce::Label::backgroundColourId));
    const auto bar = under.overlaidWith (loadBar.findColour (juce::Slider::thumbColourId).withMultipliedAlpha (0.8f));

    g.setFont (labelDSP.getFont());

    for (const auto& [clip, ink] : { std::pair { area.withRight (barEnd), ReadableInk::on (bar) },
                                     std::pair { area.withLeft (barEnd), juce::Colour (UiColours::white) } })
    {
        if (clip.isEmpty())
            continue;

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (clip);
        g.setColour (ink);
        drawLines (g);
    }
}
