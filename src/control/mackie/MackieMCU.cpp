/*
 * Runs the eight-strip surface by holding weak references from strips to controls and sending the
 * MIDI that its display and rings need. The constructor builds the controls from a table;
 * loadState replaces them and finds the strips again by tag. Feedback and assignment calls then
 * find a control's strip by comparing pointers. Cell text goes through writeCell, which skips what
 * is already shown, and one countdown, stepped by the timer, times the banner and the return of
 * the names. Encoder names are cached, so they must be refreshed before the name rows are written.
 */
#include "control/mackie/MackieMCU.h"
#include "control/midi/MidiControl.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace
{
    using M = juce::MidiMessage;

    // The creation table of one strip control group: name, tag, style and
    // the message the surface sends for strip n.
    struct GroupLayout
    {
        const char* name;
        const char* tag;
        int style;
        std::function<M (int strip)> message;
    };

    // Gives each strip its own note on channel 1: Solo starts at 0x08, so strip 2 gets 0x0A.
    M noteOf (int first, int strip) { return M::noteOn (1, first + strip, (juce::uint8) 0); }

    const GroupLayout& layoutOf (MackieMCU::Group group)
    {
        // Indexed directly by Group, so the rows must stay in the order of that enum. Faders
        // differ from the rest in using one channel per strip, n + 1, instead of a number on
        // channel 1.
        static const GroupLayout layouts[] = {
            { "Fader ", "Fader", KsControl::fader, [] (int n) { return M::pitchWheel (n + 1, 0); } },
            { "Rec Enable ", "Rec", KsControl::button, [] (int n) { return noteOf (0x00, n); } },
            { "Solo ", "Solo", KsControl::button, [] (int n) { return noteOf (0x08, n); } },
            { "Mute ", "Mute", KsControl::button, [] (int n) { return noteOf (0x10, n); } },
            { "Select ", "Select", KsControl::button, [] (int n) { return noteOf (0x18, n); } },
            { "Enc-Sw ", "EncSw", KsControl::button, [] (int n) { return noteOf (0x20, n); } },
            { "Encoder ", "Encoder", KsControl::knob, [] (int n) { return M::controllerEvent (1, 0x10 + n, 0); } },
        };

        return layouts[group];
    }

    // The groups that a strip keeps, found again by tag in a loaded surface.
    constexpr MackieMCU::Group stripGroups[] = { MackieMCU::faders, MackieMCU::recButtons, MackieMCU::soloButtons,
                                                 MackieMCU::muteButtons, MackieMCU::selectButtons, MackieMCU::encoders };

    // The sign-and-magnitude steps of the surface's encoders.
    constexpr juce::int32 encoderInputMode = 3;

    // The countdown values of the start-up display.
    constexpr int afterOutputSet = 90;
    constexpr int showBanner = 80;
    constexpr int showNames = 60;
    constexpr int namesReturn = 40;
    constexpr int valueTextHolds = 50; // below this a value text restarts the two seconds

    juce::String versionText()
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            return app->getApplicationVersion();

        return KESTRUM_VERSION;
    }
}

MackieMCU::MackieMCU (DataModule& data)
    : MidiController (data)
{
    setControllerKind (1);
    createStripControls();
}

MackieMCU::~MackieMCU()
{
    // Stopped first, so that no tick can reach an object that is being destroyed.
    stopTimer();

    for (int n = 0; n < mackie::numStrips; ++n)
    {
        writeCell (n, mackie::topRow, {});
        writeCell (n, mackie::bottomRow, {});
    }

    // Comes after the loop, which would otherwise blank the farewell in cell 0.
    writeCell (0, mackie::topRow, "See you..");
}

