/*
 * Provides the program's entry point, which creates and runs the Kestrum2Application object.
 */
#include "app/main/Kestrum2Application.h"

START_JUCE_APPLICATION (Kestrum2Application)
