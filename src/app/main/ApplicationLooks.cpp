#include "app/main/ApplicationLooks.h"

ApplicationLooks::ApplicationLooks()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    tabLook = std::make_unique<SpecialLooks>();
    specialLooks = tabLook.get();
}

ApplicationLooks::~ApplicationLooks()
{
    // The default goes first: components still alive fall back to the
    // framework's own look instead of one being deleted.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    specialLooks = nullptr;
    tabLook.reset();
}
