#include "ToneShow.h"
#include "support/JackListener.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

// The built program with a show and the editor of an x42 LV2 plug-in, which
// draws itself through OpenGL in a window of its own: the user clicks into
// the editor, which takes the keys, then hides it by a key with the pointer
// over the main window. The keys go to the main window, so the GO key pressed
// next plays the next cue, as a JACK client hears.
namespace
{
constexpr auto x42EqualizerUri = "http://gareus.org/oss/lv2/fil4#stereo";

class PluginEditorKeysAppTest : public toneshow::AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();

        if (IsSkipped() || HasFailure())
            return;

        juce::LV2PluginFormat lv2;
        juce::OwnedArray<juce::PluginDescription> found;
        lv2.findAllTypesForFile (found, x42EqualizerUri);

        if (found.isEmpty())
            KS_MISSING_DEPENDENCY() << "x42-plugins is not installed: " << x42EqualizerUri;
        else
        {
            editorName = found.getFirst()->name + "UI";
            start ("editor-keys", *found.getFirst());
        }
    }

    // Real key strokes to wherever the keys are, as the operator types them.
    static void typeKey (const juce::String& key) { ui::runTool ({ "xdotool", "key", "--clearmodifiers", key }); }

    unsigned long editorWindow() const
    {
        const auto found = app->findWindowsNamed (editorName);
        return found.isEmpty() ? 0ul : found.getFirst();
    }

    juce::String editorName;
};
} // namespace

// Ctrl+E ("Show/Hide selected plugin") and Ctrl+T ("Toggle Plugin Windows")
// each hide the editor the user has clicked into.
TEST_F (PluginEditorKeysAppTest, AnEditorHiddenByItsKeyLeavesTheKeysWithTheMainWindow)
{
    JackListener listener (jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();
    osctools::oscsend (oscPort, { "/Command/PluginWindows/SelectNextPlugin" });

    for (auto* hideKey : { "ctrl+e", "ctrl+t" })
    {
        SCOPED_TRACE (hideKey);
        osctools::oscsend (oscPort, { "/Command/PluginWindows/ShowHideselectedplugin" });
        ASSERT_TRUE (ui::pumpUntil ([&] { return editorWindow() != 0; }, 30000)) << "the editor did not open";

        // A click into the editor gives it the keys (where it stands is read
        // anew before each click).
        juce::Rectangle<int> editor;
        ASSERT_TRUE (ui::pumpUntil ([&] {
            editor = readWindowGeometry (editorWindow()).toRectangle();
            ui::clickAt (editor.getCentreX(), editor.getCentreY());
            return windowWithTheKeys() != mainWindow && windowWithTheKeys() != 0;
        },
                                    20000))
            << "the click left the keys with " << windowWithTheKeys() << " (the main window " << mainWindow << ", the editor "
            << editorWindow() << " at " << editor.toString() << "; under the pointer: "
            << ui::runTool ({ "xdotool", "getmouselocation" }).trim() << ")";

        // The pointer over the main window, clear of the editor.
        const auto main = readWindowGeometry (mainWindow).toRectangle();
        ui::runTool ({ "xdotool", "mousemove", juce::String (main.getX() + 60), juce::String (main.getBottom() - 60) });
        typeKey (hideKey);
        ASSERT_TRUE (ui::pumpUntil ([&] { return editorWindow() == 0; }, 20000)) << "the editor stayed";
        EXPECT_TRUE (ui::pumpUntil ([&] { return windowWithTheKeys() == mainWindow; }, 10000)) << "the keys are with " << windowWithTheKeys();

        ASSERT_TRUE (ui::pumpUntil ([&] { return listener.isQuietFor (20); }, 20000)) << "silent before GO";
        listener.forget();
        typeKey (toneshow::goKey);
        EXPECT_TRUE (ui::pumpUntil ([&] { return listener.heard (0) && listener.heard (1); }, 15000)) << "the GO key played nothing";

        if (HasFailure())
            return;

        typeKey ("shift+Escape");
    }
}
