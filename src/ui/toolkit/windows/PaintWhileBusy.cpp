#include "ui/toolkit/windows/PaintWhileBusy.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>

 #include <vector>
#endif

bool PaintWhileBusy::showNow (juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr || ! window.isVisible())
        return false;

    // The framework's own path, for whenever it is free to paint.
    peer->performAnyPendingRepaintsNow();

#if JUCE_LINUX || JUCE_BSD
    const auto width = window.getWidth(), height = window.getHeight();

    // A scaled window's pixels are not the component's: leave it to the framework.
    if (width <= 0 || height <= 0 || peer->getBounds().getWidth() != width)
        return false;

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto windowId = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    XWindowAttributes attributes {};
    bool shown = false;

    // 24-bit true colour with the usual masks takes the ARGB pixels as they are.
    if (XGetWindowAttributes (display, windowId, &attributes) != 0 && attributes.depth >= 24
        && attributes.visual != nullptr && attributes.visual->red_mask == 0xff0000
        && attributes.visual->green_mask == 0xff00 && attributes.visual->blue_mask == 0xff)
    {
        const auto snapshot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        const juce::Image::BitmapData bitmap (snapshot, juce::Image::BitmapData::readOnly);
        std::vector<juce::uint32> pixels ((size_t) (width * height));

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[(size_t) (y * width + x)] = bitmap.getPixelColour (x, y).getARGB() | 0xff000000u;

        if (auto* image = XCreateImage (display, attributes.visual, (unsigned int) attributes.depth, ZPixmap, 0,
                                        reinterpret_cast<char*> (pixels.data()), (unsigned int) width,
                                        (unsigned int) height, 32, 0))
        {
            auto gc = XCreateGC (display, windowId, 0, nullptr);
            XPutImage (display, windowId, gc, image, 0, 0, 0, 0, (unsigned int) width, (unsigned int) height);
            XFreeGC (display, gc);
            image->data = nullptr; // the pixels belong to the vector
            XDestroyImage (image);
            shown = true;
        }
    }

    XSync (display, False);
    XCloseDisplay (display);
    return shown;
#else
    return false;
#endif
}
