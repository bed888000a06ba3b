#include "project/files/ProjectStream.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/PluginWindowHost.h"
#include "project/AutoSave.h"
#include "project/LeftOutParts.h"
#include "project/WorkspaceHost.h"
#include "project/WorkspaceManager.h"
#include "storage/RegularFile.h"
#include "storage/SafeValueTreeFile.h"
#include "control/ControllerManager.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"

#include <cstring>

namespace ProjectStream
{
const char* const sectionTypes[13] = {
    "AudioMidiHardware", "projectSettings", "Plugins",   "Chains",      "WindowManager",       "Workspaces", "TempoAndSync",
    "GlobalSnapshots",   "GlobalSnapshot",  "CueLists", "HardwareControllers", "WireView", "uiComp",
};

namespace
{
    bool isCarried (const juce::String& type)
    {
        return type == "WindowManager" || type == "Workspaces" || type == "WireView" || type == "uiComp";
    }

    void writeProjectSettings (DataModule& data, juce::ValueTree& tree)
    {
        tree.setProperty ("BufferSize", data.getProject()->getBufferSizeToSave(), nullptr);
        tree.setProperty ("AutoSaveCounter", data.getProject()->getAutoSave().getCounter(), nullptr);
        data.getProject()->writeSettings (tree);
    }

    // Plug-ins inside chains are stored with their chains only.
    void writeFreePlugins (DataModule& data, juce::ValueTree& tree)
    {
        auto* plugins = data.getPluginManager();

        for (int i = 0; i < plugins->getNumPlugins(); ++i)
        {
            auto* plugin = plugins->getPlugin (i);

            if (plugin->isInsideChain())
                continue;

            juce::ValueTree pluginTree ("Plugin");
            plugin->saveToValueTree (pluginTree);
            tree.appendChild (pluginTree, nullptr);
        }
    }

    // A section the user interface writes (the wire view's node positions,
    // the global snapshot panel's folders); while it has no view for it, the
    // loaded file's goes back as it was.
    void writeShellSection (DataModule& data, const Header& header, juce::ValueTree& section,
                            bool (KsProject::Shell::*save) (juce::ValueTree&))
    {
        auto* shell = data.getProject()->getShell();

        if (shell != nullptr && (shell->*save) (section))
            return;

        const auto carried = header.carriedSections.getChildWithName (section.getType());

        if (carried.isValid())
            section = carried.createCopy();
    }

    // The rig as it stands, recalled as the project's last state at load.
    void writeCurrentState (DataModule& data, juce::ValueTree& tree)
    {
        if (auto* snapshots = data.getGlobalSnapshotList())
            snapshots->finishRecalls();

        GlobalSnapshot state (&data, data.getUiComponent(), nullptr);
        state.capture();
        state.saveToValueTree (tree);
    }

