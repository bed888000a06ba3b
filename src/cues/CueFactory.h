#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class Cue;

// One cue type: the id stored as "CueTypeId", its class and the name the cue
// list toolbar shows for it.
struct CueTypeInfo
{
    int typeId;
    const char* className;
    const char* displayName;
};

// The one mapping from type id to cue class, and the interface of objects
// that stand for a cue type (the cue list toolbar's items, whose item ids are
// the type ids).
class CueFactory
{
public:
    virtual ~CueFactory() = default;

    virtual Cue* createNewCue() = 0;

    // A new, default-constructed cue of the type, owned by the caller; null
    // for an id that names no type. Cue lists are made by the cue list
    // manager only, so 16 gives a plain group.
    static Cue* createCue (int typeId);

    // Every type the system knows: 0, 16 and 17 to 34, in id order.
    static const std::vector<CueTypeInfo>& getTypeTable();

    // The table's entry, or null for an unknown id.
    static const CueTypeInfo* findType (int typeId);
};
