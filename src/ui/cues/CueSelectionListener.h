#pragma once

#include <juce_core/juce_core.h>

class Cue;

// Told by a cue tree which cues are selected: the outermost selected cues in
// the tree's order, each once. The array is the listener's own copy.
class CueSelectionListener
{
public:
    virtual ~CueSelectionListener() = default;
    virtual void cueSelectionChanged (juce::Array<Cue*> selectedCues) = 0;
};
