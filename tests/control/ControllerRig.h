#pragma once

#include "ControlFixtures.h"
#include "control/maps/ControlAssignment.h"
#include "control/ControllerDialogs.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "processors/SnapshotRig.h"
#include "project/files/FileFailure.h"
#include "project/ProjectDialogs.h"

// The model without an audio device, with chains and the project's VST3 gain
// plug-in as controllables, and test controllers owned by the controller
// manager. Trees and files of the type "Test Controller" become test
// controllers; the failures and notices a user would be shown are collected.
struct ControllerRig : SnapshotRig
{
    ControllerRig()
    {
        manager().createController = [this] (const juce::String& type) -> std::unique_ptr<KsController>
        {
            if (type == "Test Controller")
                return std::make_unique<TestController> (data.get());

            return nullptr;
        };

        previousAlert = FileFailure::showAlert;
        FileFailure::showAlert = [this] (const juce::String& title, const juce::String& message)
        {
            alerts.add (title + ": " + message);
        };
        previousNotice = ProjectDialogs::showNotice;
        ProjectDialogs::showNotice = FileFailure::showAlert;
    }

    ~ControllerRig()
    {
        FileFailure::showAlert = previousAlert;
        ProjectDialogs::showNotice = previousNotice;
        ControllerDialogs::askName = previousAskName;
    }

    ControllerManager& manager() { return *data->getControllerManager(); }
    ControllerMap& activeMap() { return *manager().getActiveMap(); }

    TestController& addController (int numControls = 2)
    {
        auto* controller = new TestController (data.get());

        for (int i = 0; i < numControls; ++i)
            controller->addNewControl();

        manager().addController (controller);
        return *controller;
    }

    std::function<void (const juce::String&, const juce::String&)> previousAlert, previousNotice;
    decltype (ControllerDialogs::askName) previousAskName = ControllerDialogs::askName;
    juce::StringArray alerts;
};

// The controllable's id, as maps and presets name it.
inline juce::String idOf (KsControllable& c) { return c.getControllableId(); }
