#pragma once

#include <juce_data_structures/juce_data_structures.h>

class KsProcessorBase;

// A view set of the plug-in windows as the model sees it: the id a layout cue
// stores and recalls it by (PluginWindowHost::recallViewSetById) and the name
// the cue is called after. The window manager's view sets are these.
// Message thread.
class ViewSetIdentity
{
public:
    virtual ~ViewSetIdentity() = default;

    virtual int getId() const noexcept = 0;
    virtual const juce::String& getName() const noexcept = 0;
};

// What the model asks of the plug-in editor windows and their view sets. The
// windows belong to the user interface, which installs its window manager in
// the data module (DataModule::setPluginWindows) for as long as it exists;
// without one the model runs on, and asks that need windows do nothing. This
// keeps the model free of any display.
//
// Message thread only.
class PluginWindowHost
{
public:
    virtual ~PluginWindowHost() = default;

    // The processor's window in the active view set; anything that is not a
    // plug-in is ignored.
    virtual void showPluginWindow (KsProcessorBase*) = 0;
    virtual void closePluginWindow (KsProcessorBase*) = 0;
    virtual void togglePluginWindow (KsProcessorBase*) = 0;
    virtual bool isPluginWindowOpen (KsProcessorBase*) const = 0;
    virtual void hideAllPluginWindows() = 0;

    // In every view set: the old plug-in's window closes and its place in the
    // arrangement passes to the replacement.
    virtual void replaceProcessor (KsProcessorBase* old, KsProcessorBase* replacement) = 0;

    // A project closing leaves one empty view set behind.
    virtual void clearViewSets() = 0;
    virtual void recallViewSet (int index) = 0;
    virtual void recallViewSetById (int id) = 0;

    // The project's "WindowManager" section.
    virtual void saveToValueTree (juce::ValueTree&) = 0;
    virtual void loadFromValueTree (const juce::ValueTree&) = 0;

    // Delivers the change message the calls above may have left pending, so
    // that a close or a load can tell its own changes from the user's.
    virtual void deliverPendingChanges() = 0;
};
