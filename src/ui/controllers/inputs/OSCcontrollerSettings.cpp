/*
 * Shows and edits an OSC controller's name, host, ports, listening address and ping, and reports
 * whether its receiver and sender are connected. loadFromController copies the controller into the
 * fields, and follow registers for its change messages, which update the status line alone. On OK,
 * applyToController checks the fields through findRefusedField before it writes. Without a
 * controller OK runs the same check and ends the dialog with 1, so that applyToController can be
 * called later on the controller then made. The ping interval does not wait for OK: moving its
 * slider reaches a followed controller immediately.
 */
#include "ui/controllers/inputs/OSCcontrollerSettings.h"

#include "control/osc/OSCcontroller.h"
#include "control/osc/OscInputSocket.h"
#include "ui/controllers/inputs/SettingsWidgets.h"

namespace
{
const juce::String pingTooltip { "This is an optional \"Ping\" sent to the controller to keep the connection alive" };

// Both ends are valid: 1 and 65535 pass, while 0, which is also what text without a leading number
// converts to, and 65536 do not.
bool isPort (int port) { return port >= 1 && port <= 65535; }

// A null pointer passes through the cast as null, so callers can hand in a weak reference's result
// untested.
OSCcontroller* asOsc (KsController* c) { return dynamic_cast<OSCcontroller*> (c); }
} // namespace

OSCcontrollerSettings::OSCcontrollerSettings (DataModule& dataModule, bool showSaveButton)
    : data (dataModule)
{
    for (auto* label : { &nameLabel, &labeIp, &labelPort, &labelOutPort, &listenLabel, &commandLabel, &intervalLabel,
                         &parameterLabel, &valueLabel, &statusLine })
    {
        styleEditorLabel (*label, 15.0f);
        addAndMakeVisible (label);
    }

    styleEditorLabel (pingLabel, 15.0f);
    pingLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    addAndMakeVisible (pingLabel);
    // Widgets placed in the constructor keep these bounds at any size; those that follow the
    // panel's width or height are placed in resized.
    pingLabel.setBounds (6, 230, 150, 21);

    settingsWidgets::setUpField (controllerName, TRANS ("New OSC Controller"));
    settingsWidgets::setUpField (ipEdit);
    settingsWidgets::setUpField (inputPortEdit, "8000");
    settingsWidgets::setUpField (outputPortEdit, "8001");
    settingsWidgets::setUpField (listenEdit);
    settingsWidgets::setUpField (pingEdit);
    listenEdit.setTooltip (TRANS ("Empty: only programs on this computer reach the controller. An address of this computer, or 0.0.0.0 for all, opens it to the network"));
    pingEdit.setTooltip (pingTooltip);

    for (auto* field : { &controllerName, &ipEdit, &inputPortEdit, &outputPortEdit, &listenEdit, &pingEdit })
        addAndMakeVisible (field);

    connectButton.setTooltip (TRANS ("Connect to the controller, and start listening"));
    connectButton.setBounds (256, 141, 118, 24);
    enablePing.setTooltip (pingTooltip);
    enablePing.setBounds (8, 251, 150, 21);
    commandLabel.setBounds (6, 273, 150, 24);
    intervalLabel.setBounds (224, 273, 150, 24);
    parameterLabel.setBounds (6, 319, 150, 24);
    valueLabel.setBounds (264, 316, 150, 24);
    pingParameterNone.setBounds (8, 341, 72, 24);
    pingParameterInt.setBounds (77, 341, 65, 24);
    pingParameterFloat.setBounds (130, 341, 72, 24);

    // One shared group id makes the three exclusive: switching one on switches its siblings off,
    // so at most one ping parameter type is chosen.
    for (auto* radio : { &pingParameterNone, &pingParameterInt, &pingParameterFloat })
        radio->setRadioGroupId (1);

    // The casts give the differently typed buttons one common pointer type, which the braced list
    // needs.
    for (auto* button : { (juce::Button*) &connectButton, (juce::Button*) &enablePing, (juce::Button*) &pingParameterNone,
                          (juce::Button*) &pingParameterInt, (juce::Button*) &pingParameterFloat })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    pingSlider.setSliderStyle (juce::Slider::IncDecButtons);
    pingSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
    // The range comes before the value, because a slider limits a value to its current range;
    // under the default range of 0 to 10, the 1000 set next would be cut to 10.
    pingSlider.setRange (200.0, 10000.0, 1.0);
    pingSlider.setValue (1000.0, juce::dontSendNotification);
    pingSlider.setBounds (232, 298, 152, 24);
    pingValueSlider.setSliderStyle (juce::Slider::IncDecButtons);
    pingValueSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
    // Hundredths, so that a float ping can carry a fraction (0.5); an integer
    // ping rounds it.
    pingValueSlider.setRange (0.0, 100000.0, 0.01);
    pingValueSlider.setValue (0.0, juce::dontSendNotification);
    pingValueSlider.setBounds (271, 341, 113, 24);

    for (auto* slider : { &pingSlider, &pingValueSlider })
    {
        slider->addListener (this);
        addAndMakeVisible (slider);
    }

    saveButton.setTooltip (TRANS ("Save the hardware setup to a file so you can use it again in other projects"));
    saveButton.addListener (this);
    addChildComponent (saveButton);
    // Hidden for a new controller, which does not exist yet and so has nothing to save.
    saveButton.setVisible (showSaveButton);

    // OK is this panel's: it applies, and closes only once the fields are
    // taken.
    okButtons.getOkButton().removeListener (&okButtons);
    okButtons.getOkButton().addListener (this);
    addAndMakeVisible (okButtons);

    setSize (400, 500);
}

