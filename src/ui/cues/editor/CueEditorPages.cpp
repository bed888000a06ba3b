#include "ui/cues/editor/CueEditorPages.h"

#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/pages/audio/AudioCueLevelsEditor.h"
#include "ui/cues/pages/audio/AudioCueSourceEditor.h"
#include "ui/cues/pages/processors/AudioRouteEditor.h"
#include "ui/cues/pages/references/CommentCueEditor.h"
#include "ui/cues/pages/references/ControllerMapCueEditor.h"
#include "ui/cues/pages/references/CueControlCueEditor.h"
#include "ui/cues/pages/processors/GainCueEditor.h"
#include "ui/cues/pages/snapshots/GlobalsnapshotCueEditor.h"
#include "ui/cues/pages/references/LayoutCueEditors.h"
#include "ui/cues/pages/processors/MidiMuteCueEditor.h"
#include "ui/cues/pages/processors/MidiRouteEditor.h"
#include "ui/cues/pages/processors/MidiRouteKeyFilter.h"
#include "ui/cues/pages/messages/MidiSendCueEditor.h"
#include "ui/cues/pages/messages/OSCsendCueEditor.h"
#include "ui/cues/pages/snapshots/PluginSnapshotCueContent.h"
#include "ui/cues/pages/snapshots/PluginSnapshotFilterEditor.h"
#include "ui/cues/pages/processors/StateChangeEditor.h"
#include "ui/cues/pages/audio/StopAudioCueEditor.h"
#include "ui/cues/pages/snapshots/TempoCueContent.h"

#include <map>

namespace
{
std::map<int, CueEditorPageList>& standIns()
{
    static std::map<int, CueEditorPageList> pages;
    return pages;
}

// The "Levels" page of audio cues, and in fade mode of fade audio cues.
CueEditorPage audioLevelsPage (bool fadeMode)
{
    // Written out because `makeCueEditorPage` passes only the cue and the data module. `fadeMode`
    // is captured by value, since the factory outlives this call.
    return { "Levels", [fadeMode] (Cue* c, DataModule* d) -> CueEditorContentBase* { return new AudioCueLevelsEditor (c, d, fadeMode); } };
}

// The pages of each cue type, by "CueTypeId". A type whose pages are not
// built shows only the tabs every cue has.
CueEditorPageList builtInPages (int cueTypeId)
{
    switch (cueTypeId)
    {
        case 17: return { makeCueEditorPage<PluginSnapshotCueContent> ("Plugin Snapshot Settings"),
                          makeCueEditorPage<PluginSnapshotFilterEditor> ("Snapshot Filter") };
        case 18: return { makeCueEditorPage<GlobalsnapshotCueEditor> ("Global Snapshot") };
        case 19: return { makeCueEditorPage<AudioRouteEditor> ("Change Routing") };
        case 20: return { makeCueEditorPage<GainCueEditor> ("Change Gain") };
        case 21: return { makeCueEditorPage<StateChangeEditor> ("Processing States") };
        case 22: return { makeCueEditorPage<TempoCueContent> ("Tempo Settings") };
        case 23: return { makeCueEditorPage<MidiSendCueEditor> ("Send Midi Message") };
        case 24: return { makeCueEditorPage<MidiRouteEditor> ("Midi Routing"),
                          makeCueEditorPage<MidiRouteKeyFilter> ("Key Zones & Filter") };
        case 25: return { makeCueEditorPage<MidiMuteCueEditor> ("Midi Mute") };
        case 26: return { makeCueEditorPage<CueControlCueEditor> ("Control Cues") };
        case 27: return { makeCueEditorPage<CommentCueEditor> ("Comment") };
        case 28: return { makeCueEditorPage<WorkspaceCueEditor> ("Change Workspace") };
        case 29: return { makeCueEditorPage<ViewSetCueEditor> ("Recall View Set") };
        case 30: return { makeCueEditorPage<ControllerMapCueEditor> ("Controller Map") };
        // List order is tab order: type 31 shows "Source", "Levels", "Cue", while type 33 below
        // shows "Levels" in fade mode, then "Cue".
        case 31: return { makeCueEditorPage<AudioCueSourceEditor> ("Source"), audioLevelsPage (false) };
        case 32: return { makeCueEditorPage<StopAudioCueEditor> ("Stop Audio Cue") };
        case 33: return { audioLevelsPage (true) };
        case 34: return { makeCueEditorPage<OSCsendCueEditor> ("OSC") };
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
    // The next lookup of this id gets the built-in pages again; editors already built keep the
    // tabs they have.
    standIns().erase (typeId);
}
