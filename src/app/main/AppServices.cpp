/*
 * Defines the shell's shared pointers, which own nothing and start null.
 */
#include "app/main/AppServices.h"

SpecialLooks* specialLooks = nullptr;
juce::ApplicationCommandManager* commandManager = nullptr;
MeterUpdater* meterUpdater = nullptr;
juce::UndoManager* undoManager = nullptr;
