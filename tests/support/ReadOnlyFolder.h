#pragma once

#include <juce_core/juce_core.h>

#include <sys/mount.h>

// The folder read-only while this lives, as a show on a write-protected
// stick or a file system remounted read-only after errors: a bind mount of
// itself remounted read-only, in the test binary's own mount namespace, which
// the program it starts shares. Needs CAP_SYS_ADMIN (root, outside a
// container); isReadOnly says whether it worked.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folder) : path (folder.getFullPathName())
    {
        mounted = mount (path.toRawUTF8(), path.toRawUTF8(), nullptr, MS_BIND, nullptr) == 0;
        readOnly = mounted && mount (nullptr, path.toRawUTF8(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    ~ReadOnlyFolder()
    {
        if (mounted)
            umount2 (path.toRawUTF8(), MNT_DETACH);
    }

    bool isReadOnly() const noexcept { return readOnly; }

private:
    juce::String path;
    bool mounted = false, readOnly = false;
};
