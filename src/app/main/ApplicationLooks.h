#pragma once

#include "app/main/AppServices.h"
#include "ui/toolkit/looks/KestrumLook.h"
#include "ui/toolkit/looks/SpecialLooks.h"

// The application's looks: while this lives, KestrumLook is the framework's
// default look and specialLooks points at the tab look. Created first thing in
// the application's start-up, destroyed last at shut-down.
class ApplicationLooks
{
public:
    ApplicationLooks();
    ~ApplicationLooks();

    KestrumLook& getDefaultLook() noexcept { return look; }

private:
    KestrumLook look;
    std::unique_ptr<SpecialLooks> tabLook;

    JUCE_DECLARE_NON_COPYABLE (ApplicationLooks)
};
