/*
 * Offers two independent radio choices, each kept under one settings key: a text for how new
 * plug-ins are filtered, and a bool for whether a recall bypasses plug-ins without data. The
 * constructor sets up all five toggles from one table, then turns on those that match the store,
 * without notification. After that a click writes its key straight from buttonClicked().
 */
#include "ui/options/program/GlobalSnapshotsOptions.h"

#include "storage/AppSettings.h"

using namespace optionControls;

namespace
{
// The toggles are all children of the same page, and the framework switches off siblings that
// share a group id. With equal ids here, answering one question would clear the answer to the
// other.
constexpr int filterGroup = 1, recallGroup = 2;
}

GlobalSnapshotsOptions::GlobalSnapshotsOptions()
{
    setUpLabel (*this, title, "new label", "Global Snapshots:");
    title.setBounds (0, 0, 150, 24);
    setUpLabel (*this, recallQuestion, "new label",
                "When recalling a snapshot, plugins that have not been updated in the snapshot should:", 14.0f);
    setUpLabel (*this, filterQuestion, "new label",
                "When adding a new plugin, how should the plugin be filtered in existing snapshots?", 14.0f);

    // Holds references to the member toggles, so the loop below sets up the members themselves. A
    // further choice needs a row here, a line that shows its stored value and a branch in
    // buttonClicked().
    const struct
    {
        juce::ToggleButton& button;
        const char* id;
        const char* text;
        const char* tooltip;
        int group;
        juce::Rectangle<int> bounds;
    } toggles[] = {
        { isoButton, "isoButton", "Be left as is", "When recalling a snapshot, and there is no data for the plugin, don't touch it.",
          recallGroup, { 3, 44, 100, 24 } },
        { bypassButton, "bypassButton", "Be bypassed", "When recalling a snapshot, and there is no data for the plugin, bypass it",
          recallGroup, { 120, 44, 128, 24 } },
        { filterUnFiltered, "filterUnFiltered", "Unfiltered", "New plugins will not be filtered in any snapshot", filterGroup,
          { 3, 93, 100, 24 } },
        { filterFiltered, "filterFiltered", "Filtered", "New plugins will be filtered in all existing snapshots", filterGroup,
          { 97, 93, 100, 24 } },
        { filterChain, "filterChain", "Same as parent chain",
          "New plugins will have the same filter as parent chain. Plugins outside chains will have no filter", filterGroup,
          { 177, 93, 179, 24 } },
    };

    for (auto& t : toggles)
    {
        setUpToggle (*this, *this, t.button, t.id, t.text, t.tooltip);
        t.button.setRadioGroupId (t.group, juce::dontSendNotification);
        t.button.setBounds (t.bounds);
    }

    // A stored text that is none of the three turns none on.
    const auto state = settings::getString ("defaultGsFilterState", "UnFiltered");
    filterUnFiltered.setToggleState (state == "UnFiltered", juce::dontSendNotification);
    filterFiltered.setToggleState (state == "Filtered", juce::dontSendNotification);
    filterChain.setToggleState (state == "Chain", juce::dontSendNotification);

    // One bool seen from both sides, so exactly one of the pair is on after loading.
    const bool bypass = settings::getBool ("gsDoBypassWhenNoData", false);
    bypassButton.setToggleState (bypass, juce::dontSendNotification);
    isoButton.setToggleState (! bypass, juce::dontSendNotification);

    setSize (600, 400);
}

GlobalSnapshotsOptions::~GlobalSnapshotsOptions() = default;

void GlobalSnapshotsOptions::resized()
{
    // The questions follow the page width, 594 pixels at a width of 600; the title and toggles
    // keep the bounds set in the constructor.
    recallQuestion.setBounds (0, 22, getWidth() - 6, 24);
    filterQuestion.setBounds (1, 71, getWidth() - 6, 24);
}

// Going from "Unfiltered" to "Filtered" brings a call for each of them. The one now off returns
// early, so just "Filtered" is written and the order of the two calls doesn't matter.
void GlobalSnapshotsOptions::buttonClicked (juce::Button* button)
{
    // Radio toggles also report being switched off by their neighbour.
    if (! button->getToggleState())
        return;

    if (button == &filterUnFiltered)
        settings::setValue ("defaultGsFilterState", "UnFiltered");
    else if (button == &filterFiltered)
        settings::setValue ("defaultGsFilterState", "Filtered");
    else if (button == &filterChain)
        settings::setValue ("defaultGsFilterState", "Chain");
    else if (button == &isoButton)
        settings::setValue ("gsDoBypassWhenNoData", false);
    else if (button == &bypassButton)
        settings::setValue ("gsDoBypassWhenNoData", true);
}
