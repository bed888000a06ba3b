/* A stereo LV2 plug-in that passes its input through, with an X11 UI that
   refuses to start: its instantiate gives no handle, as a UI does that is
   asked for a plug-in it does not know. A host may not call such a UI at all,
   so each of the UI's functions ends the process when it is called. */
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <stdlib.h>
#include <string.h>

#define PLUGIN_URI "http://kestrum.test/plugins/refusing-ui#stereo"
#define UI_URI "http://kestrum.test/plugins/refusing-ui#ui"

typedef struct
{
    const float* in[2];
    float* out[2];
} Thru;

static LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* bundle,
                               const LV2_Feature* const* features)
{
    (void) descriptor;
    (void) rate;
    (void) bundle;
    (void) features;
    return calloc (1, sizeof (Thru));
}

static void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    Thru* thru = (Thru*) handle;

    if (port < 2)
        thru->in[port] = (const float*) data;
    else if (port < 4)
        thru->out[port - 2] = (float*) data;
}

static void run (LV2_Handle handle, uint32_t frames)
{
    Thru* thru = (Thru*) handle;

    for (int c = 0; c < 2; ++c)
        if (thru->out[c] != thru->in[c])
            memmove (thru->out[c], thru->in[c], frames * sizeof (float));
}

static void cleanup (LV2_Handle handle) { free (handle); }

static const LV2_Descriptor pluginDescriptor = { PLUGIN_URI, instantiate, connectPort, NULL, run, NULL, cleanup, NULL };

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &pluginDescriptor : NULL;
}

static LV2UI_Handle uiInstantiate (const LV2UI_Descriptor* descriptor, const char* pluginUri, const char* bundle,
                                   LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                                   const LV2_Feature* const* features)
{
    (void) descriptor;
    (void) pluginUri;
    (void) bundle;
    (void) write;
    (void) controller;
    (void) widget;
    (void) features;
    return NULL;
}

static void uiCleanup (LV2UI_Handle handle)
{
    (void) handle;
    abort();
}

static void uiPortEvent (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    (void) handle;
    (void) port;
    (void) size;
    (void) format;
    (void) buffer;
    abort();
}

static int uiIdle (LV2UI_Handle handle)
{
    (void) handle;
    abort();
}

static const LV2UI_Idle_Interface idleInterface = { uiIdle };

static const void* uiExtensionData (const char* uri)
{
    return strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : NULL;
}

static const LV2UI_Descriptor uiDescriptor = { UI_URI, uiInstantiate, uiCleanup, uiPortEvent, uiExtensionData };

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &uiDescriptor : NULL;
}
