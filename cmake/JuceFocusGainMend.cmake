# A window of the framework's (JUCE 7.0.5) that gets the system's focus back
# gives the keyboard to the component that had it when the window lost the
# focus (ComponentPeer::handleFocusGain). A click into a text field of a
# window that had lost the focus (to a combo box's pop-up, a menu, another
# window) first asks the system for the focus, then gives the field the
# keyboard at once; the focus event arrives only after that and hands the
# keyboard back to the component of before, the combo box. The field shows no
# caret, and what the user types goes to the window's command keys instead: a
# space typed into an address fires the next cue.
#
# The mend leaves the keyboard where it is when a component of the window took
# it while the focus event was on its way.
set(kestrum_focus_gain_old [=[void ComponentPeer::handleFocusGain()
{
    if (component.isParentOf (lastFocusedComponent)]=])
set(kestrum_focus_gain_new [=[void ComponentPeer::handleFocusGain()
{
    // A component of this window took the keyboard (a click into it) while
    // the focus event was on its way: it keeps it.
    if (Component::currentlyFocusedComponent == &component || component.isParentOf (Component::currentlyFocusedComponent))
        return;

    if (component.isParentOf (lastFocusedComponent)]=])

# The framework tells its focus listeners of a new keyboard focus later, from
# the message queue, and a key the system delivers first goes to the newly
# focused component before they know of it. The program's listeners give the
# panic stop its keys in every window and field: a Shift+Escape typed as a
# name dialog opened on a loaded machine reached the dialog's field unheard,
# and the field took it for Escape, which closed the dialog as Cancel and left
# the show running. A key is handled only once the listeners know where the
# focus is.
set(kestrum_focus_keys_old [=[bool ComponentPeer::handleKeyPress (const KeyPress& keyInfo)
{
    bool keyWasUsed = false;
]=])
set(kestrum_focus_keys_new [=[bool ComponentPeer::handleKeyPress (const KeyPress& keyInfo)
{
    // The focus listeners learn of a focus change the key may follow.
    Desktop::getInstance().handleUpdateNowIfNeeded();

    bool keyWasUsed = false;
]=])

kestrum_mend_juce_file(juce_gui_basics windows/juce_ComponentPeer.cpp
    kestrum_focus_gain_old kestrum_focus_gain_new
    kestrum_focus_keys_old kestrum_focus_keys_new)
