/*
 * Edits which snapshot of which plug-in a cue recalls, whether chunks are loaded, and the fade
 * time. The combos use processor ids and snapshot uids as item ids, so a selection leads to its
 * object without counting positions. The snapshot combo depends on the plug-in combo, which must
 * be filled and selected first. Handlers fetch the cue again before they write to it, and refresh
 * rebuilds the fields from it while the watch on the snapshot list is stopped.
 */
#include "ui/cues/pages/snapshots/PluginSnapshotCueContent.h"

#include "cues/processors/SnapshotCues.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/snapshots/SnapshotListBase.h"
#include "project/DataModule.h"
#include "ui/cues/pages/CuePageFields.h"
#include "ui/cues/pages/CuePageLooks.h"

namespace
{
void setUpCombo (juce::Component& page, juce::ComboBox::Listener& listener, juce::ComboBox& combo,
                 const juce::String& tooltip, juce::Rectangle<int> bounds)
{
    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected ({});
    combo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    combo.setTooltip (tooltip);
    combo.addListener (&listener);
    combo.setBounds (bounds);
    page.addAndMakeVisible (combo);
}

// A combo refuses an item without text or with id 0.
void addComboItem (juce::ComboBox& combo, const juce::String& text, int id)
{
    if (text.isNotEmpty() && id != 0)
        combo.addItem (text, id);
}
} // namespace

PluginSnapshotCueContent::PluginSnapshotCueContent (Cue* pluginCue, DataModule* data)
    : CueEditorContentBase (pluginCue, data)
{
    setUpCuePageLabel (*this, labelPlugin, TRANS ("Plugin:"), { 0, 0, 150, 24 });
    setUpCombo (*this, *this, comboPlugin, TRANS ("Select Plugin To Recall"), { 2, 25, 238, 24 });
    setUpCuePageLabel (*this, labelSnapshot, TRANS ("Snapshot"), { 0, 49, 150, 24 });
    setUpCombo (*this, *this, comboSnapshot, TRANS ("Select Snapshot To Recall"), { 2, 74, 238, 24 });
    setUpCuePageLabel (*this, chunkLabel, TRANS ("Recall options:"), { 248, 2, 150, 22 });

    chunkModeNoChunk.setButtonText (TRANS ("Don't Load Chunks"));
    chunkModeNoChunk.setTooltip (TRANS ("\"Chunks\" Are plugin data that can not be faded. With this button you can "
                                        "choose to not recall this data"));
    chunkModeNoChunk.addListener (this);
    chunkModeNoChunk.setBounds (248, 26, 150, 24);
    addAndMakeVisible (chunkModeNoChunk);

    setUpCuePageLabel (*this, labelFadeTime, TRANS ("Fade Time:"), { 247, 50, 150, 24 });
    setUpCuePageField (*this, *this, editFadeTime, { 255, 74, 115, 24 });

    setSize (600, 400);
    // Comes last, since it fills the controls set up above.
    refresh();
}

PluginSnapshotCueContent::~PluginSnapshotCueContent()
{
    // Stopped first, before the combos it is connected with through refresh are taken apart.
    snapshotListWatch.stop();
    editFadeTime.removeListener (this);
    comboPlugin.removeListener (this);
    comboSnapshot.removeListener (this);
    chunkModeNoChunk.removeListener (this);
}

// Reads the plug-in from the combo, not from the cue, so the combo must be up to date before this
// is called. An id of 0 means that nothing is selected.
PluginContainer* PluginSnapshotCueContent::getChosenPlugin() const
{
    auto* plugins = dataModule != nullptr ? dataModule->getPluginManager() : nullptr;
    const int id = comboPlugin.getSelectedId();
    return plugins != nullptr && id != 0 ? plugins->getPluginById (id) : nullptr;
}

