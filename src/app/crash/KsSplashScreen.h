#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// The picture that covers the program's start: shown at once, always on top,
// at 600 × 400 where the centring of its 700 × 467 picture put it, with the
// version and build date bottom left and the maker's notice bottom right.
// Once the application starts its timer (deleteAfterDelay) it deletes itself
// at the first 50 ms tick after its minimum time from its creation, or after
// a mouse click anywhere in the program. Message thread.
class KsSplashScreen : public juce::SplashScreen
{
public:
    KsSplashScreen();
    ~KsSplashScreen() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Always on top, and in front now, or an ordinary window. Without a
    // window manager nothing keeps an always-on-top window in front of
    // windows mapped after it: the application brings it forward again.
    void keepInFront (bool shouldStayInFront);

    // The picture compiled into the program; invalid only if the build lost it.
    static juce::Image loadPicture();

    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    juce::Label& getCopyLabel() noexcept { return copyLabel; }

private:
    void markWindowState();

    juce::Image picture;
    juce::Label versionLabel { {}, "label text" };
    juce::Label copyLabel;

    JUCE_DECLARE_NON_COPYABLE (KsSplashScreen)
};
