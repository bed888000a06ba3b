#include "app/crash/KsSplashScreen.h"
#include "app/main/BuildDate.h"
#include "resources/EmbeddedImages.h"
#include "ui/toolkit/windows/NativeWindowState.h"

namespace
{
    const juce::Colour splashBackground { 0xff323e44 };
    constexpr float labelFontHeight = 17.0f;
} // namespace

juce::Image KsSplashScreen::loadPicture()
{
    for (const auto& file : EmbeddedImages::all())
        if (juce::String (file.name) == "Splash")
            return juce::ImageCache::getFromMemory (file.data, (int) file.size);

    return {};
}

KsSplashScreen::KsSplashScreen()
    : juce::SplashScreen ("Kestrum", loadPicture(), false), picture (loadPicture())
{
    for (auto* label : { &versionLabel, &copyLabel })
    {
        addAndMakeVisible (*label);
        label->setFont (juce::Font (labelFontHeight, juce::Font::plain));
        label->setEditable (false, false, false);
    }

    versionLabel.setJustificationType (juce::Justification::centredLeft);
    copyLabel.setJustificationType (juce::Justification::centredRight);

    const auto version = juce::JUCEApplicationBase::getInstance() != nullptr
                             ? juce::JUCEApplicationBase::getInstance()->getApplicationVersion()
                             : juce::String (JUCE_APPLICATION_VERSION_STRING);
    versionLabel.setText ("Version: " + version + " Compiled " + getBuildDate(), juce::dontSendNotification);
    copyLabel.setText ("halvorn " + getBuildYear(), juce::dontSendNotification);

    // The framework centred the window at the picture's size; it keeps that
    // corner and shows the picture smaller.
    setSize (600, 400);
    markWindowState();
}

void KsSplashScreen::keepInFront (bool shouldStayInFront)
{
    // The framework makes a new native window for the change.
    setAlwaysOnTop (shouldStayInFront);
    markWindowState();

    if (shouldStayInFront)
    {
        toFront (false);
        NativeWindowState::raise (*this);
    }
}

void KsSplashScreen::markWindowState()
{
    // The framework asks for these only when a window manager has already
    // named them; the splash is no task of its own, and on top while it is.
    NativeWindowState::set (*this, { "_NET_WM_STATE_SKIP_TASKBAR" }, true);
    NativeWindowState::set (*this, { "_NET_WM_STATE_ABOVE" }, isAlwaysOnTop());
}

KsSplashScreen::~KsSplashScreen() = default;

void KsSplashScreen::paint (juce::Graphics& g)
{
    g.fillAll (splashBackground);
    g.setOpacity (1.0f);
    g.drawImage (picture, getLocalBounds().toFloat(),
                 juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination));
}

void KsSplashScreen::resized()
{
    const auto labelWidth = juce::roundToInt (getWidth() * 0.519);
    versionLabel.setBounds (16, getHeight() - 36, labelWidth, 24);
    copyLabel.setBounds (getWidth() - labelWidth - 20, getHeight() - 36, labelWidth, 24);
}