    // Each plug-in's current state is captured anew at each writing, with
    // an id and time of its own.
    void forgetCaptureStamps (juce::ValueTree tree)
    {
        if (tree.hasType ("PluginSnapshot") && tree.getParent().hasType ("Plugin"))
        {
            tree.removeProperty ("uId", nullptr);
            tree.removeProperty ("updateTime", nullptr);
        }

        for (auto child : tree)
            forgetCaptureStamps (child);
    }
} // namespace

juce::ValueTree showOf (const juce::ValueTree& stream)
{
    auto copy = stream.createCopy();
    copy.getChildWithName ("projectSettings").removeProperty ("AutoSaveCounter", nullptr);

    // The rig's current state, captured anew too.
    auto state = copy.getChildWithName ("GlobalSnapshot");
    state.removeProperty ("GSid", nullptr);
    state.removeProperty ("GSupdateTime", nullptr);
    state.getChildWithName ("Workspace").removeProperty ("WorkspaceId", nullptr);

    forgetCaptureStamps (copy);
    return copy;
}

bool holdSameShow (const juce::ValueTree& a, const juce::ValueTree& b)
{
    return showOf (a).isEquivalentTo (showOf (b));
}

juce::ValueTree create (DataModule& data, const Header& header)
{
    juce::ValueTree root (rootType);
    root.setProperty ("ProjectFileVersion", fileVersion, nullptr);
    root.setProperty ("appVersion", appVersion, nullptr);
    root.setProperty ("description", header.description, nullptr);
    root.setProperty ("isTemplate", header.isTemplate, nullptr);
    root.setProperty ("fixGainBug", header.fixGainBug, nullptr);

    auto* core = data.getAudioCore();

    for (auto* type : sectionTypes)
    {
        juce::ValueTree section (type);
        const juce::String name (type);

        if (name == "AudioMidiHardware")
            core->writeIODeviceProperties (section);
        else if (name == "projectSettings")
            writeProjectSettings (data, section);
        else if (name == "Plugins")
            writeFreePlugins (data, section);
        else if (name == "Chains")
            core->getChainManager()->saveChains (section);
        else if (name == "TempoAndSync")
            core->saveTempoSettings (section);
        else if (name == "GlobalSnapshots" && data.getGlobalSnapshotList() != nullptr)
            data.getGlobalSnapshotList()->saveToValueTree (section);
        else if (name == "GlobalSnapshot")
            writeCurrentState (data, section);
        else if (name == "CueLists")
            data.getCueListManager()->saveToValueTree (section);
        else if (name == "HardwareControllers")
            data.getControllerManager()->saveToProject (section);
        else if (name == "WindowManager" && data.getPluginWindows() != nullptr)
            data.getPluginWindows()->saveToValueTree (section);
        else if (name == "Workspaces" && getWorkspaceManagerOf (data.getUiComponent()) != nullptr)
            getWorkspaceManagerOf (data.getUiComponent())->saveToValueTree (section);
        else if (name == "WireView")
            writeShellSection (data, header, section, &KsProject::Shell::saveNodePositions);
        else if (name == "uiComp")
            writeShellSection (data, header, section, &KsProject::Shell::saveGlobalSnapshotFolders);
        else if (isCarried (name) && header.carriedSections.getChildWithName (type).isValid())
            section = header.carriedSections.getChildWithName (type).createCopy();

        if (header.leftOut != nullptr && name == "Plugins")
            header.leftOut->writeFreePlugins (section);
        else if (header.leftOut != nullptr && name == "GlobalSnapshot")
            header.leftOut->writeLastState (section);

        root.appendChild (section, nullptr);
    }

    return root;
}

juce::ValueTree takeCarriedSections (juce::ValueTree root)
{
    juce::ValueTree carried ("CarriedSections");

    for (int i = 0; i < root.getNumChildren();)
    {
        auto section = root.getChild (i);

        if (! isCarried (section.getType().toString()))
        {
            ++i;
            continue;
        }

        root.removeChild (i, nullptr);
        carried.appendChild (section, nullptr);
    }

    return carried;
}

SafeValueTreeFile::Limits limits()
{
    // A project holds every plug-in's state, and every snapshot holds one
    // more: a large rig runs far beyond a single snapshot file, and refusing
    // the user's own project would lose it. So the size, item and reading
    // work budgets are sixteen times a snapshot file's (a damaged file may
    // then take some seconds to refuse); the depth and per-tree limits, which
    // guard the stack, stay as they are.
    SafeValueTreeFile::Limits projectLimits;
    projectLimits.maxBytes = maxFileBytes;
    projectLimits.maxItems = 16 * 1000 * 1000;
    projectLimits.maxPropertyWork = (juce::uint64) 1 << 36;
    return projectLimits;
}

juce::ValueTree read (const juce::File& file, juce::String& error, const SafeValueTreeFile::Limits& fileLimits,
                      const std::function<void (double)>& onProgress)
{
    // The stream starts with the root's type and the zero after it: a file
    // of another kind is told by that, before the rest of it is read, so
    // that refusing a large one costs nothing.
    const auto headerBytes = std::strlen (rootType) + 1;
    juce::MemoryBlock start;

    if (! RegularFile::readStart (file, headerBytes, fileLimits.maxBytes, start, error))
        return {};

    if (start.getSize() != headerBytes || std::memcmp (start.getData(), rootType, headerBytes) != 0)
    {
        error = "Not a valid project file";
        return {};
    }

    return SafeValueTreeFile::read (file, error, fileLimits, onProgress);
}
} // namespace ProjectStream
