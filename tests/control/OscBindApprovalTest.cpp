/*
 * Checks that an OSC bind address found in saved state is honoured only after the user has
 * approved it, for controllers and for cue lists. Each test writes an address into a state tree,
 * loads it and looks at the address in use, the alerts raised and the address saved again. It then
 * calls the setter, which is the approving step, and loads the same tree once more. The order
 * matters: the checks for loopback hold only while nothing has been approved in the fixture's
 * settings.
 */
#include "ControllerRig.h"
#include "OscTools.h"
#include "control/osc/CompanionController.h"
#include "control/osc/OSCcontroller.h"
#include "control/osc/OscBindApproval.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "support/TemporarySettings.h"

#include <gtest/gtest.h>

#include <juce_osc/juce_osc.h>

using namespace osctools;

namespace
{
// The model with a settings store of its own: nothing is approved yet.
struct BindApproval : ::testing::Test, ControllerRig
{
    // gtest builds a new fixture for each test, so an approval given in one test does not carry
    // over into the next.
    TemporarySettings settings;

    int alertsNaming (const juce::String& address) const
    {
        int n = 0;

        for (const auto& alert : alerts)
            if (alert.contains (address))
                ++n;

        return n;
    }
};

juce::ValueTree oscControllerTree (int port, const juce::String& bindAddress)
{
    // The tree starts from the state a real controller saves, so it holds the control that heardOn
    // moves.
    OSCcontroller source (nullptr);
    auto* fader = static_cast<OSCcontrol*> (source.createControl (KsControl::fader));
    fader->setAddress ("/fader");
    juce::ValueTree tree ("KSController");
    source.saveState (tree);
    tree.setProperty ("OSCInPort", port, nullptr);
    // Written straight into the tree, because setBindAddress would approve the address and spoil
    // the starting point.
    tree.setProperty ("OSCBindIp", bindAddress, nullptr);
    return tree;
}

void writeControllerFile (const juce::ValueTree& tree, const juce::File& file)
{
    // The stream closes when the function returns, so the data is on file before a caller loads
    // it. It appends to an existing file, so pass a path that is new or empty.
    juce::FileOutputStream out (file);
    tree.writeToStream (out);
}

// Whether a message sent to another local address than 127.0.0.1 moves the
// controller's first control: only an input open beyond loopback hears it.
bool heardOn (const juce::String& localAddress, OSCcontroller& controller)
{
    // The controller needs at least one control, and the first must listen to "/fader".
    auto* fader = controller.getControl (0);
    FeedbackRecorder recorder;
    fader->addListener (&recorder);
    juce::OSCSender sender;
    sender.connect (localAddress, controller.getReceivePort());
    // A lost datagram is not reported to the sender, so the message goes out again on each poll.
    // An answer of false costs the whole wait.
    const bool heard = pumpMessagesUntil ([&] {
        sender.send (juce::OSCMessage (juce::OSCAddressPattern ("/fader"), 0.5f));
        return ! recorder.inputs.empty();
    }, 300);
    // The recorder is a local, so it must be detached before it goes out of scope.
    fader->removeListener (&recorder);
    return heard;
}
} // namespace

