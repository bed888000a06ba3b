#pragma once

#include "processors/TestPluginInstance.h"
#include "ui/cues/CueListRig.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/snapshots/SnapshotDialogs.h"
#include "processors/snapshots/SnapshotListBase.h"
#include "project/ProjectRig.h"
#include "support/UiTestHarness.h"

#include <memory>

// A plug-in format of the suite's own whose one plug-in is a TestPluginInstance
// with a single parameter named by the format: how a plug-in with a very long
// parameter name gets into the project like any other.
class NamedParameterFormat : public juce::AudioPluginFormat
{
public:
    explicit NamedParameterFormat (juce::String name) : parameterName (std::move (name)) {}

    static constexpr const char* formatName = "KestrumNamedParameter";

    static juce::PluginDescription describe()
    {
        juce::PluginDescription d;
        d.name = d.descriptiveName = "Named Parameter";
        d.pluginFormatName = formatName;
        d.fileOrIdentifier = "named-parameter";
        d.uniqueId = d.deprecatedUid = 4321;
        d.numInputChannels = d.numOutputChannels = 2;
        return d;
    }

    juce::String getName() const override { return formatName; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType (const juce::String&) override { return true; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    void createPluginInstance (const juce::PluginDescription&, double, int, PluginCreationCallback callback) override
    {
        auto instance = std::make_unique<TestPluginInstance>();
        instance->addHostedParameter (std::make_unique<Parameter> (parameterName));
        callback (std::move (instance), {});
    }

private:
    struct Parameter : juce::HostedAudioProcessorParameter
    {
        explicit Parameter (juce::String n) : name (std::move (n)) {}

        float getValue() const override { return value; }
        void setValue (float newValue) override { value = newValue; }
        float getDefaultValue() const override { return 0.5f; }
        juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
        juce::String getLabel() const override { return {}; }
        float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
        juce::String getParameterID() const override { return "named"; }

        juce::String name;
        float value = 0.5f;
    };

    juce::String parameterName;
};

// A project with its global snapshot list, one cue list, the VST3 gain test
// plug-in free and in a chain on demand, each with snapshots, and the
// snapshot list's deletion question answered yes.
struct SnapshotPagesRig : projecttest::ProjectRig
{
    SnapshotPagesRig()
    {
        data->createGlobalSnapshotList (nullptr);
        list = data->getCueListManager()->addCueList();
        SnapshotDialogs::confirm = [] (const juce::String&, const juce::String&) { return true; };
    }

    ~SnapshotPagesRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        SnapshotDialogs::confirm = savedConfirm;
        data->getCueListManager()->reset();
        globals().clearAll();
        ui::pumpMessages (20);
    }

    GlobalSnapshotList& globals() { return *data->getGlobalSnapshotList(); }

    // The gain plug-in under that name, free in the graph or in the rig's chain.
    PluginContainer* addGain (const juce::String& name, bool inChain)
    {
        auto plugin = inChain ? addGainInChain() : addFreeGain();
        EXPECT_NE (plugin, nullptr);

        if (plugin == nullptr)
            return nullptr;

        plugin->setName (name, false);
        return plugin.get();
    }

    // A snapshot of the plug-in's present state, under that name.
    static SnapshotBase* addSnapshot (PluginContainer& plugin, const juce::String& name)
    {
        auto& snapshots = plugin.getSnapshotList();
        snapshots.createSnapshot (name);

        // Ids are unique within one plug-in's list only and start from the
        // millisecond counter: two plug-ins' snapshots made in the same
        // millisecond share an id, which the pages rightly take for the same
        // choice. The next one is made a millisecond later.
        const auto made = juce::Time::getMillisecondCounter();

        while (juce::Time::getMillisecondCounter() == made)
            juce::Thread::yield();

        for (int i = 0; i < snapshots.getNumSnapshots(); ++i)
            if (snapshots.getSnapshot (i)->getName() == name)
                return snapshots.getSnapshot (i);

        return nullptr;
    }

    // A new cue of the type at the end of the rig's list.
    template <typename CueType>
    CueType* addCue()
    {
        auto* cue = new CueType();
        list->insertCue (cue, list->getNumChildren(), true);
        return cue;
    }

    CueList* list = nullptr;
    decltype (SnapshotDialogs::confirm) savedConfirm = SnapshotDialogs::confirm;
};

// The colour of a list row of the page, sampled well right of its text.
inline juce::Colour rowColour (juce::Component& page, juce::ListBox& listBox, int row)
{
    const auto image = ui::paintComponent (page);
    const auto rowArea = listBox.getRowPosition (row, true);
    const auto inPage = page.getLocalPoint (&listBox, rowArea.getCentre()).withX (listBox.getRight() - 40);
    return image.getPixelAt (inPage.x, inPage.y);
}

// The component names and bounds of the page's children, in order.
inline juce::StringArray describeChildren (juce::Component& page)
{
    juce::StringArray lines;

    for (auto* child : page.getChildren())
        lines.add (child->getName() + " " + child->getBounds().toString());

    return lines;
}
