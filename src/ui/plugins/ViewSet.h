#pragma once

#include "project/PluginWindowHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PluginContainer;
class PluginHeaderWindow;
class PluginWindowManager;

// A named arrangement of plug-in editor windows: which plug-ins have a window,
// where each stands and whether it is shown. Only the active set of the
// window manager holds open windows; a recall hands shared windows over to
// the incoming set, so a plug-in in both keeps its editor. Message thread.
class ViewSet : public ViewSetIdentity
{
public:
    // One plug-in's place in the arrangement, and its window while open.
    class ViewSetItem : public juce::ComponentListener
    {
    public:
        ViewSetItem (PluginContainer*, PluginWindowManager*);
        ~ViewSetItem() override;

        // Opens (or reuses) the window at the item's place; an item marked
        // hidden closes its window instead.
        void openWindow();
        void closeWindow();
        void createWindow (PluginContainer*);
        void setVisible (bool show);
        void setProcessor (PluginContainer*);
        void takeWindowFrom (ViewSetItem& other);

        PluginHeaderWindow* getWindow() const noexcept { return window.get(); }
        PluginContainer* getProcessor() const noexcept { return processor; }
        bool isHidden() const noexcept { return hidden; }
        void setHidden (bool shouldBeHidden) noexcept { hidden = shouldBeHidden; }
        juce::Rectangle<int> getStoredBounds() const noexcept { return { x, y, width, height }; }

        void loadFromValueTree (const juce::ValueTree&);
        void saveToValueTree (juce::ValueTree&) const;

        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    private:
        std::unique_ptr<PluginHeaderWindow> releaseWindow();
        void placeWindow();

        int x = 0, y = 0, width = 0, height = 0;
        bool hidden = false;
        bool placing = false; // the item moves its own window: its notifications are not the user's
        std::unique_ptr<PluginHeaderWindow> window;
        PluginContainer* processor;
        PluginWindowManager* manager;

        JUCE_DECLARE_NON_COPYABLE (ViewSetItem)
    };

    explicit ViewSet (PluginWindowManager* owner);
    ~ViewSet() override;

    const juce::String& getName() const noexcept override { return name; }
    void setName (const juce::String& newName) { name = newName; }
    int getId() const noexcept override { return id; }
    void setId (int newId) noexcept { id = newId; }
    PluginContainer* getRememberedPlugin() const noexcept { return rememberedPlugin; }
    void setRememberedPlugin (PluginContainer* plugin) noexcept { rememberedPlugin = plugin; }

    int getNumItems() const noexcept { return (int) items.size(); }
    ViewSetItem* getItem (int index) const noexcept;

    // The last item of the plug-in, or null.
    ViewSetItem* findItem (PluginContainer*) const;
    ViewSetItem* addItem (PluginContainer*);
    void showWindow (PluginContainer*);
    void setWindowVisible (PluginContainer*, bool show);
    void removeProcessor (PluginContainer*);
    void replaceProcessor (PluginContainer* old, PluginContainer* replacement);
    PluginHeaderWindow* getWindow (PluginContainer*) const;

    void hideAllWindows();
    void showAllWindows();
    void sendWindowsToBack();
    void bringWindowsToFront();
    void takeOverWindows (ViewSet& outgoing);

    void loadFromValueTree (const juce::ValueTree&, bool openWindows, bool readId);
    void saveToValueTree (juce::ValueTree&) const;

    // A fresh id from the millisecond counter, never negative.
    static int createId();

private:
    PluginContainer* rememberedPlugin = nullptr; // not stored
    juce::String name;
    std::vector<std::unique_ptr<ViewSetItem>> items;
    PluginWindowManager* owner;
    int id;

    JUCE_DECLARE_NON_COPYABLE (ViewSet)
};
