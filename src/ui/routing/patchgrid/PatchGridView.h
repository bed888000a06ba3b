#pragma once

#include "processors/ProcessorAddRemoveListener.h"
#include "ui/routing/patchgrid/LinkedViewport.h"
#include "ui/routing/patchgrid/PatchGridLabelArea.h"
#include "ui/routing/patchgrid/PatchGridXpointArea.h"
#include "ui/toolkit/buttons/IconButton.h"

class DataModule;

// The patch grid main view: the cross-point matrix with the sources' labels
// on its left and the destinations' labels below it, in three viewports
// that scroll together, and five buttons that hide whole classes of nodes
// (a button is on while its class is hidden). Hiding changes only what is
// shown, never the routing.
//
// Message thread only.
class PatchGridView : public juce::Component,
                      public juce::ChangeListener,
                      public ProcessorAddRemoveListener,
                      public juce::Button::Listener
{
public:
    explicit PatchGridView (DataModule&);
    ~PatchGridView() override;

    // Each stores its setting at once, applies it and shows the button on
    // while the class is hidden.
    void setHardwareInputsVisible (bool);
    void setHardwareOutputsVisible (bool);
    void setChainInputsVisible (bool);
    void setChainOutputsVisible (bool);
    void setAudioCueOutputsVisible (bool);

    // After the chains' order changed.
    void sortNodes();
    // After the hardware channels may have changed.
    void refreshHardwareNodes();

    PatchGridLabelArea& getRowArea() noexcept { return *rowArea; }
    PatchGridLabelArea& getColumnArea() noexcept { return *columnArea; }
    PatchGridXpointArea& getXpointArea() noexcept { return *xpointArea; }
    LinkedViewport& getRowViewport() noexcept { return *rowViewport; }
    LinkedViewport& getColumnViewport() noexcept { return *columnViewport; }
    LinkedViewport& getXpointViewport() noexcept { return *xpointViewport; }

    void paint (juce::Graphics&) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void buttonClicked (juce::Button*) override;

    // ProcessorAddRemoveListener
    void processorAdded (std::shared_ptr<KsProcessorBase>) override;
    void processorRemoved (KsProcessorBase*) override;
    void processorInserted (KsProcessorBase*) override {}
    void processorReplaced (KsProcessorBase*) override;

private:
    // Writes the class's setting at once; its button is on while it is hidden.
    static void storeVisibility (const char* key, bool visible, juce::Button&);

    DataModule& dataModule;
    std::unique_ptr<LinkedViewport> rowViewport, columnViewport, xpointViewport;
    std::unique_ptr<PatchGridLabelArea> rowArea, columnArea;
    std::unique_ptr<PatchGridXpointArea> xpointArea;
    std::unique_ptr<IconButton> showHwInputsButton, showHwOutputsButton, showChainInputsButton,
        showChainOutputsButton, showAudiocueOutputsButton;

    JUCE_DECLARE_NON_COPYABLE (PatchGridView)
};
