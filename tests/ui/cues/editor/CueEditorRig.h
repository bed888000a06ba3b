#pragma once

#include "cues/CommentCue.h"
#include "cues/CueFactory.h"
#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "support/TemporarySettings.h"
#include "support/TestMidiPorts.h"
#include "support/UiTestHarness.h"
#include "ui/cues/editor/CueEditorContentBase.h"

#include <gtest/gtest.h>

#include <memory>

// A data module without an audio device, whose cue list manager ticks, with
// one list to hold cues and the in-process MIDI input "Keys". Messages the
// model shows without waiting (notify, and the notices it tells and takes
// back) are recorded instead.
struct CueEditorRig
{
    CueEditorRig()
    {
        savedNotify = ProjectDialogs::notify;
        ProjectDialogs::notify = [this] (const juce::String& title, const juce::String& message) {
            notices.add (title + "|" + message);
        };
        savedShowNotice = ProjectDialogs::showNotice;
        savedWithdrawNotice = ProjectDialogs::withdrawNotice;
        ProjectDialogs::showNotice = ProjectDialogs::notify;
        ProjectDialogs::withdrawNotice = [this] (const juce::String& title, const juce::String& message) {
            notices.removeString (title + "|" + message);
        };

        ports->addInput ("Keys");
        data->getAudioCore()->useMidiPorts (ports);
        midi().createDevicesForAllPorts();
        manager().startProcessing();
        list = manager().addCueList();
    }

    ~CueEditorRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        manager().reset();
        ProjectDialogs::notify = savedNotify;
        ProjectDialogs::showNotice = savedShowNotice;
        ProjectDialogs::withdrawNotice = savedWithdrawNotice;
        ui::pumpMessages (20);
    }

    CueListManager& manager() const { return *data->getCueListManager(); }
    MidiHandler& midi() const { return *data->getAudioCore()->getMidiHandler(); }

    // A new cue of the type at the end of the group; a group gets a number.
    Cue* add (int typeId, CueGroup* parent = nullptr)
    {
        auto* target = parent != nullptr ? parent : list;
        auto* cue = CueFactory::createCue (typeId);
        if (typeId == Cue::groupTypeId)
            cue->setCueNumber (juce::String (target->getNumChildren() + 1));
        target->insertCue (cue, target->getNumChildren(), false);
        return cue;
    }

    CueGroup* addGroup() { return static_cast<CueGroup*> (add (Cue::groupTypeId)); }

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    CueList* list = nullptr;
    juce::StringArray notices;
    std::function<void (const juce::String&, const juce::String&)> savedNotify, savedShowNotice, savedWithdrawNotice;
};

// A page that shows nothing, standing in for a type page.
struct StandInPage : public CueEditorContentBase
{
    using CueEditorContentBase::CueEditorContentBase;
    void refresh() override {}
};
