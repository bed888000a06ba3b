# The framework's X11 windows (JUCE 7.0.5) keep the keyboard's modifiers
# from the modifier keys' own press and release events alone. A release it
# never sees leaves the modifier held for every later key: the keys that open
# a window are released once the new window has the focus, and on a loaded
# machine their release events to the window they were typed into went
# unseen (seen: Control held on, so that Escape in the "New Template" window
# read as Ctrl+Escape and left it open, and Shift+Escape as Ctrl+Shift+Escape).
# The same follows a modifier released in another program.
#
# The mend takes the modifiers from each key press as the server tells them
# (the event's state: which of Shift, Control and Alt were held as the key
# went down); the pressed key itself, when it is a modifier, is added as
# before.
set(kestrum_key_modifiers_old [=[void XWindowSystem::handleKeyPressEvent (LinuxComponentPeer* peer, XKeyEvent& keyEvent) const
{
    auto oldMods = ModifierKeys::currentModifiers;
    Keys::refreshStaleModifierKeys();
]=])
set(kestrum_key_modifiers_new [=[void XWindowSystem::handleKeyPressEvent (LinuxComponentPeer* peer, XKeyEvent& keyEvent) const
{
    auto oldMods = ModifierKeys::currentModifiers;
    Keys::refreshStaleModifierKeys();

    // The modifiers held as this key went down, as the server tells them: a
    // modifier whose release went unseen sticks no longer.
    {
        int held = 0;

        if ((keyEvent.state & ShiftMask) != 0)
            held |= ModifierKeys::shiftModifier;

        if ((keyEvent.state & ControlMask) != 0)
            held |= ModifierKeys::ctrlModifier;

        if ((keyEvent.state & Mod1Mask) != 0)
            held |= ModifierKeys::altModifier;

        ModifierKeys::currentModifiers = ModifierKeys::currentModifiers
                                             .withoutFlags (ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier)
                                             .withFlags (held);
    }
]=])

kestrum_mend_juce_file(juce_gui_basics native/x11/juce_linux_XWindowSystem.cpp
    kestrum_key_modifiers_old kestrum_key_modifiers_new)
