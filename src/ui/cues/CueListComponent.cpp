/*
 * Ties the toolbar, cue tree, cue editor and status bar to whichever cue list is set. Selection
 * travels from the tree to the editor, which is registered as a selection listener, while the
 * list's change messages bring its name and show mode. setCueList() moves the listening to the new
 * list and then runs the change handling by hand, so that the new state applies without waiting
 * for a message. The list is held weakly and may be null or vanish while shown.
 */
#include "ui/cues/CueListComponent.h"

#include "cues/lists/CueList.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/CueListStatusBar.h"
#include "ui/cues/CueListToolbar.h"
#include "ui/cues/CueListUi.h"

namespace
{
const juce::Identifier opennessProperty ("CueListOpennessState");
} // namespace

CueListComponent::CueListComponent (CueListManager* manager, DataModule* dataModule)
{
    toolBar = std::make_unique<CuelistToolbar>();
    addAndMakeVisible (*toolBar);
    toolBar->setName ("toolBar");

    editorArea = std::make_unique<CueEditorArea> (dataModule);
    addAndMakeVisible (*editorArea);
    editorArea->setName ("cueEditorArea");

    cueTree = std::make_unique<CueListUi>();
    addAndMakeVisible (*cueTree);
    cueTree->setName ("cueListUiComp");

    // Created after the tree because it is handed a pointer to it.
    statusBar = std::make_unique<CueListStatusBar> (cueTree.get(), manager, dataModule);
    addAndMakeVisible (*statusBar);
    statusBar->setName ("statusBar");

    resizerBar = std::make_unique<juce::StretchableLayoutResizerBar> (&layout, 1, false);
    addAndMakeVisible (*resizerBar);

    // The indices follow the stack array in resized(): 0 tree, 1 resizer bar, 2 editor. Negative
    // sizes are shares of the total, so the tree prefers 70 percent within 200 to 1000 pixels and
    // the editor 30 percent within 200 to 4000. The bar is fixed at 6, and its index is the 1
    // passed to its constructor.
    layout.setItemLayout (0, 200, 1000, -0.7);
    layout.setItemLayout (1, 6, 6, 6);
    layout.setItemLayout (2, 200, 4000, -0.3);

    cueTree->addSelectionListener (editorArea.get());
    // Comes last because it triggers resized(), which uses all the parts created above.
    setSize (600, 750);
}

CueListComponent::~CueListComponent()
{
    if (auto* list = cueList.get())
        list->removeChangeListener (this);

    // Has to happen while both the tree and the editor still exist.
    cueTree->removeSelectionListener (editorArea.get());
    toolBar.reset();
    editorArea.reset();
    cueTree.reset();
    statusBar.reset();
    resizerBar.reset();
}

CueList* CueListComponent::getCueList() const
{
    return cueList.get();
}

void CueListComponent::setCueList (juce::WeakReference<CueList> list)
{
    if (auto* old = cueList.get())
        old->removeChangeListener (this);

    cueList = list;

    if (auto* shown = cueList.get())
        shown->addChangeListener (this);

    cueTree->setCueList (list);
    cueTree->addSelectionListener (editorArea.get());

    // The editor must never go on editing a cue of the list shown before:
    // the new list starts with nothing selected, and that is told at once.
    cueTree->notifySelectionListeners();

    // Called directly because changeListenerCallback() returns early when the show mode is
    // unchanged, and would then leave the status bar out.
    statusBar->changeListenerCallback (nullptr);
    changeListenerCallback (nullptr);
}

void CueListComponent::nameWindow()
{
    // Only a window of its own takes the list's name: inside the main window
    // the component is one view among others.
    auto* window = dynamic_cast<juce::DocumentWindow*> (getParentComponent());
    auto* list = cueList.get();

    if (window != nullptr && list != nullptr && window->getContentComponent() == this)
        window->setName (list->getDisplayName());
}

// Covers the component being put into a window after its list was set, when no change message
// follows.
void CueListComponent::parentHierarchyChanged()
{
    nameWindow();
}

void CueListComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* list = cueList.get();
    nameWindow();

    // appliedShowMode starts as false, which matches the parts all being visible after
    // construction. The costly part, which also collapses the tree, therefore runs just when the
    // mode differs from the last one applied. With no list, the last mode stays in place.
    if (list == nullptr || list->getShowMode() == appliedShowMode)
        return;

    appliedShowMode = list->getShowMode();
    cueTree->setShowMode (appliedShowMode);
    cueTree->collapseAll();
    toolBar->setVisible (! appliedShowMode);
    editorArea->setVisible (! appliedShowMode);
    statusBar->changeListenerCallback (source);
    resizerBar->setVisible (! appliedShowMode);
    // Hiding or showing parts does not change this component's size, so the new layout has to be
    // asked for.
    resized();
}

// The tree is passed by value but shares its data, so the property reaches the caller's tree.
// Without a root item an empty text is stored, which restoreViewState() takes as nothing to
// restore.
void CueListComponent::storeViewState (juce::ValueTree viewState)
{
    juce::String text;

    if (cueTree->getRootItem() != nullptr)
        if (auto state = cueTree->getOpennessState (true))
            text = state->toString();

    viewState.setProperty (opennessProperty, text, nullptr);
}

void CueListComponent::restoreViewState (juce::ValueTree viewState)
{
    const auto text = viewState.getProperty (opennessProperty).toString();

    if (text.isEmpty())
        return;

    // Only a tree's own openness state: any other document would clear the
    // selection and change nothing else.
    if (auto state = juce::parseXML (text); state != nullptr && (state->hasTagName ("OPEN") || state->hasTagName ("CLOSED")))
        cueTree->restoreOpennessState (*state, true);
}

void CueListComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void CueListComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    toolBar->setBounds (0, 0, w, barHeight);
    statusBar->setBounds (0, h - barHeight - 1, w, barHeight);

    juce::Component* stack[] = { cueTree.get(), resizerBar.get(), editorArea.get() };
    layout.layOutComponents (stack, 3, 0, barHeight, w, h - 2 * barHeight, true, true);

    // In show mode the tree takes over the room of the toolbar, the resizer bar and the editor,
    // overriding the bounds just set. At a height of 750 it becomes 720 tall, starting at the top.
    if (! toolBar->isVisible())
        cueTree->setBounds (0, 0, w, h - barHeight);
}
