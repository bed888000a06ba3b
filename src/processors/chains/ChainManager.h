#pragma once

#include "processors/LastFirstListenerList.h"
#include "processors/ProcessorAddRemoveListener.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace AudioEngine { class Router; }
class DataModule;
class ProcessorChain;
class ProjectLoadLogger;
struct ChainSettingsValues;

// Owns the project's signal chains and keeps them registered with the router:
// creates them (by the user, from a project, as a copy), finds them, keeps
// their display order for next/previous, removes them, stores them in the
// project's "Chains" tree and offers the chain menu.
//
// Message thread only. Only duplicateChain touches the audio side's lock, and
// only while it reads the source chain.
class ChainManager : public juce::ChangeListener,
                     public juce::ChangeBroadcaster
{
public:
    ChainManager (AudioEngine::Router&, DataModule&);
    ~ChainManager() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    //==============================================================================
    int getNumChains() const noexcept { return (int) chains.size(); }
    ProcessorChain* getChain (int index) const noexcept;
    std::shared_ptr<ProcessorChain> getChainPointer (int index) const;
    ProcessorChain* getChainById (int processorId) const noexcept;
    std::shared_ptr<ProcessorChain> getSharedChain (const ProcessorChain*) const;

    // The chain one place further or back in the display order; past either
    // end they fall back to the first or last chain of the list.
    ProcessorChain* getNextChain (ProcessorChain*) const;
    ProcessorChain* getPreviousChain (ProcessorChain*) const;

    // The chains view shows chain i in row i and next/previous step by one:
    // view orders with gaps or repeats (a stored project may hold them) would
    // leave a chain unshown. Renumbers them 0 to n - 1, by view order and
    // then by list order; true when any changed.
    bool renumberViewOrders();

    //==============================================================================
    // Creates a chain at the device's rate and block size (48 kHz and 512
    // samples without a device), appends it to the display order and adds it to
    // the router. The layout is the caller's to apply. With loadFromTree the
    // chain then reads the tree, and with keepIds it takes the stored id.
    std::shared_ptr<ProcessorChain> createChain (const juce::String& name,
                                                 const juce::AudioProcessor::BusesLayout& layout = {},
                                                 bool loadFromTree = false,
                                                 const juce::ValueTree& tree = {},
                                                 bool keepIds = false,
                                                 ProjectLoadLogger* logger = nullptr);

    // The user's "add chains" command: one or more chains from the chain
    // settings dialog, wired to consecutive channel ranges.
    void addNewChain();

    // A copy of the chain, named after it with "Copy", with new ids for itself
    // and every plug-in. The audio waits only while the source is read.
    void duplicateChain (ProcessorChain*);

    // Asks first; the rest of the display order closes up.
    void removeChain (ProcessorChain*);

    // Every chain leaves without a question (project close).
    void removeAllChains();

    // Connects node channels to the chain's first input bus channels and the
    // chain's channels to the destination, from the given first channels; -1
    // or node 0 leaves that side unconnected.
    void connectChainToNodes (ProcessorChain*, int sourceNodeId, int destinationNodeId,
                              int firstInputChannel, int firstOutputChannel);

    // Clears the listen flag of every plug-in of every chain.
    void clearAllListenFlags();

    // Aligns the chains of one delay-compensation group: every chain of the
    // group in automatic mode is delayed up to the group's largest plug-in
    // latency.
    void recomputeAdcGroup (int group);

    //==============================================================================
    // The chain menu. showChainMenu shows it at the mouse and carries out the
    // choice; the two halves are there for callers that show it themselves.
    enum ChainMenuIds
    {
        settingsItem = 1,
        removeItem = 2,
        duplicateItem = 3,
        saveToFileItem = 4,
        loadFromFileItem = 5,
        renameItem = 6,
        addPluginItem = 100
    };

    void showChainMenu (ProcessorChain*, juce::Component*);
    juce::PopupMenu createChainMenu (bool withComponent) const;
    void handleChainMenuResult (ProcessorChain*, int result, juce::Component*);

    // The "Chain Settings" dialog for one chain; what changed is applied on OK.
    void showChainSettings (ProcessorChain*);

    //==============================================================================
    // The project's "Chains" tree: one "Chain" child per chain, in list order,
    // loaded with their stored ids.
    void loadChains (const juce::ValueTree& chainsTree, ProjectLoadLogger*);
    void saveChains (juce::ValueTree& chainsTree);

    // Told about chains coming and going; null and duplicates are ignored.
    void addProcessorAddRemoveListener (ProcessorAddRemoveListener* l) { listeners.add (l); }
    void removeProcessorAddRemoveListener (ProcessorAddRemoveListener* l) { listeners.remove (l); }

    //==============================================================================
    // The questions the chain commands put to the user. By default they are the
    // program's modal dialogs; whoever runs the model without a user (tests,
    // batch tools) answers them here instead.

    // The chain settings dialog (add mode for new chains) editing the record in
    // place; the result is the dialog's modal result, 1 for OK. The model has
    // no dialog of its own: the user interface installs one, and while none
    // is installed every question is answered Cancel.
    std::function<int (ChainSettingsValues&, DataModule*, bool addMode)> runChainSettingsDialog;

    // A question box with "Yes" and "No": true for "Yes".
    std::function<bool (const juce::String& title, const juce::String& message)> askYesNo;

private:
    int askChainSettings (ChainSettingsValues&, DataModule*, bool addMode);
    void removeFromList (ProcessorChain*);
    static int readStoredChainId (const juce::ValueTree& chainTree);

    AudioEngine::Router& router;
    DataModule& dataModule;
    std::vector<std::shared_ptr<ProcessorChain>> chains; // creation order
    LastFirstListenerList<ProcessorAddRemoveListener> listeners;

    JUCE_DECLARE_NON_COPYABLE (ChainManager)
};
