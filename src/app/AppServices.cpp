/*
 * Defines process-wide pointers that start null, so users test before use.
 */
#include "app/AppServices.h"

SpecialLooks* specialLooks = nullptr;
juce::ApplicationCommandManager* commandManager = nullptr;
