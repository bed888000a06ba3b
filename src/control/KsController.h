#pragma once

#include "control/KsControl.h"
#include "control/PingSender.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace juce { class Component; }
class ControllerMap;
class ControllerMapPresetList;
class DataModule;
class KsControllable;

// The base of every remote controller (MIDI, Mackie Control, OSC, Companion):
// its name, its unique id uID, the controls it owns, its map presets and a
// keep-alive ping. It writes and reads the controller tree that the project
// stores, and the controller file (".ctrl2"). Through the data module it
// reaches the controller manager.
//
// Message thread only.
class KsController : public juce::ChangeBroadcaster,
                     public juce::ChangeListener
{
public:
    explicit KsController (DataModule* data);
    ~KsController() override;

    // The text stored as "ControllerType", from which the manager recreates
    // the controller.
    virtual juce::String getControllerType() = 0;

    // "MIDI" or "OSC".
    virtual juce::String getProtocolName() = 0;

    // A control of that "ControlStyle" (0 knob, 1 fader, 2 button), appended
    // with addControl.
    virtual KsControl* createControl (int style) = 0;

    // The editor of one control's input and the controller's settings panel.
    virtual juce::Component* createInputEditor() = 0;
    virtual juce::Component* createSettingsEditor() = 0;

    // Sends a feedback value of one of its controls to the hardware or peer.
    virtual void sendFeedback (KsControl* control, float value) = 0;

    // "ControllerName", "ControllerType", "uID", then the children "Controls",
    // "MapPresets" and "Pinger". Subclasses call the base first and add their
    // keys after.
    virtual void saveState (juce::ValueTree tree);

    // Appends the stored controls to those already here. With newIds the uID
    // given at construction stays, and the presets are pointed at it.
    virtual void loadState (const juce::ValueTree& tree, bool newIds);

    // The text of the parameter value that an assignment just sent to control
    // as feedback; a surface with a display shows it.
    virtual void showControlValueText (KsControl* control, const juce::String& text) { juce::ignoreUnused (control, text); }

    // An assignment attached itself to control.
    virtual void controlAssigned (KsControl* control) { juce::ignoreUnused (control); }

    virtual void activeMapChanged (ControllerMap* newActiveMap) { juce::ignoreUnused (newActiveMap); }

    // Writes the controller file: a "KSController" tree in the binary
    // value-tree form, put in place only once it is completely written. A
    // failure is shown to the user; returns whether the file was written.
    virtual bool saveToFile (const juce::File& file);

    // One keep-alive message; only controllers with a peer that expects one
    // send anything.
    virtual void sendPing() {}

    // Around a burst of feedback (a map switch): a controller may gather it
    // and send each thing once when released. Calls pair up.
    virtual void holdFeedback() {}
    virtual void releaseFeedback() {}

    void setName (const juce::String& newName);
    const juce::String& getName() const noexcept { return name; }
    juce::uint32 getUid() const noexcept { return uID; }

    // Takes ownership and sends a change message.
    void addControl (KsControl* control);

    // Null is ignored; otherwise the control's change listeners are removed,
    // the control is deleted and a change message is sent.
    void deleteControl (KsControl* control);

    int getNumControls() const noexcept { return controls.size(); }
    KsControl* getControl (int index) const noexcept { return controls[index]; }
    KsControl* getControlById (juce::int32 controlId) const noexcept;

    ControllerMapPresetList* getMapPresetList() const noexcept { return presets.get(); }

    // Asks for a name and stores the map's assignments of the controllable as
    // a preset of that name (overwriting one of the same name and type).
    void saveMapPreset (const juce::String& controllableId, ControllerMap* map);

    // Asks for a ".ctrl2" file and writes it; a name typed without the
    // extension gets it, and a file already under that name is replaced only
    // when the user says so.
    void saveToFileWithDialog();

    KsControllable* findControllable (const juce::String& controllableId) const;
    ControllerMap* getActiveMap() const;

    // When the controller manager is in learn mode, control becomes its learn
    // candidate and the learn step runs.
    void learnControlMoved (KsControl* control);

    // The manager removes this controller, which deletes it.
    void removeFromManager();

    PingSender& getPingSender() noexcept { return pingSender; }
    DataModule* getDataModule() const noexcept { return dataModule; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::String name;
    juce::OwnedArray<KsControl> controls;
    PingSender pingSender;
    DataModule* dataModule;
    juce::uint32 uID;
    std::unique_ptr<ControllerMapPresetList> presets;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KsController)
    JUCE_DECLARE_NON_COPYABLE (KsController)
};
