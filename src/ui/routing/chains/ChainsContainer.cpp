#include "ui/routing/chains/ChainsContainer.h"

#include "app/main/AppServices.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/UiColours.h"

#include <vector>

namespace
{
const juce::Colour gapColour { 0xff1c1c20 };
}

ChainsContainer::ChainsContainer (ChainManager& manager, DataModule& data)
    : chainManager (manager), dataModule (data)
{
    chainManager.addChangeListener (this);
    setOpaque (true);

    addChainButton.setImages (Icons::get ("add"), nullptr, nullptr);
    addChainButton.noBackground = true;
    // Not drawn; it tells the icon what lies behind it, so the icon takes
    // the ink that reads on the view's dark gaps.
    addChainButton.setColour (IconButton::backgroundColourId, gapColour);
    addChainButton.setOpaque (false);

    // The view belongs to this chain manager, so the button asks it directly.
    addChainButton.onClick = [this] { chainManager.addNewChain(); };

    addChainButton.setTooltip (TRANS ("Add a new chain to the project"));

    addChainButton.setSize (addButtonSize, addButtonSize);
    addAndMakeVisible (addChainButton);
}

ChainsContainer::~ChainsContainer()
{
    chainManager.removeChangeListener (this);
}

void ChainsContainer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Rows are placed by view order: gaps or repeats would leave a chain
    // without a row.
    chainManager.renumberViewOrders();
    const auto numChains = chainManager.getNumChains();
    std::vector<std::shared_ptr<ProcessorChain>> chainInRow ((size_t) numChains);

    for (int i = 0; i < numChains; ++i)
    {
        auto chain = chainManager.getChainPointer (i);
        const auto row = chain != nullptr ? chain->getViewOrder() : -1;

        if (juce::isPositiveAndBelow (row, numChains))
            chainInRow[(size_t) row] = std::move (chain);
    }

    const auto firstNewRow = numChains > rows.size() ? rows.size() : numChains;

    if (rows.size() != numChains)
    {
        while (rows.size() > numChains)
            rows.remove (0);

        // The height first: the view fits the width to it (the scroll bar
        // may come or go), and the new rows take that width.
        setBounds (getX(), getY(), getWidth(), rowPitch * (numChains + 1));

        // A new row is filled and placed before it joins the window: laying
        // out a component on the screen asks the window system whether the
        // window is minimised, for every box and button moved, which made a
        // load of a large show wait on the display for seconds.
        while (rows.size() < numChains)
        {
            const auto index = rows.size();
            auto row = std::make_unique<ChainUiComp> (dataModule);
            row->setBounds (0, index * rowPitch, getWidth(), rowHeight);
            row->setProcessor (chainInRow[(size_t) index]);
            addAndMakeVisible (rows.add (row.release()));
        }

        resized();
    }

    // A row no chain claims would keep a removed chain alive, its buttons
    // still acting on it.
    for (int i = 0; i < firstNewRow; ++i)
        if (chainInRow[(size_t) i] != nullptr || rows[i]->getChain() != nullptr)
            rows[i]->setProcessor (chainInRow[(size_t) i]);
}

void ChainsContainer::moveChain (ProcessorChain* chain, int newIndex)
{
    int current = -1;

    for (int i = 0; i < rows.size() && current < 0; ++i)
        if (chain != nullptr && rows[i]->getChain() == chain)
            current = i;

    if (current < 0)
        return;

    if (newIndex != current)
    {
        if (! juce::isPositiveAndBelow (newIndex, rows.size()))
            newIndex = rows.size() - 1;

        rows.move (current, newIndex);
    }

    // The project hears of no change to the chains' order by itself.
    auto* project = dataModule.getProject();

    if (numberRowsInOrder() && project != nullptr)
        project->setChanged();

    resized();
    chain->sendPluginListChanged (ksProcessorListener::chainOrderChanged);
}

void ChainsContainer::renumberChains()
{
    numberRowsInOrder();
    resized();
}

bool ChainsContainer::numberRowsInOrder()
{
    bool changed = false;

    for (int i = 0; i < rows.size(); ++i)
    {
        if (auto* chain = rows[i]->getChain(); chain != nullptr && chain->getViewOrder() != i)
        {
            chain->setViewOrder (i);
            changed = true;
        }
    }

    return changed;
}

int ChainsContainer::getChainRowY (const ProcessorChain* chain) const
{
    for (auto* row : rows)
        if (chain != nullptr && row->getChain() == chain)
            return row->getY();

    return 0;
}

void ChainsContainer::resized()
{
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, i * rowPitch, getWidth(), rowHeight);

    // Centred under the last row, in the slot the height keeps for it.
    addChainButton.setTopLeftPosition (53 - addButtonSize / 2, rowPitch * rows.size() + 57 - addButtonSize / 2);
}

void ChainsContainer::paint (juce::Graphics& g)
{
    g.fillAll (gapColour);
}
