/*
 * Lays a master strip and a row of pair strips over the cue's level matrix. The strips write the
 * matrix themselves; the page only hands them levels to show and marks the project changed when
 * they report an edit. Everything shown is read from the cue in refresh, while the target combo
 * and the stop toggle write to a fade cue and are ignored for other cues.
 */
#include "ui/cues/pages/audio/AudioCueLevelsEditor.h"

#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioFadeCue.h"

AudioCueLevelsEditor::AudioCueLevelsEditor (Cue* editedCue, DataModule* data, bool isFadeMode)
    : CueEditorContentBase (editedCue, data), fadeMode (isFadeMode)
{
    setUpTargetCombo (cmbTarget);
    cmbTarget.addListener (this);
    setUpPageLabel (labelTarget);
    stopAfterFadeBtn.setTooltip ("After the fade is complete the cue will be stopped");
    stopAfterFadeBtn.addListener (this);

    addAndMakeVisible (labelTarget);
    addAndMakeVisible (cmbTarget);
    addAndMakeVisible (stopAfterFadeBtn);

    if (! fadeMode)
    {
        // Must follow the adding above, which makes each child visible. The stop button is hidden
        // in refresh instead, once the cue proves to be an audio cue.
        cmbTarget.setVisible (false);
        labelTarget.setVisible (false);
    }

    // The strips must exist first: setSize runs resized and refresh shows the levels, and both use
    // the strips without a null check.
    createChannels();
    setSize (600, 400);
    refresh();
}

AudioCueLevelsEditor::~AudioCueLevelsEditor()
{
    cmbTarget.removeListener (this);
    stopAfterFadeBtn.removeListener (this);
}

void AudioCueLevelsEditor::createChannels()
{
    const auto add = [this] (int index, const juce::String& id) {
        auto strip = std::make_unique<AudioCueLevelChannel> (index, dataModule, getCue());
        strip->setComponentID (id);
        // Capturing the page is sound because the page owns the strips, so the callback goes when
        // they do.
        strip->onLevelEdited = [this] { markProjectChanged(); };
        addAndMakeVisible (*strip);
        return strip;
    };

    master = add (AudioCueLevelChannel::masterIndex, "GrandMaster");

    for (int k = 0; k < numPairs; ++k)
    {
        // Channels count from 0 but names from 1: k = 3 gives index 6, the id "ChMaster6" and the
        // name "7/8".
        const auto index = 2 * k;
        pairs[(size_t) k] = add (index, "ChMaster" + juce::String (index));
        pairs[(size_t) k]->setChannelName (juce::String (index + 1) + "/" + juce::String (index + 2));
    }
}

void AudioCueLevelsEditor::showLevels (const AudioCueLevelMatrix& matrix)
{
    master->setLevel (matrix.getMasterLevel());

    for (int k = 0; k < numPairs; ++k)
        pairs[(size_t) k]->setLevel (matrix.getLevel (2 * k)); // 0 past the matrix's end
}

void AudioCueLevelsEditor::refresh()
{
    if (auto* audioCue = getCueAs<AudioCue>())
    {
        showLevels (*audioCue->getLevels());
        stopAfterFadeBtn.setVisible (false);
    }
    else if (auto* fade = getCueAs<AudioFadeCue>())
    {
        targets.collect (*fade, AudioCue::typeIdValue, false, cmbTarget, fade->getTargetCueId());
        stopAfterFadeBtn.setToggleState (fade->getFadeAndStop(), juce::dontSendNotification);
        showLevels (*fade->getLevels());
    }
}

void AudioCueLevelsEditor::comboBoxChanged (juce::ComboBox* combo)
{
    auto* fade = getCueAs<AudioFadeCue>();
    juce::int32 id = 0;

    // The choice is looked up last and fills the id; if there is none, the cue keeps its target.
    if (combo != &cmbTarget || fade == nullptr || ! targets.chosenId (cmbTarget, id))
        return;

    // Also takes the target's present levels, so a new fade starts from
    // them, and announces the change, which shows them here.
    fade->setTargetCue (id);
    markProjectChanged();
}

void AudioCueLevelsEditor::buttonClicked (juce::Button* button)
{
    if (auto* fade = getCueAs<AudioFadeCue>(); fade != nullptr && button == &stopAfterFadeBtn)
    {
        fade->setFadeAndStop (stopAfterFadeBtn.getToggleState());
        cueEdited();
    }
}

void AudioCueLevelsEditor::resized()
{
    // Fade mode leaves room for the row of target controls, which ends at 26.
    const auto top = fadeMode ? 30 : 4;
    const auto height = getHeight() - top - 4;

    labelTarget.setBounds (0, 2, 88, 24);
    cmbTarget.setBounds (90, 2, 214, 24);
    stopAfterFadeBtn.setBounds (320, 2, 168, 24);
    master->setBounds (4, top, 52, height);

    // The strips are 52 wide but only 44 apart, so neighbours share 8 pixels. The faders inside
    // stay apart, as each covers only 10 to 42 of its strip. The last pair ends at 445.
    for (int k = 0; k < numPairs; ++k)
        pairs[(size_t) k]->setBounds (85 + 44 * k, top, 52, height);
}