OSCcontrollerSettings::~OSCcontrollerSettings()
{
    // Takes the panel off the controller's listener list; a controller that outlives the panel
    // would otherwise call a destroyed object.
    follow (nullptr);
    okButtons.getOkButton().removeListener (this);
}

// Moves the change registration from the old controller to the new one; null just ends it.
// Assigning null also resets the weak reference, so wasObjectDeleted then says false, and
// buttonClicked relies on that to tell an unbound panel from one whose controller was deleted.
void OSCcontrollerSettings::follow (KsController* newController)
{
    // The old controller may be gone already, in which case there is no registration left to
    // remove.
    if (auto* old = controller.get())
        old->removeChangeListener (this);

    controller = newController;

    if (newController != nullptr)
        newController->addChangeListener (this);
}

void OSCcontrollerSettings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The edit fields are left alone, so a connection change does not overwrite what the user is
    // typing.
    if (auto* osc = asOsc (controller.get()))
        showConnectionState (*osc);
}

// For example " 8000x" gives 8000, while "x8000" and an empty text give 0, which isPort does not
// accept.
int OSCcontrollerSettings::readPort (const juce::String& text)
{
    // getIntValue reads the leading number and stops at the first other
    // character, as typed ports are read.
    return text.trimStart().getIntValue();
}

// Fills the name, host and ports from the arguments and the rest from the controller itself. With
// a null controller the listening address and ping fields keep their present contents and the
// panel follows nothing.
void OSCcontrollerSettings::loadFromController (const juce::String& name, const juce::String& hostAddress, int inputPort,
                                                int outputPort, OSCcontroller* newController)
{
    controllerName.setText (name, juce::dontSendNotification);
    ipEdit.setText (hostAddress, juce::dontSendNotification);
    inputPortEdit.setText (juce::String (inputPort), juce::dontSendNotification);
    outputPortEdit.setText (juce::String (outputPort), juce::dontSendNotification);
    follow (newController);

    if (newController == nullptr)
        return;

    const auto bind = newController->getBindAddress();
    // The loopback address appears as an empty field, which stands for this computer only; any
    // other address is shown as it is.
    listenEdit.setText (bind == OSCcontroller::loopbackAddress ? juce::String() : bind, juce::dontSendNotification);

    auto& ping = newController->getPingSender();
    // If this moves the slider, sliderValueChanged follows later and sets the shown interval on
    // the controller. The slider first brings the value into its range of 200 to 10000.
    pingSlider.setValue (ping.getInterval(), juce::sendNotificationAsync);
    pingEdit.setText (newController->getPingAddress(), juce::dontSendNotification);
    enablePing.setToggleState (ping.isEnabled(), juce::dontSendNotification);

    // The message type codes are 0 for none, 1 for float and 2 for integer. applyToController maps
    // the buttons back with the same numbers, so the two places have to change together.
    pingParameterNone.setToggleState (ping.getMessageType() == 0, juce::dontSendNotification);
    pingParameterFloat.setToggleState (ping.getMessageType() == 1, juce::dontSendNotification);
    pingParameterInt.setToggleState (ping.getMessageType() == 2, juce::dontSendNotification);
    pingValueSlider.setValue (ping.getStartValue(), juce::sendNotificationAsync);

    // Whether the controller hears anything is the first thing to know when
    // its settings open.
    showConnectionState (*newController);
}

