#pragma once

#include "ui/cues/editor/PluginCueEditorContentBase.h"
#include "ui/panels/AudioPatchComponent.h"

class AudioRouteCue;

// The "Change Routing" page of an audio route cue: the target processor (a
// plug-in outside chains or a chain; a chain is routed as a whole) and the
// audio connections the cue will give it, edited in the patch editor on the
// cue's own stored patch, never on the live routing. Choosing a processor
// starts the patch from that processor's live connections. Message thread.
class AudioRouteEditor : public PluginCueEditorContentBase,
                         public juce::ComboBox::Listener
{
public:
    AudioRouteEditor (Cue*, DataModule*);
    ~AudioRouteEditor() override;

    void refresh() override;
    void captureFromProcessor() override;

    void comboBoxChanged (juce::ComboBox*) override;

    // The cue's messages refresh the page; the stored patch's, sent by the
    // patch editor's edits, also mark the project changed.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override {}

    AudioPatchComponent& getPatchEditor() noexcept { return patchEditor; }

private:
    AudioRouteCue* routeCue() const;

    juce::ComboBox comboPlugin;
    juce::Label processorLabel;
    AudioPatchComponent patchEditor;

    // The cue's stored patch while this page listens to it.
    juce::WeakReference<Cue> listenedCue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRouteEditor)
};
