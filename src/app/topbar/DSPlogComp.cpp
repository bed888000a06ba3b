#include "app/topbar/DSPlogComp.h"
#include "app/topbar/StatusBar.h"
#include "ui/toolkit/looks/UiColours.h"

DSPlogComp::DSPlogComp (StatusBar& statusBar)
    : owner (statusBar)
{
    caption.setFont (juce::Font (10.0f, juce::Font::plain));
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setEditable (false, false, false);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xffb0b0b0));
    addAndMakeVisible (caption);

    btnDeviceLog.setTooltip ("The dropouts reported by the sound device could be caused by other processes on the machine. ");
    btnDeviceLog.setToggleState (owner.getShowDspOverruns(), juce::dontSendNotification);
    btnDeviceLog.addListener (this);
    addAndMakeVisible (btnDeviceLog);

    setSize (400, 120);
    startTimer (2000);
}

DSPlogComp::~DSPlogComp()
{
    stopTimer();
    btnDeviceLog.removeListener (this);
}

void DSPlogComp::buttonClicked (juce::Button* button)
{
    if (button == &btnDeviceLog)
        owner.setShowDspOverruns (! owner.getShowDspOverruns());
}

juce::Path DSPlogComp::makeCurve (const std::vector<double>& history, int writePosition)
{
    juce::Path curve;
    const auto size = (int) history.size();

    if (size == 0)
        return curve;

    curve.startNewSubPath (0.0f, 1.0f);
    curve.lineTo (1.0f, 1.0f);

    // Newest first: the slot before the write position, then back in time,
    // wrapping from the first slot to the last.
    auto slot = writePosition;

    for (int i = 0; i < size; ++i)
    {
        slot = slot > 0 ? slot - 1 : size - 1;
        curve.lineTo ((float) (size - i) / (float) size, 1.0f - (float) history[(size_t) slot]);
    }

    curve.lineTo (0.0f, 1.0f);
    curve.closeSubPath();
    return curve;
}

void DSPlogComp::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    caption.setBounds (0, 5, getWidth(), 11);
    btnDeviceLog.setBounds (1, getHeight() - 18, 263, 16);

    halfLine.clear();
    halfLine.startNewSubPath (0.0f, 0.5f * h);
    halfLine.lineTo (w, 0.5f * h);
    halfLine.lineTo (w, 0.51f * h);
    halfLine.lineTo (0.0f, 0.51f * h);
    halfLine.closeSubPath();

    overloadLine.clear();
    overloadLine.startNewSubPath (1.0f, 0.19f * h);
    overloadLine.lineTo (1.0025f * w, 0.19f * h);
    overloadLine.lineTo (1.0025f * w, 0.2f * h);
    overloadLine.lineTo (1.0f, 0.2f * h);
    overloadLine.closeSubPath();
}

void DSPlogComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x18bababa));

    g.setColour (juce::Colour (0xfffffd51));
    g.fillPath (halfLine);
    g.setColour (juce::Colour (0xfffb407d));
    g.fillPath (overloadLine);

    const auto scale = juce::AffineTransform::scale ((float) getWidth(), (float) (getHeight() - 2));
    auto load = makeCurve (owner.getLoadHistory(), owner.getHistoryWritePosition());
    auto overruns = makeCurve (owner.getOverrunHistory(), owner.getHistoryWritePosition());
    load.applyTransform (scale);
    overruns.applyTransform (scale);

    if (load.isEmpty())
        return;

    g.setColour (juce::Colour (0xffa3e963));
    g.fillPath (load);

    if (owner.getShowDspOverruns() && ! overruns.isEmpty())
    {
        g.setColour (UiColours::attention);
        g.fillPath (overruns);
    }

    g.setColour (UiColours::black);
    g.strokePath (load, juce::PathStrokeType (1.0f));
}