void MackieMCU::createStripControls()
{
    // The ids follow on from the controller's own: the first control gets uid + 1 and the last uid
    // + 56.
    auto id = getUid();

    for (int g = 0; g < numGroups; ++g)
    {
        const auto group = (Group) g;
        const auto& layout = layoutOf (group);

        for (int n = 0; n < mackie::numStrips; ++n)
        {
            auto* control = dynamic_cast<MidiControl*> (createControl (layout.style));
            control->setId ((juce::int32) ++id);
            control->setName (layout.name + juce::String (n + 1));
            control->setTag (layout.tag);
            control->learnFromMessage (layout.message (n));

            if (layout.style == KsControl::button)
                control->getTransform().setToggle (true);
            else if (group == encoders)
                control->getTransform().setRelativeInputMode (encoderInputMode);

            // Switches are created like the others but not remembered, so getStripControl returns
            // null for them.
            if (group != encoderSwitches)
                strips[group][(size_t) n] = control;
        }
    }
}

KsControl* MackieMCU::getStripControl (Group group, int strip) const
{
    if (! juce::isPositiveAndBelow ((int) group, (int) numGroups) || ! juce::isPositiveAndBelow (strip, mackie::numStrips))
        return nullptr;

    // The weak reference reads as null once its control is deleted, so callers must check the
    // result.
    return strips[group][(size_t) strip].get();
}

//==============================================================================
void MackieMCU::writeCell (int strip, int row, const juce::String& text)
{
    const auto message = mackie::displayCell (strip, row, text);
    // Cells are stored row by row: strip 2 of the bottom row is index 8 + 2 = 10. A reset entry
    // has size 0 and matches no message, which forces the next write through.
    auto& shown = shownCells[(size_t) (row * mackie::numStrips + strip)];

    // Name rows are written whole whenever anything is assigned: only the
    // cells that change go to the surface.
    if (shown.getSize() == (size_t) message.getRawDataSize()
        && shown.matches (message.getRawData(), (size_t) message.getRawDataSize()))
        return;

    shown.replaceAll (message.getRawData(), (size_t) message.getRawDataSize());
    sendToOutput (message);
}

void MackieMCU::writeLine (int row, const juce::String& text)
{
    // A line overwrites the cells without passing through writeCell. If they were not forgotten, a
    // name equal to the one shown before the banner would be skipped and the banner would stay.
    forgetShownCells (row);
    sendToOutput (mackie::displayLine (row, text));
}

void MackieMCU::forgetShownCells (int row)
{
    for (int n = 0; n < mackie::numStrips; ++n)
        if (row < 0 || row == mackie::topRow)
            shownCells[(size_t) n].reset();

    for (int n = 0; n < mackie::numStrips; ++n)
        if (row < 0 || row == mackie::bottomRow)
            shownCells[(size_t) (mackie::numStrips + n)].reset();
}

void MackieMCU::setRing (int strip, float value)
{
    sendToOutput (mackie::encoderRing (strip, value));
}

void MackieMCU::writeNameRows()
{
    // Fader names are asked for afresh, while the bottom row comes from encoderNames and is only
    // as current as the last controlAssigned or activeMapChanged.
    for (int n = 0; n < mackie::numStrips; ++n)
    {
        auto* fader = getStripControl (faders, n);
        writeCell (n, mackie::topRow, fader != nullptr ? fader->getAssignedParameterName() : juce::String());
    }

    for (int n = 0; n < mackie::numStrips; ++n)
        writeCell (n, mackie::bottomRow, encoderNames[(size_t) n]);
}

void MackieMCU::setOutputDevice (int deviceId)
{
    MidiController::setOutputDevice (deviceId);
    displayCountdown = afterOutputSet;
    forgetShownCells (-1); // a surface woken up shows nothing we wrote

    for (const auto& message : mackie::initialisationMessages())
        sendToOutput (message);
}

void MackieMCU::sendFeedback (KsControl* control, float value)
{
    MidiController::sendFeedback (control, value);

    // The null test matters because a strip without an encoder also yields null, and a null
    // control would match it.
    for (int n = 0; n < mackie::numStrips; ++n)
        if (control != nullptr && getStripControl (encoders, n) == control)
            setRing (n, value);
}

