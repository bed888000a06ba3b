#pragma once

#include "cues/AudioCueSupport.h"
#include "cues/audio/AudioFadeCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "project/KsProject.h"
#include "support/UiTestHarness.h"

// A data module without an audio device and one cue list of its manager, with
// files made by sox in a folder of the test's own. The pages are made for cues
// of that list (or for cues outside any list).
struct AudioCuePagesRig : public ::testing::Test
{
    void SetUp() override { list = data->getCueListManager()->addCueList(); }
    void TearDown() override { data->getCueListManager()->reset(); }

    AudioCueEngine& engine() const { return *data->getAudioCueEngine(); }

    template <typename CueType>
    CueType* add (CueGroup* group = nullptr, const juce::String& name = {})
    {
        auto* cue = new CueType();
        if (name.isNotEmpty())
            cue->setName (name);
        (group != nullptr ? group : list)->insertCue (cue, -1, false);
        return cue;
    }

    AudioCue* addAudio (const juce::File& file, CueGroup* group = nullptr)
    {
        auto* cue = add<AudioCue> (group);
        cue->setAudioFile (*data, file.getFullPathName());
        return cue;
    }

    // An audio cue as a project brings it: its file chosen, its out point
    // still 0 ("to the end"), no player bound.
    AudioCue* addStored (const juce::File& file)
    {
        auto* cue = add<AudioCue>();
        juce::ValueTree stored ("Cue");
        stored.setProperty ("AudioFileName", file.getFullPathName(), nullptr);
        cue->loadState (stored, false);
        return cue;
    }

    juce::File sine (const juce::String& name, double seconds)
    {
        return audiocuetest::makeSoxFile (folder, name, seconds, "sine 440", "vol 0.5");
    }

    // The page as the cue editor shows it: over the dialogs' dark ground.
    static juce::Image paintOnGround (juce::Component& page)
    {
        const auto picture = ui::paintComponent (page);
        return ui::paintInto (page.getWidth(), page.getHeight(), [&] (juce::Graphics& g) {
            g.fillAll (juce::Colour (0xff3b3b3b));
            g.drawImageAt (picture, 0, 0);
        });
    }

    bool projectChanged() const { return data->getProject()->hasUnsavedChanges(); }

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    CueList* list = nullptr;
    juce::TemporaryFile folderFile;
    juce::File folder = (folderFile.getFile().createDirectory(), folderFile.getFile());
};
