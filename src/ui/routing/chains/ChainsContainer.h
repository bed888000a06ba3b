#pragma once

#include "ui/routing/chains/ChainUiComp.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ChainManager;
class DataModule;
class ProcessorChain;

// The stack of chain rows inside the chains view: one row per chain, chain
// i in row i by its view order, and under the last row the add-chain button.
// It follows every change message of the chain manager and reorders rows on
// request (moveChain, the one way chains change places from outside).
// Message thread only.
class ChainsContainer : public juce::Component,
                        public juce::ChangeListener
{
public:
    ChainsContainer (ChainManager&, DataModule&);
    ~ChainsContainer() override;

    static constexpr int rowHeight = ChainUiComp::rowHeight;
    static constexpr int addButtonSize = 34;
    // A row and the gap below it.
    static constexpr int rowPitch = rowHeight + 4;

    // Puts the chain's row at the index (negative or past the end: last),
    // numbers every chain's view order by its row, lays the rows out again
    // and tells the chain's listeners that the chains' order changed. At its
    // own index the row stays and the rest still happens. Nothing for a
    // chain that no row shows.
    void moveChain (ProcessorChain*, int newIndex);

    // Every shown chain takes its row's index as view order; relays out.
    void renumberChains();

    // The y of the row showing the chain, 0 when none does.
    int getChainRowY (const ProcessorChain*) const;

    int getNumRows() const noexcept { return rows.size(); }
    ChainUiComp* getRow (int index) const noexcept { return rows[index]; }
    IconButton& getAddChainButton() noexcept { return addChainButton; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    // True when any view order changed.
    bool numberRowsInOrder();

    ChainManager& chainManager;
    juce::OwnedArray<ChainUiComp> rows; // row i is drawn i-th from the top
    DataModule& dataModule;
    IconButton addChainButton { "addChainButton", "Click to add a new signal chain to the project" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainsContainer)
};
