/*
 * Saves a project while the device runs at 256 samples, rewrites the stored buffer size to 1024
 * and opens the file again, once for each of three pairs of silent setting and scripted answer.
 * The questions the rig's user recorded and the device's size afterwards decide the result. All of
 * it needs a running JACK server.
 */
#include "ProjectRig.h"
#include "project/files/ProjectStream.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

using namespace projecttest;

namespace
{
int currentBufferSize (ProjectRig& rig)
{
    auto* device = rig.data->getAudioCore()->getCurrentAudioDevice();
    return device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
}

// A failed ASSERT returns from this helper only; the test then goes on with the file as it was.
void setStoredBufferSize (const juce::File& file, int samples)
{
    juce::String error;
    auto root = ProjectStream::read (file, error);
    ASSERT_TRUE (root.isValid()) << error;
    root.getChildWithName ("projectSettings").setProperty ("BufferSize", samples, nullptr);
    ASSERT_TRUE (SafeValueTreeFile::write (root, file, error)) << error;
}
} // namespace

// A project saved at another buffer size than the running device's offers to
// change it, unless the load is silent; a size the device refuses is said so.
TEST (ProjectLoadJack, AnotherStoredBufferSizeIsOfferedUnlessTheLoadIsSilent)
{
    JackServer jack;

    if (! jack.isRunning())
        KS_MISSING_DEPENDENCY() << jack.getProblem();

    const struct
    {
        bool silent;
        bool answer;
        bool expectQuestion;
    } cases[] = {
        { false, false, true },
        { false, true, true },
        { true, true, false },
    };

    for (const auto& c : cases)
    {
        ProjectRig rig;
        const auto state = JackServer::makeAudioSettings (256);
        const auto error = rig.data->getAudioCore()->restoreDeviceState (state.get());
        ASSERT_TRUE (error.isEmpty()) << error;
        ASSERT_EQ (currentBufferSize (rig), 256);

        const auto show = rig.file ("Show.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
        // Only the file changes. The device stays at 256, which makes the mismatch.
        setStoredBufferSize (show, 1024);

        rig.settings.get().setValue ("silentProjectLoad", c.silent);
        rig.user.yesNoAnswer = c.answer;
        rig.user.asked.clear();
        ASSERT_TRUE (rig.project().closeProject (show));

        EXPECT_EQ (rig.user.asked.contains ("Audio Buffer Size Mismatch"), c.expectQuestion);
        const int size = currentBufferSize (rig);

        // After a yes, either the device runs at 1024 or the user was warned. The silent case must
        // stay at 256 although its scripted answer is yes.
        if (c.expectQuestion && c.answer)
            EXPECT_TRUE (size == 1024 || rig.user.asked.contains ("warning: Can't set buffer size")) << size;
        else
            EXPECT_EQ (size, 256);
    }
}
