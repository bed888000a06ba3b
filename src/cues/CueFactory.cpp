/*
 * Turns a cue type id into its table entry or into a new cue object. findType searches the table,
 * while createCue has a switch of its own, so a new cue type needs an entry in both.
 * CueGroup::loadState passes the stored "CueTypeId" to createCue, so an id already used in saved
 * shows must keep its meaning.
 */
#include "cues/CueFactory.h"
#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioFadeCue.h"
#include "cues/audio/AudioRouteCue.h"
#include "cues/CueGroup.h"
#include "cues/CommentCue.h"
#include "cues/CueControlCue.h"
#include "cues/LayoutCues.h"
#include "cues/midi/MidiSendCue.h"
#include "cues/osc/OSCsendCue.h"
#include "cues/midi/MidiRouteCue.h"
#include "cues/processors/ProcessorStateCues.h"
#include "cues/processors/SnapshotCues.h"
#include "cues/TempoChangeCue.h"

const std::vector<CueTypeInfo>& CueFactory::getTypeTable()
{
    // Built on the first call and kept until the program ends, so the references and entry
    // pointers handed out stay valid. The ids are plain numbers here but class constants in
    // createCue, so a changed typeIdValue has to be changed here too.
    static const std::vector<CueTypeInfo> table {
        { 0, "Cue", "Generic Cue" },
        { 16, "CueGroup", "Cue Group" },
        { 17, "PluginSnapshotCue", "Plugin Snapshot" },
        { 18, "GlobalSnapshotCue", "Global Snapshot" },
        { 19, "AudioRouteCue", "Route Action" },
        { 20, "GainChangeCue", "Gain Cue" },
        { 21, "PluginStateCue", "Plugin State Change" },
        { 22, "TempoChangeCue", "Tempo Change" },
        { 23, "MidiSendCue", "Midi Send" },
        { 24, "MidiRouteCue", "Midi Patch" },
        { 25, "MidiMuteCue", "Midi Mute" },
        { 26, "CueControlCue", "Cue List Cue" },
        { 27, "CommentCue", "Comment" },
        { 28, "WorkspaceCue", "Workspace Cue" },
        { 29, "ViewSetCue", "ViewSet Cue" },
        { 30, "ControllerMapCue", "Controller Map Cue" },
        { 31, "AudioCue", "Audio Playback Cue" },
        { 32, "AudioStopCue", "Stop Audio Cue" },
        { 33, "AudioFadeCue", "Fade Audio Cue" },
        { 34, "OSCsendCue", "Send OSC" },
    };

    return table;
}

const CueTypeInfo* CueFactory::findType (int typeId)
{
    // The loop variable is a reference, so the returned address points into the table and not at a
    // local copy. Id 26 gives the CueControlCue entry; 5 matches nothing and gives null.
    for (auto& type : getTypeTable())
        if (type.typeId == typeId)
            return &type;

    return nullptr;
}

Cue* CueFactory::createCue (int typeId)
{
    switch (typeId)
    {
        case Cue::genericTypeId: return new Cue (Cue::genericTypeId);
        case Cue::groupTypeId: return new CueGroup();
        case AudioCue::typeIdValue: return new AudioCue();
        case AudioStopCue::typeIdValue: return new AudioStopCue();
        case AudioFadeCue::typeIdValue: return new AudioFadeCue();
        case MidiSendCue::typeIdValue: return new MidiSendCue();
        case CueControlCue::typeIdValue: return new CueControlCue();
        case CommentCue::typeIdValue: return new CommentCue();
        case OSCsendCue::typeIdValue: return new OSCsendCue();
        case PluginSnapshotCue::typeIdValue: return new PluginSnapshotCue();
        case GlobalSnapshotCue::typeIdValue: return new GlobalSnapshotCue();
        case AudioRouteCue::typeIdValue: return new AudioRouteCue();
        case MidiRouteCue::typeIdValue: return new MidiRouteCue();
        case GainChangeCue::typeIdValue: return new GainChangeCue();
        case PluginStateCue::typeIdValue: return new PluginStateCue();
        case TempoChangeCue::typeIdValue: return new TempoChangeCue();
        case MidiMuteCue::typeIdValue: return new MidiMuteCue();
        case WorkspaceCue::typeIdValue: return new WorkspaceCue();
        case ViewSetCue::typeIdValue: return new ViewSetCue();
        case ControllerMapCue::typeIdValue: return new ControllerMapCue();
        // CueGroup::loadState relies on this null: it then keeps the stored cue as data instead of
        // inserting it.
        default: return nullptr;
    }
}