TEST_F (BindApproval, AFileOpensAnOscInputBeyondLoopbackOnlyWhereTheUserApprovedTheAddress)
{
    const int port = freeUdpPort (47100 + juce::Random::getSystemRandom().nextInt (500));
    const auto tree = oscControllerTree (port, "0.0.0.0");
    juce::TemporaryFile file (".ctrl2");
    writeControllerFile (tree, file.getFile());

    auto* fromFile = dynamic_cast<OSCcontroller*> (manager().loadControllerFromFile (file.getFile()));
    ASSERT_NE (fromFile, nullptr);
    EXPECT_EQ (fromFile->getBindAddress(), OSCcontroller::loopbackAddress);
    // Asserted before heardOn, since an input that is not open would also hear nothing and make
    // the next check pass for the wrong reason.
    ASSERT_TRUE (fromFile->isReceiverConnected()) << fromFile->getReceiverStatus();
    EXPECT_FALSE (heardOn ("127.0.0.2", *fromFile));
    EXPECT_EQ (alertsNaming ("0.0.0.0"), 1) << alerts.joinIntoString ("\n");

    // Saved again, the file still asks for what it asked for.
    juce::ValueTree saved ("KSController");
    fromFile->saveState (saved);
    EXPECT_EQ (saved.getProperty ("OSCBindIp").toString(), "0.0.0.0");

    // The same address from a project, for a Companion preset too: loopback,
    // and the user is not told again.
    auto companion = oscControllerTree (0, "0.0.0.0");
    // Changing the type makes the same OSC state load as a Companion controller, so both kinds are
    // held to one approval.
    companion.setProperty ("ControllerType", CompanionController::typeName, nullptr);
    auto* preset = dynamic_cast<OSCcontroller*> (manager().createControllerFromTree (companion, true));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getBindAddress(), OSCcontroller::loopbackAddress);
    EXPECT_EQ (alertsNaming ("0.0.0.0"), 1);

    // Broadcast and multicast addresses are never bound, whoever asks.
    for (auto* address : { "255.255.255.255", "224.0.0.251", "239.1.2.3" })
    {
        // Both ways in are tried for each address: the setter must return false, and a tree that
        // asks for it must end on loopback.
        EXPECT_FALSE (preset->setBindAddress (address)) << address;
        auto* loaded = dynamic_cast<OSCcontroller*> (manager().createControllerFromTree (oscControllerTree (0, address), true));
        EXPECT_EQ (loaded->getBindAddress(), OSCcontroller::loopbackAddress) << address;
    }

    // The user opens an input to the network on this machine: from then on
    // files may ask for that address here.
    ASSERT_TRUE (preset->setBindAddress ("0.0.0.0"));
    EXPECT_TRUE (settings.get().getValue (oscInput::approvedBindAddressesKey).contains ("0.0.0.0"));
    // The reload asks for the same port, so the first controller has to release it before the
    // second can connect.
    manager().removeController (fromFile);
    auto* approved = dynamic_cast<OSCcontroller*> (manager().loadControllerFromFile (file.getFile()));
    ASSERT_NE (approved, nullptr);
    EXPECT_EQ (approved->getBindAddress(), "0.0.0.0");
    ASSERT_TRUE (approved->isReceiverConnected()) << approved->getReceiverStatus();
    EXPECT_TRUE (heardOn ("127.0.0.2", *approved));
}

TEST_F (BindApproval, ACueListFromAFileListensOnLoopbackUntilItsAddressIsApproved)
{
    auto& cues = *data->getCueListManager();
    auto& source = *cues.addCueList();
    juce::ValueTree tree ("CueList");
    source.saveState (tree);
    // This address lies in the loopback block but is not the default one, so it needs approval
    // like any other.
    tree.setProperty ("OscAddress", "127.0.0.3", nullptr);

    auto& loaded = *cues.addCueList();
    loaded.loadState (tree, true);
    EXPECT_EQ (loaded.getOscBindAddress(), CueList::loopbackAddress);
    EXPECT_EQ (alertsNaming ("127.0.0.3"), 1) << alerts.joinIntoString ("\n");

    juce::ValueTree saved ("CueList");
    loaded.saveState (saved);
    EXPECT_EQ (saved.getProperty ("OscAddress").toString(), "127.0.0.3");

    // Approved through a different list than the one loaded next, which shows that approval
    // belongs to the address and not to the list that asked.
    ASSERT_TRUE (source.setOscBindAddress ("127.0.0.3"));
    auto& again = *cues.addCueList();
    again.loadState (tree, true);
    EXPECT_EQ (again.getOscBindAddress(), "127.0.0.3");
}
