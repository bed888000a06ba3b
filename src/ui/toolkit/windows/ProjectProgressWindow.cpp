#include "ui/toolkit/windows/ProjectProgressWindow.h"

#include "ui/toolkit/looks/UiColours.h"

namespace
{
// The framework's bar draws the value its own timer last took, and no timer
// runs while a load keeps the message thread busy: this one draws the
// progress as it stands at each paint, its stripes moving with the clock.
struct LiveProgressBar : public juce::ProgressBar
{
    explicit LiveProgressBar (double& progressToShow) : juce::ProgressBar (progressToShow), value (progressToShow) {}

    void paint (juce::Graphics& g) override
    {
        const auto v = value;
        const auto text = v >= 0.0 && v <= 1.0 ? juce::String (juce::roundToInt (v * 100.0)) + "%" : juce::String();
        getLookAndFeel().drawProgressBar (g, *this, getWidth(), getHeight(), v, text);
    }

    double& value;
};
} // namespace

ProjectProgressWindow::ProjectProgressWindow (KsProject* ownerProject)
    : owner (ownerProject)
{
    progressBar = std::make_unique<LiveProgressBar> (progress);
    progressBar->setName ("progBar");
    addAndMakeVisible (*progressBar);

    statusLabel = std::make_unique<juce::Label> ("labelStatus", TRANS ("Please wait"));
    statusLabel->setFont (22.0f);
    statusLabel->setJustificationType (juce::Justification::centred);
    statusLabel->setEditable (false, false, false);
    statusLabel->setColour (juce::Label::textColourId, UiColours::white);
    statusLabel->setColour (juce::TextEditor::textColourId, UiColours::black);
    statusLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colour());
    addAndMakeVisible (*statusLabel);

    setSize (400, 100);
}

ProjectProgressWindow::~ProjectProgressWindow()
{
    // The bar holds a reference to progress: it must go first.
    progressBar.reset();
    statusLabel.reset();
}

void ProjectProgressWindow::setStatusText (const juce::String& text)
{
    statusLabel->setText (text, juce::dontSendNotification);
}

void ProjectProgressWindow::resized()
{
    const auto h = (double) getHeight();
    progressBar->setBounds (16, juce::roundToInt (0.46 * h), getWidth() - 32, 12);
    statusLabel->setBounds (16, juce::roundToInt (0.16 * h), getWidth() - 32, 24);
}

void ProjectProgressWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f3f));

    const auto w = (double) getWidth();
    const struct { juce::uint32 argb; int x; } dots[] = {
        { 0xff77ff58, juce::roundToInt (0.465 * w) - 20 },
        { 0xff58b2ff, juce::roundToInt (0.5 * w) - 10 },
        { 0xffe93e98, juce::roundToInt (0.535 * w) },
    };

    for (const auto& dot : dots)
    {
        g.setColour (juce::Colour (dot.argb));
        g.fillEllipse ((float) dot.x, 71.0f, 20.0f, 20.0f);
    }
}
