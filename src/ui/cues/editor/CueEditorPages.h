#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class Cue;
class CueEditorContentBase;
class DataModule;

// One tab of a cue type: its name and how its page is made for a cue.
struct CueEditorPage
{
    juce::String tabName;
    std::function<CueEditorContentBase* (Cue*, DataModule*)> create;
};

using CueEditorPageList = std::vector<CueEditorPage>;

// The tabs a cue of the type shows before its "Cue" tab, in order; none for
// generic cues, groups, lists and unknown ids.
CueEditorPageList getCueEditorPages (int cueTypeId);

// A page of the class, made with (cue, data module).
template <typename Page>
CueEditorPage makeCueEditorPage (const juce::String& tabName)
{
    return { tabName, [] (Cue* cue, DataModule* data) -> CueEditorContentBase* { return new Page (cue, data); } };
}

// Stand-in pages for one type id while it lives (tests). Message thread.
class ScopedCueEditorPages
{
public:
    ScopedCueEditorPages (int cueTypeId, CueEditorPageList pages);
    ~ScopedCueEditorPages();

private:
    int typeId;

    JUCE_DECLARE_NON_COPYABLE (ScopedCueEditorPages)
};
