#pragma once

#include "ui/panels/IOBandSeperator.h"
#include "ui/panels/PluginPatchComponent.h"

// A processor's audio patch, channel by channel: the "Inputs" list above the
// "Outputs" list, each under its titled bar. Live mode edits the router's
// connections (the audio routing panel); stored-patch mode edits a patch kept
// elsewhere, such as a route cue's. A side the processor does not have is
// hidden. Its height follows its rows; its owner (a viewport) scrolls it.
// Message thread only.
class AudioPatchComponent : public juce::Component
{
public:
    explicit AudioPatchComponent (DataModule&);
    ~AudioPatchComponent() override;

    // The processor (or none) and, for stored-patch mode, the patch.
    void setProcessor (KsProcessorBase*, PatchContainer*);

    void resized() override;

    PluginPatchComponent& getInputList() noexcept { return inputList; }
    PluginPatchComponent& getOutputList() noexcept { return outputList; }
    IOBandSeperator& getInputsSeparator() noexcept { return inputsSeparator; }
    IOBandSeperator& getOutputsSeparator() noexcept { return outputsSeparator; }

private:
    IOBandSeperator inputsSeparator { "Inputs" };
    PluginPatchComponent inputList;
    IOBandSeperator outputsSeparator { "Outputs" };
    PluginPatchComponent outputList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPatchComponent)
};