// Returns the message for the first field that cannot be used, or an empty string when all three
// checks pass. It changes nothing, so it serves both the bound panel and the unbound one.
juce::String OSCcontrollerSettings::findRefusedField() const
{
    if (! isPort (getInputPort()))
        return TRANS ("Input Port must be a number from 1 to 65535.");

    if (! isPort (getOutputPort()))
        return TRANS ("Output Port must be a number from 1 to 65535.");

    // Trimmed just as applyToController trims it, so the text checked is the text that gets
    // applied.
    if (! oscInput::parseBindAddress (listenEdit.getText().trim()))
        return TRANS ("Listen on must be empty (this computer only), an IPv4 address of this computer or 0.0.0.0.");

    return {};
}

// Returns true once everything is written, and false for a null target or a refused field. The
// check precedes the first setter, so a refusal leaves the target as it was rather than half
// changed.
bool OSCcontrollerSettings::applyToController (OSCcontroller* target)
{
    if (target == nullptr)
        return false;

    if (const auto refused = findRefusedField(); refused.isNotEmpty())
    {
        // The refusal takes the place of the connection state on the status line until
        // showConnectionState runs again.
        statusLine.setText (refused, juce::dontSendNotification);
        return false;
    }

    target->setName (controllerName.getText());
    target->setHostAddress (ipEdit.getText());

    const auto listenOn = listenEdit.getText().trim();
    const auto bindBefore = target->getBindAddress();
    // The address is set before the port, so that a receiver reopened by setReceivePort uses the
    // new one. With port 8000 unchanged and a new address, connectReceiver runs; with both
    // changed, setReceivePort alone does the work. The comparison below uses getBindAddress before
    // and after, not the typed text, so a different spelling of the same address need not count as
    // a change.
    target->setBindAddress (listenOn);

    // The receiver opens again when its port or its address changed; the
    // sender reconnects only for its own port.
    if (getInputPort() != target->getReceivePort())
        target->setReceivePort (getInputPort());
    else if (target->getBindAddress() != bindBefore)
        target->connectReceiver();

    target->setSendPort (getOutputPort());

    auto& ping = target->getPingSender();
    // The slider moves in steps of 1, so rounding just turns its double into the whole number the
    // ping takes.
    ping.setInterval (juce::roundToInt (pingSlider.getValue()));
    ping.setEnabled (enablePing.getToggleState());

    if (pingParameterNone.getToggleState())
        ping.setMessageType (0);
    else if (pingParameterInt.getToggleState())
        ping.setMessageType (2);
    else if (pingParameterFloat.getToggleState())
        ping.setMessageType (1);

    ping.setStartValue ((float) pingValueSlider.getValue());
    target->setPingAddress (pingEdit.getText());
    // Comes after the ports and the address are set, so the line describes the result; it also
    // replaces an earlier refusal.
    showConnectionState (*target);
    return true;
}

