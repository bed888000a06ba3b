#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the OSC remote-control interface reaches beyond the model: the
// application's commands and the view sets of the plug-in window manager.
// The application shell fills it at start-up and clears it on the way out;
// without a user interface it stays empty, and messages that need it do
// nothing.
//
// Message thread only.
struct OscRemoteHost
{
    juce::ApplicationCommandManager* commands = nullptr;

    // The commands that end or replace the show (quit, close, new, open):
    // only their exact address runs them, never a pattern with wildcards,
    // which one stray datagram may send to every command at once.
    juce::Array<juce::CommandID> exactAddressOnly;

    std::function<int()> numViewSets;
    std::function<juce::String (int index)> viewSetName;
    std::function<int()> activeViewSet; // -1 when none
    std::function<void (int index)> recallViewSet;

    // Sends "ViewSetAdded", "ViewSetRemoved", "ViewSetsClear",
    // "ViewSetRename" and "ViewSetRecalled"; controllers made while it is
    // set listen to it for their whole life, so it must outlive them.
    juce::ActionBroadcaster* viewSetEvents = nullptr;

    bool hasViewSets() const { return numViewSets != nullptr && viewSetName != nullptr && recallViewSet != nullptr; }

    static OscRemoteHost& get();
};
