/*
 * Lets tests exercise snapshot lists without a hosted plug-in or a person at the dialogs. A
 * snapshot carries one float between a processor's input gain and a ValueTree; the list builds its
 * items from another snapshot, a file or a tree, hands them to appendSnapshot and then sends a
 * change message. The dialog script swaps shared static functions for lambdas that answer from its
 * fields and log what was asked, so it has to be alive while the code under test runs.
 */
#pragma once

#include "processors/KsProcessorBase.h"
#include "processors/snapshots/SnapshotDialogs.h"
#include "processors/snapshots/SnapshotListBase.h"
#include "project/files/FileFailure.h"

#include <optional>

// A snapshot of the test suite's own: it stores the processor's input gain,
// which every processor has, so the list operations can be seen to capture
// and recall without a hosted plug-in.
class TestSnapshot : public SnapshotBase
{
public:
    // Nothing is compared, so whatever processor is passed counts as a match.
    void checkType (KsProcessorBase&) override { typeMatches = true; }

    void capture (KsProcessorBase& processor, bool askConfirmation, bool) override
    {
        // Declining returns before the first assignment, so the earlier gain, owner and time all
        // stay. Without askConfirmation the question is never put.
        if (askConfirmation && ! confirmUpdate())
            return;

        gain = processor.getInputGain();
        ownerId = processor.getProcessorId();
        updateTime = juce::Time::currentTimeMillis();
    }

    // The filter is not consulted: the gain is set whatever the filter selects.
    void recall (KsProcessorBase& processor, bool, const ParameterFilter*) override { processor.setInputGain (gain); }

    juce::ValueTree writeToValueTree() override
    {
        // ownerId and updateTime are not stored, so they do not survive a round trip through the
        // tree.
        juce::ValueTree tree ("TestSnapshot");
        tree.setProperty ("name", name, nullptr);
        // juce::var has no unsigned 32-bit type. Widening keeps an id of 3000000000 as that
        // number, where a plain int would make it -1294967296; reading narrows it again.
        tree.setProperty ("uId", (juce::int64) uId, nullptr);
        tree.setProperty ("gain", gain, nullptr);
        return tree;
    }

    void readFromValueTree (const juce::ValueTree& tree, bool readUid) override
    {
        if (! tree.hasType ("TestSnapshot"))
            return;

        name = tree["name"].toString();
        gain = (float) tree["gain"];

        // Without readUid the object keeps the id it already has.
        if (readUid)
            uId = (juce::uint32) (juce::int64) tree["uId"];
    }

    // No parameters are reported, so a fade has nothing to step through and leaves the input gain
    // alone.
    void fadeStep (KsProcessorBase&, juce::Array<float>, const ParameterFilter*) override {}
    int getNumParameters() override { return 0; }
    double getParameterValue (int) override { return 0.0; }

    float gain = 0.0f;
};

class TestSnapshotList : public SnapshotListBase
{
public:
    using SnapshotListBase::SnapshotListBase;

    void pasteSnapshot (SnapshotBase* snapshot) override
    {
        auto* source = dynamic_cast<TestSnapshot*> (snapshot);

        // The cast also gives null for a null argument. A snapshot already in this list is
        // refused, and neither case sends a change message.
        if (source == nullptr || snapshots.contains (source))
            return;

        auto copy = std::make_unique<TestSnapshot>();
        // Name and gain are copied but not the uId, so the source's id is not duplicated here.
        copy->setName (source->getName());
        copy->gain = source->gain;
        appendSnapshot (std::move (copy));
        sendChangeMessage();
    }

    void saveSnapshotToFile (int index) override
    {
        if (auto* snapshot = getSnapshot (index))
            saveSnapshotTreeToFile (snapshot->writeToValueTree());
    }

    void loadSnapshotFile (const juce::File& file) override
    {
        const auto tree = readSnapshotFile (file, "TestSnapshot");

        // Leaving here keeps the list as it was and sends no message.
        if (! tree.isValid())
            return;

        auto snapshot = createSnapshotObject();
        snapshot->readFromValueTree (tree, true);
        appendSnapshot (std::move (snapshot));
        sendChangeMessage();
    }