// Builds one line from two independent states, for example "Listening on port 8000, output not
// connected". The port shown is the controller's own, which can differ from the one typed in the
// field until OK applies it.
void OSCcontrollerSettings::showConnectionState (OSCcontroller& target)
{
    // The line holds the state; why the input does not listen, which may be
    // long, is its tooltip (and was told when it happened).
    const auto port = target.getReceivePort();
    // A port outside 1 to 65535 is not printed; the text then says that there is no input port.
    const auto receiver = isPort (port) ? (target.isReceiverConnected() ? TRANS ("Listening on port ") : TRANS ("Not listening on port "))
                                              + juce::String (port)
                                        : TRANS ("Not listening: no input port");
    const auto sender = target.isSenderConnected() ? TRANS ("output connected") : TRANS ("output not connected");
    statusLine.setText (receiver + ", " + sender, juce::dontSendNotification);
    statusLine.setTooltip (target.getReceiverStatus());
}

void OSCcontrollerSettings::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2d2a2a));
    // The rounded box behind the ping widgets spans y 225 to 383, and the status line starts just
    // below at 385. The ping widgets have fixed heights too, so moving them means moving this box.
    const auto box = juce::Rectangle<float> (4.0f, 225.0f, (float) getWidth() - 8.0f, 158.0f);
    g.setColour (juce::Colour (0xff3c3c3c));
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (box, 10.0f, 0.6f);
}

void OSCcontrollerSettings::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    nameLabel.setBounds (2, 6, w - 4, 24);
    controllerName.setBounds (10, 30, w - 20, 24);
    labeIp.setBounds (2, 61, w - 4, 24);
    ipEdit.setBounds (10, 87, w - 20, 24);
    labelPort.setBounds (2, 117, 120, 24);
    // At the set width of 400 both port fields are 110 wide, covering x 10 to 120 and 135 to 245,
    // which leaves room for the connect button fixed at 256. A wider panel widens both fields but
    // moves neither the second one nor the button.
    inputPortEdit.setBounds (10, 141, w - 290, 24);
    labelOutPort.setBounds (128, 117, 120, 24);
    outputPortEdit.setBounds (135, 141, w - 290, 24);
    listenLabel.setBounds (2, 168, w - 4, 24);
    listenEdit.setBounds (10, 192, w - 20, 24);
    // At width 400 this ends at x 216, short of the interval slider fixed at 232.
    pingEdit.setBounds (10, 297, w - 194, 24);
    statusLine.setBounds (10, 385, w - 20, 22);
    saveButton.setBounds (8, h - 91, 150, 24);
    okButtons.setBounds (w - 230, h - 47, 225, 38);
}

// The ping value slider reports here as well, but its value waits for applyToController.
void OSCcontrollerSettings::sliderValueChanged (juce::Slider* slider)
{
    // The interval takes effect at once, before OK; a running ping restarts.
    if (slider == &pingSlider)
        if (auto* osc = asOsc (controller.get()))
            osc->getPingSender().setInterval (juce::roundToInt (pingSlider.getValue()));
}

// Clicks on the ping switch and the parameter buttons match no branch here; their states are read
// when the panel is applied.
void OSCcontrollerSettings::buttonClicked (juce::Button* button)
{
    auto* osc = asOsc (controller.get());

    if (button == &connectButton)
    {
        if (osc != nullptr)
        {
            // Connects with what the controller already holds; ports and addresses typed in the
            // fields take part after OK has applied them.
            osc->reconnect();
            showConnectionState (*osc);
        }
    }
    else if (button == &saveButton)
    {
        if (osc != nullptr)
            osc->saveToFileWithDialog();
    }
    else if (button == &okButtons.getOkButton())
    {
        // Unbound (the new-controller dialog) the fields are checked here and
        // applied by whoever makes the controller; a controller removed
        // meanwhile takes nothing and the panel still closes.
        if (osc != nullptr)
        {
            // A refused field keeps the dialog open, with the reason already on the status line.
            if (! applyToController (osc))
                return;
        }
        else if (! controller.wasObjectDeleted())
        {
            // wasObjectDeleted is false for a reference that was never bound and true once its
            // object is gone, so this check runs for the unbound panel alone.
            if (const auto refused = findRefusedField(); refused.isNotEmpty())
            {
                statusLine.setText (refused, juce::dontSendNotification);
                return;
            }
        }

        // The result 1 is what NewControllerDialog takes as OK.
        if (auto* dialog = getTopLevelComponent())
            dialog->exitModalState (1);
    }
}
