# The framework's Linux window puts a window behind another (JUCE 7.0.5,
# XWindowSystem::toBehind) by restacking the two in the order { window,
# other }; the X server stacks such a list from the top down, so the window
# goes in front of the other instead. Whenever the framework brings its modal
# windows forward (a click on a window that a modal box blocks), every window
# under the top one therefore ends above it: a question that a dialog asks
# (the shortcut editor's "re-assign this key?") disappears under that dialog,
# its buttons out of reach while it still holds the program. The mend lists
# the other window first.
set(kestrum_to_behind_old [=[    Window newStack[] = { topLevelA, topLevelB };]=])
set(kestrum_to_behind_new [=[    // Top down: the window goes right under the other one.
    Window newStack[] = { topLevelB, topLevelA };]=])

kestrum_mend_juce_file(juce_gui_basics native/x11/juce_linux_XWindowSystem.cpp
    kestrum_to_behind_old kestrum_to_behind_new)
