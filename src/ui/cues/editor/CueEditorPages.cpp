#include "ui/cues/editor/CueEditorPages.h"

#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/pages/CommentCueEditor.h"
#include "ui/cues/pages/ControllerMapCueEditor.h"
#include "ui/cues/pages/CueControlCueEditor.h"
#include "ui/cues/pages/LayoutCueEditors.h"
#include "ui/cues/pages/OSCsendCueEditor.h"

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
        case 26: return { makeCueEditorPage<CueControlCueEditor> ("Control Cues") };
        case 27: return { makeCueEditorPage<CommentCueEditor> ("Comment") };
        case 28: return { makeCueEditorPage<WorkspaceCueEditor> ("Change Workspace") };
        case 29: return { makeCueEditorPage<ViewSetCueEditor> ("Recall View Set") };
        case 30: return { makeCueEditorPage<ControllerMapCueEditor> ("Controller Map") };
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
    standIns().erase (typeId);
}
