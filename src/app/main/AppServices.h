#pragma once

#include "app/main/ksMainWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MeterUpdater;
class SpecialLooks;

// Program-wide objects of the application shell that the windows and panels
// reach. Each is null outside the span its owner gives it. Message thread.

// The option windows' tab look; set while the application's looks are
// installed (ApplicationLooks).
extern SpecialLooks* specialLooks;

// The command manager, created in the application's start-up before any window
// or panel; panels add its key mappings as a key listener.
extern juce::ApplicationCommandManager* commandManager;

// The program's level-meter refresh timer, created in the application's
// start-up before the main window (see also MeterUpdater::getInstance).
extern MeterUpdater* meterUpdater;

// Undo of the global-snapshot filter editing; created in the application's
// start-up after the main window.
extern juce::UndoManager* undoManager;