void MackieMCU::showControlValueText (KsControl* control, const juce::String& text)
{
    // Null would match each strip whose control is gone and write the text there.
    if (control == nullptr)
        return;

    // Restarts the wait for the names once a text is written. At rest, 41 drops to 0; at 70 the
    // count is left alone, so the names due at 60 replace the text.
    auto written = [this]
    {
        // During the start-up display the banner and names keep their time.
        if (displayCountdown < valueTextHolds)
            displayCountdown = 0;
    };

    for (int n = 0; n < mackie::numStrips; ++n)
    {
        if (getStripControl (encoders, n) == control)
        {
            writeCell (n, mackie::bottomRow, text);
            written();
        }

        if (getStripControl (faders, n) == control)
        {
            writeCell (n, mackie::topRow, text);
            written();
        }
    }
}

void MackieMCU::controlAssigned (KsControl* control)
{
    for (int n = 0; n < mackie::numStrips; ++n)
    {
        if (control == nullptr || getStripControl (encoders, n) != control)
            continue;

        // Only encoders need this step, as writeNameRows reads a fader's name from the control
        // itself.
        encoderNames[(size_t) n] = control->getAssignedParameterName();

        if (! control->hasListeners())
            setRing (n, 0.0f);
    }

    // Looks at all strips, not just the one assigned, so an encoder that lost its last listener
    // goes dark too.
    for (int n = 0; n < mackie::numStrips; ++n)
        if (auto* encoder = getStripControl (encoders, n); encoder != nullptr && ! encoder->hasListeners())
            setRing (n, 0.0f);

    writeNameRows();
}

void MackieMCU::activeMapChanged (ControllerMap*)
{
    // The map argument is not needed: each encoder reports its own assigned name, and a strip
    // without one gets an empty cell.
    for (int n = 0; n < mackie::numStrips; ++n)
    {
        auto* encoder = getStripControl (encoders, n);
        encoderNames[(size_t) n] = encoder != nullptr ? encoder->getAssignedParameterName() : juce::String();
    }

    writeNameRows();
}

//==============================================================================
void MackieMCU::loadState (const juce::ValueTree& tree, bool newIds)
{
    MidiController::loadState (tree, newIds);

    while (getNumControls() > 0)
        deleteControl (getControl (getNumControls() - 1));

    for (auto& list : strips)
        list.fill (nullptr);

    // Loads into an emptied controller, so the built-in controls do not remain beside the stored
    // ones.
    MidiController::loadState (tree, newIds);

    // Strips are numbered by order of appearance within a tag, not by name or id: the third
    // control tagged "Mute" becomes strip 2. A strip that finds no control stays null.
    std::array<int, numGroups> filled {};

    for (int i = 0; i < getNumControls(); ++i)
    {
        auto* control = getControl (i);

        for (auto group : stripGroups)
        {
            // Strips beyond the eighth would address cells and rings that the
            // surface does not have.
            if (control->getTag() == layoutOf (group).tag && filled[group] < mackie::numStrips)
                strips[group][(size_t) filled[group]++] = control;
        }
    }
}

//==============================================================================
void MackieMCU::timerCallback()
{
    MidiController::timerCallback();
    displayTick();
}

// The side of restingCountdown gives the direction: above it the count falls through the start-up
// display, below it the count climbs until the names return.
void MackieMCU::displayTick()
{
    auto& c = displayCountdown;

    if (c > restingCountdown)
    {
        if (c == showBanner)
        {
            writeLine (mackie::bottomRow, "Kestrum");
            writeLine (mackie::topRow, versionText());
        }

        if (c == showNames)
        {
            writeNameRows();
            // Jumps past the resting value: 40 becomes 39 below, falls through and climbs back to
            // 40. The next tick therefore writes the names once more and comes to rest at 41.
            c = namesReturn;
        }

        if (--c >= restingCountdown)
            return;
    }

    if (c == restingCountdown)
        return;

    if (c == namesReturn)
        writeNameRows();

    ++c;
}
