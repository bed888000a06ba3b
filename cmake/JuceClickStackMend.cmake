# The framework's Linux window decides whether a point of it is its own (a
# click, the pointer's position) from its own list of windows (JUCE 7.0.5,
# LinuxComponentPeer::contains): any window later in that list that spans
# the point takes it, and an always-on-top window always stands later than
# any other. That list is not how the X server stacks the windows. A window
# shown in front of an always-on-top one (the program's notice over the
# "Controllers" window) therefore lost every click inside the other's area:
# its buttons and title bar's close did nothing although the user saw them
# in front. The mend asks the X server which top-level window it shows at
# the point, as it does when it delivers the click.
set(kestrum_click_stack_old [=[        if (! bounds.withZeroOrigin().contains (localPos))
            return false;

        for (int i = Desktop::getInstance().getNumComponents(); --i >= 0;)
        {
            auto* c = Desktop::getInstance().getComponent (i);

            if (c == &component)
                break;

            if (! c->isVisible())
                continue;

            auto* otherPeer = c->getPeer();
            jassert (otherPeer == nullptr || dynamic_cast<LinuxComponentPeer*> (c->getPeer()) != nullptr);

            if (auto* peer = static_cast<LinuxComponentPeer*> (otherPeer))
                if (peer->contains (globalToLocal (*peer, localToGlobal (*this, localPos.toFloat())).roundToInt(), true))
                    return false;
        }
]=])
set(kestrum_click_stack_new [=[        if (! bounds.withZeroOrigin().contains (localPos))
            return false;

        // The window the X server stacks on top at the point has it.
        if (! isTopLevelShownAt ((localPos.toFloat() * currentScaleFactor).roundToInt()))
            return false;
]=])
set(kestrum_click_stack_helper_old [=[    void toFront (bool makeActive) override
    {]=])
set(kestrum_click_stack_helper_new [=[    // Whether the top-level window the X server shows at the point (in this
    // window's physical pixels) is this one, or the frame a window manager
    // put round it. True when the server cannot say.
    bool isTopLevelShownAt (Point<int> physicalPos) const
    {
        auto* x11 = X11Symbols::getInstance();
        auto* display = XWindowSystem::getInstance()->getDisplay();

        if (display == nullptr)
            return true;

        XWindowSystemUtilities::ScopedXLock xLock;
        const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));
        int rootX = 0, rootY = 0, unusedX = 0, unusedY = 0;
        ::Window child = 0, shown = 0;

        if (! x11->xTranslateCoordinates (display, windowH, root, physicalPos.x, physicalPos.y, &rootX, &rootY, &child)
            || ! x11->xTranslateCoordinates (display, root, root, rootX, rootY, &unusedX, &unusedY, &shown)
            || shown == None)
            return true;

        for (auto window = windowH;;)
        {
            if (window == shown)
                return true;

            ::Window windowRoot = 0, parent = 0, * children = nullptr;
            unsigned int numChildren = 0;

            if (! x11->xQueryTree (display, window, &windowRoot, &parent, &children, &numChildren))
                return true;

            if (children != nullptr)
                x11->xFree (children);

            if (parent == None || parent == root)
                return false;

            window = parent;
        }
    }

    void toFront (bool makeActive) override
    {]=])

kestrum_mend_juce_file(juce_gui_basics native/juce_linux_Windowing.cpp
    kestrum_click_stack_old kestrum_click_stack_new
    kestrum_click_stack_helper_old kestrum_click_stack_helper_new)
