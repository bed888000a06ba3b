#include "ui/cues/editor/CueEditorPages.h"

#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/pages/AudioRouteEditor.h"
#include "ui/cues/pages/GainCueEditor.h"
#include "ui/cues/pages/MidiMuteCueEditor.h"
#include "ui/cues/pages/MidiRouteEditor.h"
#include "ui/cues/pages/MidiRouteKeyFilter.h"
#include "ui/cues/pages/StateChangeEditor.h"

#include <map>

namespace
{
std::map<int, CueEditorPageList>& standIns()
{
    static std::map<int, CueEditorPageList> pages;
    return pages;
}

// The pages of each cue type, by "CueTypeId". A type whose pages are not
// built shows only the tabs every cue has.
CueEditorPageList builtInPages (int cueTypeId)
{
    switch (cueTypeId)
    {
        case 19: return { makeCueEditorPage<AudioRouteEditor> ("Change Routing") };
        case 20: return { makeCueEditorPage<GainCueEditor> ("Change Gain") };
        case 21: return { makeCueEditorPage<StateChangeEditor> ("Processing States") };
        case 24: return { makeCueEditorPage<MidiRouteEditor> ("Midi Routing"),
                          makeCueEditorPage<MidiRouteKeyFilter> ("Key Zones & Filter") };
        case 25: return { makeCueEditorPage<MidiMuteCueEditor> ("Midi Mute") };
        default:
            return {};
    }
}
} // namespace

CueEditorPageList getCueEditorPages (int cueTypeId)
{
    auto found = standIns().find (cueTypeId);
    if (found != standIns().end())
        return found->second;
    return builtInPages (cueTypeId);
}

ScopedCueEditorPages::ScopedCueEditorPages (int cueTypeId, CueEditorPageList pages) : typeId (cueTypeId)
{
    standIns()[typeId] = std::move (pages);
}

ScopedCueEditorPages::~ScopedCueEditorPages()
{
    standIns().erase (typeId);
}
