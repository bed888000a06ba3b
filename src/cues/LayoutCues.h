#pragma once

#include "cues/CueAction.h"

class ViewSetIdentity;
class Workspace;

// Cues that switch what the performer works with rather than what the audio
// does: the active controller map, the view set of plug-in windows, the whole
// window layout. Each keeps only its target's id and looks the target up when
// it runs, so a target deleted meanwhile makes it do nothing, and one made
// again under that id is found once more. None of them fades.
//
// Threads: message thread (editor accessors, `tick`).
class TargetIdCue : public CueAction
{
public:
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;

protected:
    // The id is stored under idKey, after the common keys, as its unsigned
    // 32-bit pattern.
    TargetIdCue (int typeId, const char* idKey);

    void setTargetId (juce::int32 id);

    juce::int32 targetId = 0;

private:
    const juce::Identifier idKey;
};

// Makes its controller map the active one; no map with the id leaves the
// active map as it is.
class ControllerMapCue : public TargetIdCue
{
public:
    static constexpr int typeIdValue = 30;

    ControllerMapCue();

    Cue* clone() const override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;

    int getMapId() const noexcept { return targetId; }
    void setMapId (int id) { setTargetId (id); }
};

// Recalls its view set by id; the set already active, or none with the id,
// changes nothing. Nothing happens while there is no main user interface.
class ViewSetCue : public TargetIdCue
{
public:
    static constexpr int typeIdValue = 29;

    ViewSetCue();

    Cue* clone() const override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;

    // Null stores 0 and keeps the name; a set names the cue after itself
    // (the name stays when the set is renamed later).
    void setViewSet (const ViewSetIdentity*);
    int getViewSetId() const noexcept { return targetId; }
};

// Recalls its workspace, view set included: the first of the main
// component's workspaces with its id becomes the active one.
class WorkspaceCue : public TargetIdCue
{
public:
    static constexpr int typeIdValue = 28;

    WorkspaceCue();

    Cue* clone() const override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;

    void setWorkspace (Workspace*);
    int getWorkspaceId() const noexcept { return targetId; }
};
