#pragma once

#include "ui/plugins/PluginListTree.h"
#include "ui/plugins/RecentPluginsComp.h"

// The plug-in picker: the list of plug-ins (text rows or tiles) on the left,
// a search field and the sort and display choices along the top, the recent
// plug-ins on the right. It creates nothing itself: a pick is remembered and
// closes the call-out box the picker is shown in, and whoever opened the box
// reads getSelectedPlugin afterwards. The sort order and display mode live in
// the settings ("PluginMenuSortType", "PluginMenuViewType").
// Message thread.
class PluginMenuComponent : public juce::Component,
                            public juce::ComponentListener,
                            public juce::ComboBox::Listener
{
public:
    PluginMenuComponent (DataModule*, PluginManager&);
    ~PluginMenuComponent() override;

    // The list's choice when it holds one, else the recent strip's, else
    // none. Points into the picker: the caller copies it at once.
    const juce::PluginDescription* getSelectedPlugin() const;
    bool hasSelectedPlugin() const;
    void resetChoice();

    virtual void getIdealSize (int& width, int& height);

    PluginListTree& getPluginList() noexcept { return *pluginList; }
    RecentPluginsComp& getRecentPlugins() noexcept { return *recentPlugins; }
    juce::TextEditor& getSearchField() noexcept { return *searchField; }

    static constexpr const char* sortTypeKey = "PluginMenuSortType";
    static constexpr const char* viewTypeKey = "PluginMenuViewType";

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void parentHierarchyChanged() override;

private:
    std::unique_ptr<PluginListTree> pluginList;
    std::unique_ptr<juce::TextEditor> searchField;
    std::unique_ptr<juce::Label> sortLabel;
    std::unique_ptr<RecentPluginsComp> recentPlugins;
    std::unique_ptr<juce::ComboBox> sortCombo;
    std::unique_ptr<juce::Label> showLabel;
    std::unique_ptr<juce::ComboBox> viewCombo;
    juce::Component::SafePointer<juce::Component> listenedParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginMenuComponent)
};
