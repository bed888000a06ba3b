/*
 * Registers factories under the protocol names "MIDI" and "OSC", so code that holds just a
 * KsController can obtain its widgets without knowing their classes. The input editors are created
 * without a control and are bound later through setControl. The settings panels are created
 * already filled from the controller passed in.
 */
#include "ui/controllers/inputs/ControllerEditors.h"

#include "control/ControllerDialogs.h"
#include "control/ControllerEditorHooks.h"
#include "control/midi/MidiController.h"
#include "control/osc/OSCcontroller.h"
#include "ui/controllers/inputs/MidiControllerInputEditor.h"
#include "ui/controllers/inputs/MidiControllerSettings.h"
#include "ui/controllers/inputs/NewControllerDialog.h"
#include "ui/controllers/inputs/OSCcontrollerInputEditor.h"
#include "ui/controllers/inputs/OSCcontrollerSettings.h"

namespace ControllerEditors
{
void install()
{
    ControllerEditorHooks::setInputEditorMaker ("MIDI", [] (KsController&) -> juce::Component* { return new MidiControllerInputEditor(); });
    ControllerEditorHooks::setInputEditorMaker ("OSC", [] (KsController&) -> juce::Component* { return new OSCcontrollerInputEditor(); });

    ControllerEditorHooks::setSettingsEditorMaker ("MIDI", [] (KsController& c) -> juce::Component* {
        auto* midi = dynamic_cast<MidiController*> (&c);

        // A controller of another class fails the cast, and the panel's constructor needs a
        // DataModule reference, so both are tested before anything is allocated.
        if (midi == nullptr || c.getDataModule() == nullptr)
            return nullptr;

        // Nothing here keeps the pointer, so whoever asked for the panel has to own it. The true
        // argument shows the Save To File button.
        auto* panel = new MidiControllerSettings (*c.getDataModule(), true);
        panel->loadFromController (c.getName(), midi->getInputDeviceId(), midi->getOutputDeviceId(), midi);
        return panel;
    });

    ControllerEditorHooks::setSettingsEditorMaker ("OSC", [] (KsController& c) -> juce::Component* {
        auto* osc = dynamic_cast<OSCcontroller*> (&c);

        if (osc == nullptr || c.getDataModule() == nullptr)
            return nullptr;

        auto* panel = new OSCcontrollerSettings (*c.getDataModule(), true);
        panel->loadFromController (c.getName(), osc->getHostAddress(), osc->getReceivePort(), osc->getSendPort(), osc);
        return panel;
    });

    ControllerDialogs::askNewController = NewControllerDialog::ask;
}
} // namespace ControllerEditors
