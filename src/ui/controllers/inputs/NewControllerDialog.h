#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DataModule;
class KsController;

// The modal "New Midi Controller" / "New OSC Controller" dialog: an unbound
// settings panel of the protocol in a window of its own, centred over the
// window the user works in. OK returns what writes the panel's choices into
// the new controller; Cancel, Escape, the close box, an unknown protocol or
// no screen return an empty function, and nothing is made.
//
// With a window of the program kept on top (the controllers window), the
// dialog stays on top as well: a modal box behind it would leave nothing to
// click. Message thread.
namespace NewControllerDialog
{
std::function<void (KsController&)> ask (DataModule& data, const juce::String& title, const juce::String& protocol);
} // namespace NewControllerDialog
