/*
 * Checks in which order a listener list calls its entries and how a pass copes with entries that
 * come or go while it runs. Recorders append their letter to one shared string, so its final text
 * shows who was called, how often and in what order. A hook on a recorder lets a test change the
 * list, or start a nested pass, from inside a call.
 */
#include "processors/LastFirstListenerList.h"
#include "processors/ksProcessorListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
struct ProcessorChangeRecorder : ksProcessorListener
{
    ProcessorChangeRecorder (std::string& l, char n) : log (l), name (n) {}

    void processorChanged (KsProcessorBase*) override
    {
        // The letter is written before the hook runs, so whatever a nested pass logs comes after
        // it.
        log += name;

        if (onCall)
            onCall();
    }

    std::string& log;
    char name;
    std::function<void()> onCall;
};

using List = LastFirstListenerList<ksProcessorListener>;

void callAll (List& list)
{
    list.call ([] (ksProcessorListener* l) { l->processorChanged (nullptr); });
}
} // namespace

TEST (ProcessorListeners, LastRegisteredIsCalledFirstAndRegistrationsAreUnique)
{
    std::string log;
    ProcessorChangeRecorder a (log, 'A'), b (log, 'B'), c (log, 'C');
    List list;

    list.add (&a);
    list.add (&b);
    list.add (&c);
    list.add (&a);      // already there
    list.add (nullptr); // ignored
    list.remove (nullptr);

    callAll (list);
    // Adding A again must not move it: at the end of the list it would be called first and give
    // "ACB".
    EXPECT_EQ (log, "CBA");
    EXPECT_EQ (list.size(), 3);
}

// Each case: which listener acts during its call, and what it removes or adds.
TEST (ProcessorListeners, RemovalDuringACallSkipsNobodyAndCallsNobodyTwice)
{
    struct Case
    {
        const char* what;
        char actor;
        std::function<void (List&, ProcessorChangeRecorder*[4])> action;
        const char* expected;
    };

    const Case cases[] = {
        { "C removes itself", 'C', [] (List& l, ProcessorChangeRecorder* r[4]) { l.remove (r[2]); }, "CBA" },
        { "B removes itself", 'B', [] (List& l, ProcessorChangeRecorder* r[4]) { l.remove (r[1]); }, "CBA" },
        { "C removes A, below it", 'C', [] (List& l, ProcessorChangeRecorder* r[4]) { l.remove (r[0]); }, "CB" },
        { "B removes A and itself", 'B', [] (List& l, ProcessorChangeRecorder* r[4]) { l.remove (r[0]); l.remove (r[1]); }, "CB" },
        { "B removes C, already called", 'B', [] (List& l, ProcessorChangeRecorder* r[4]) { l.remove (r[2]); }, "CBA" },
        { "C removes everybody", 'C', [] (List& l, ProcessorChangeRecorder* r[4]) { for (int i = 0; i < 3; ++i) l.remove (r[i]); }, "C" },
        { "B adds D, not called in this pass", 'B', [] (List& l, ProcessorChangeRecorder* r[4]) { l.add (r[3]); }, "CBA" },
    };

    for (const auto& test : cases)
    {
        std::string log;
        ProcessorChangeRecorder a (log, 'A'), b (log, 'B'), c (log, 'C'), d (log, 'D');
        ProcessorChangeRecorder* all[4] = { &a, &b, &c, &d };
        List list;

        // D stays unregistered here, so that an action can add it through index 3.
        for (int i = 0; i < 3; ++i)
            list.add (all[i]);

        // The letter gives the index: 'C' - 'A' = 2 picks all[2].
        auto& actor = *all[test.actor - 'A'];
        bool acted = false;
        actor.onCall = [&]
        {
            // The action runs on the actor's first call only, so a second call would show as an
            // extra letter without repeating the change.
            if (! std::exchange (acted, true))
                test.action (list, all);
        };

        callAll (list);
        EXPECT_EQ (log, test.expected) << test.what;
    }
}

TEST (ProcessorListeners, ANestedPassInsideACallSeesTheSameRemovals)
{
    std::string log;
    ProcessorChangeRecorder a (log, 'A'), b (log, 'B'), c (log, 'C');
    List list;
    list.add (&a);
    list.add (&b);
    list.add (&c);

    bool nested = false;
    c.onCall = [&]
    {
        if (std::exchange (nested, true))
            return;

        log += "(";
        // The flag is already set, so the inner C only logs; after the inner B the outer pass goes
        // on with B and finds A gone.
        callAll (list); // C again, then B removes A
        log += ")";
    };
    b.onCall = [&] { list.remove (&a); };

    callAll (list);
    EXPECT_EQ (log, "C(CB)B");
}