    juce::ValueTree writeToValueTree() override
    {
        juce::ValueTree tree ("TestSnapshotList");

        for (auto* snapshot : snapshots)
            tree.appendChild (snapshot->writeToValueTree(), nullptr);

        return tree;
    }

    void readFromValueTree (const juce::ValueTree& tree, bool readUids) override
    {
        // This has to come before clearSnapshots, or an invalid tree would empty the list.
        if (! tree.isValid())
            return;

        clearSnapshots();

        for (const auto& child : tree)
        {
            if (! child.hasType ("TestSnapshot"))
                continue;

            auto snapshot = createSnapshotObject();
            snapshot->readFromValueTree (child, readUids);
            // The flag goes to both calls, so reading and appending agree on whether the stored id
            // counts.
            appendSnapshot (std::move (snapshot), readUids);
        }

        // Sent even if no child matched, because the old snapshots are gone by then.
        sendChangeMessage();
    }

    std::unique_ptr<SnapshotBase> createSnapshotObject() override { return std::make_unique<TestSnapshot>(); }

    juce::StringArray getNames() const
    {
        juce::StringArray names;

        for (auto* snapshot : snapshots)
            names.add (snapshot->getName());

        return names;
    }
};

// Answers the snapshot dialogs and records the file failures for one test,
// and puts the program's own dialogs back afterwards.
struct ScriptedSnapshotDialogs
{
    // The initialisers save the current functions before the body replaces them. The lambdas hold
    // this, so the object must stay where it was built.
    ScriptedSnapshotDialogs()
        : previousAskName (SnapshotDialogs::askName),
          previousConfirm (SnapshotDialogs::confirm),
          previousSave (SnapshotDialogs::chooseFileToSave),
          previousOpen (SnapshotDialogs::chooseFileToOpen),
          previousInform (SnapshotDialogs::inform),
          previousAlert (FileFailure::showAlert)
    {
        SnapshotDialogs::askName = [this] (const juce::String& title, const juce::String&, juce::String& name)
        {
            // Logged before the answer overwrites name, so the entry shows the name that was
            // proposed.
            questions.add (title + ": " + name);

            if (! nameAnswer.has_value())
                return false;

            name = *nameAnswer;
            return true;
        };

        SnapshotDialogs::confirm = [this] (const juce::String& title, const juce::String& message)
        {
            questions.add (title + ": " + message);
            return confirmAnswer;
        };

        SnapshotDialogs::chooseFileToSave = [this] (const juce::String& title, const juce::String& pattern)
        {
            questions.add (title + " " + pattern);
            return fileAnswer;
        };

        // Copies the lambda assigned just above, so it must follow it. Opening and saving then log
        // alike and share fileAnswer.
        SnapshotDialogs::chooseFileToOpen = SnapshotDialogs::chooseFileToSave;
        SnapshotDialogs::inform = [this] (const juce::String& title, const juce::String& message) { messages.add (title + ": " + message); };

        FileFailure::showAlert = [this] (const juce::String& title, const juce::String& message) { alerts.add (title + ": " + message); };
    }

    // Also gets rid of the lambdas that point to this object. Nested scripts must end in reverse
    // order, or an outer one's lambdas would be put back after it is gone.
    ~ScriptedSnapshotDialogs()
    {
        SnapshotDialogs::askName = previousAskName;
        SnapshotDialogs::confirm = previousConfirm;
        SnapshotDialogs::chooseFileToSave = previousSave;
        SnapshotDialogs::chooseFileToOpen = previousOpen;
        SnapshotDialogs::inform = previousInform;
        FileFailure::showAlert = previousAlert;
    }

    std::optional<juce::String> nameAnswer; // none: the user cancels
    bool confirmAnswer = true;
    juce::File fileAnswer;                  // juce::File(): the user cancels
    juce::StringArray questions, alerts, messages;

private:
    decltype (SnapshotDialogs::askName) previousAskName;
    decltype (SnapshotDialogs::confirm) previousConfirm;
    decltype (SnapshotDialogs::chooseFileToSave) previousSave;
    decltype (SnapshotDialogs::chooseFileToOpen) previousOpen;
    decltype (SnapshotDialogs::inform) previousInform;
    decltype (FileFailure::showAlert) previousAlert;
};