void PluginSnapshotCueContent::refresh()
{
    snapshotCue = getCueAs<PluginSnapshotCue>();

    if (snapshotCue == nullptr)
        return;

    // The watch pauses while the combos are rebuilt and starts again at the end on the plug-in
    // then selected, which may be a different one.
    snapshotListWatch.stop();
    editFadeTime.setText (formatCueTime (snapshotCue->getDurationMs()), juce::dontSendNotification);

    // Every plug-in, those in chains too; a chain has no plug-in snapshots.
    comboPlugin.clear (juce::dontSendNotification);

    if (auto* plugins = dataModule != nullptr ? dataModule->getPluginManager() : nullptr)
        for (int i = 0; i < plugins->getNumPlugins(); ++i)
            if (auto* plugin = plugins->getPlugin (i))
                addComboItem (comboPlugin, plugin->getName(), plugin->getProcessorId());

    // If the cue's plug-in has no item, the combo reports 0 as its selection. getChosenPlugin then
    // returns null and the snapshot combo stays empty.
    comboPlugin.setSelectedId (snapshotCue->getPluginId(), juce::dontSendNotification);
    fillSnapshotCombo();
    // The button says "don't load" while the cue stores "load", hence the negation.
    chunkModeNoChunk.setToggleState (! snapshotCue->getLoadChunks(), juce::dontSendNotification);
    snapshotListWatch.watch (getChosenPlugin());
}

void PluginSnapshotCueContent::fillSnapshotCombo()
{
    // Cleared before the plug-in is checked, so snapshots of an earlier plug-in do not stay on
    // offer.
    comboSnapshot.clear (juce::dontSendNotification);
    auto* plugin = getChosenPlugin();

    if (plugin == nullptr)
        return;

    auto& list = plugin->getSnapshotList();

    for (int i = 0; i < list.getNumSnapshots(); ++i)
        if (auto* snapshot = list.getSnapshot (i))
            addComboItem (comboSnapshot, snapshot->getName(), (int) snapshot->getUid());

    // When the stored id belongs to no snapshot of this plug-in, no item matches and the combo
    // shows no choice.
    if (snapshotCue != nullptr && snapshotCue->getSnapshotId() != 0)
        comboSnapshot.setSelectedId (snapshotCue->getSnapshotId(), juce::dontSendNotification);
}

void PluginSnapshotCueContent::comboBoxChanged (juce::ComboBox* combo)
{
    snapshotCue = getCueAs<PluginSnapshotCue>();

    if (snapshotCue == nullptr)
        return;

    if (combo == &comboPlugin)
    {
        // The cue keeps its snapshot id until a snapshot of the new plug-in
        // is chosen.
        snapshotCue->setTargetProcessor (getChosenPlugin());
        markProjectChanged();
        // The snapshot combo still lists the former plug-in's snapshots at this point and is
        // rebuilt from the new selection.
        fillSnapshotCombo();
    }
    else if (combo == &comboSnapshot)
    {
        auto* plugin = getChosenPlugin();
        const int id = comboSnapshot.getSelectedId();

        // The snapshot is looked up again by its uid; if the lookup gives null, the cue and the
        // project stay unchanged.
        if (plugin != nullptr && id != 0)
            if (auto* snapshot = plugin->getSnapshotList().getSnapshotById (id))
            {
                snapshotCue->setSnapshot (snapshot);
                markProjectChanged();
            }
    }
}

void PluginSnapshotCueContent::buttonClicked (juce::Button* button)
{
    snapshotCue = getCueAs<PluginSnapshotCue>();

    // Every click flips the option, whatever the button showed.
    if (button == &chunkModeNoChunk && snapshotCue != nullptr)
    {
        snapshotCue->setLoadChunks (! snapshotCue->getLoadChunks());
        markProjectChanged();
    }
}

// The Return key is what stores a typed fade time; this page does not store it on each keystroke.
void PluginSnapshotCueContent::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    snapshotCue = getCueAs<PluginSnapshotCue>();

    if (&field != &editFadeTime || snapshotCue == nullptr)
        return;

    if (storeTypedFadeTime (*snapshotCue, field.getText()))
        markProjectChanged();

    // Runs whether or not the text was accepted: the field then shows the cue's own value in the
    // standard format, so refused input does not stay visible.
    editFadeTime.setText (formatCueTime (snapshotCue->getDurationMs()), juce::dontSendNotification);
}

void PluginSnapshotCueContent::paint (juce::Graphics& g)
{
    fillCuePageGround (g);
}
