#pragma once

// Installs the program's input editors and settings panels of MIDI and OSC
// controllers behind the model's hooks (ControllerEditorHooks.h), and the
// new-controller dialog behind ControllerDialogs::askNewController: the
// application at start, UI tests in their set-up. Message thread.
namespace ControllerEditors
{
void install();
} // namespace ControllerEditors
