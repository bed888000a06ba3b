#include "ui/toolkit/windows/PaintWhileBusy.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>

 #include <algorithm>
#endif

PaintWhileBusy::~PaintWhileBusy()
{
#if JUCE_LINUX || JUCE_BSD
    if (display != nullptr)
        XCloseDisplay (display);
#endif
}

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

    if (display == nullptr)
        display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto windowId = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    bool shown = false;

    // 24-bit true colour with the usual masks takes the ARGB pixels as they
    // are. Asked once per window: each question waits for the server.
    if (windowId != (::Window) fillableWindow)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, windowId, &attributes) == 0 || attributes.depth < 24 || attributes.visual == nullptr
            || attributes.visual->red_mask != 0xff0000 || attributes.visual->green_mask != 0xff00
            || attributes.visual->blue_mask != 0xff)
            return false;

        fillableWindow = (unsigned long) windowId;
        visual = attributes.visual;
        depth = attributes.depth;
        lastPixels.clear();
    }

    {
        const auto snapshot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        const juce::Image::BitmapData bitmap (snapshot, juce::Image::BitmapData::readOnly);
        std::vector<juce::uint32> pixels ((size_t) (width * height));

        // An ARGB snapshot already holds the words the visual takes, a line at
        // a time; other formats go pixel by pixel.
        for (int y = 0; y < height; ++y)
        {
            auto* line = pixels.data() + (size_t) (y * width);

            if (bitmap.pixelFormat == juce::Image::ARGB)
            {
                const auto* source = reinterpret_cast<const juce::uint32*> (bitmap.getLinePointer (y));

                for (int x = 0; x < width; ++x)
                    line[x] = source[x] | 0xff000000u;
            }
            else
            {
                for (int x = 0; x < width; ++x)
                    line[x] = bitmap.getPixelColour (x, y).getARGB() | 0xff000000u;
            }
        }

        // Only the lines that changed since the last picture travel: the
        // step's name and the bar, not the whole window at every step.
        auto first = 0, last = height - 1;

        if (lastPixels.size() == pixels.size())
        {
            const auto sameLine = [&] (int y)
            {
                const auto start = (size_t) (y * width);
                return std::equal (pixels.begin() + (std::ptrdiff_t) start, pixels.begin() + (std::ptrdiff_t) (start + (size_t) width),
                                   lastPixels.begin() + (std::ptrdiff_t) start);
            };

            while (first <= last && sameLine (first))
                ++first;

            while (last >= first && sameLine (last))
                --last;
        }

        shown = first > last;

        if (! shown)
        {
            if (auto* image = XCreateImage (display, static_cast<Visual*> (visual), (unsigned int) depth, ZPixmap, 0,
                                            reinterpret_cast<char*> (pixels.data()), (unsigned int) width,
                                            (unsigned int) height, 32, 0))
            {
                auto gc = XCreateGC (display, windowId, 0, nullptr);
                XPutImage (display, windowId, gc, image, 0, first, 0, first, (unsigned int) width, (unsigned int) (last - first + 1));
                XFreeGC (display, gc);
                image->data = nullptr; // the pixels belong to the vector
                XDestroyImage (image);
                shown = true;
                lastPixels.swap (pixels);
            }
        }
    }

    // The picture is on the screen when this returns.
    XSync (display, False);
    return shown;
#else
    return false;
#endif
}
