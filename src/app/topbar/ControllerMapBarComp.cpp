/*
 * Draws the status bar's controller-map field and handles clicks on it. It keeps no state of its
 * own: paint and mouseDown ask the ControllerManager for the learn mode and the active map, and
 * the manager's change messages trigger a repaint.
 */
#include "app/topbar/ControllerMapBarComp.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "ui/controllers/map/ControllerMapListComp.h"
#include "ui/toolkit/looks/UiColours.h"

ControllerMapBarComp::ControllerMapBarComp (ControllerManager& manager)
    : juce::Component ("controllerMapBarComp"), controllerManager (manager)
{
    controllerManager.addChangeListener (this);
}

ControllerMapBarComp::~ControllerMapBarComp()
{
    // The manager is held by reference and must outlive this field, which still unregisters from
    // it here.
    controllerManager.removeChangeListener (this);
}

void ControllerMapBarComp::mouseDown (const juce::MouseEvent& e)
{
    // Whatever the button, a click while learning ends it: the performer
    // reaches for the field to stop assigning, not to do something else.
    if (controllerManager.isLearnMode())
    {
        // Returning here keeps a right click that ends learning from starting it again below.
        controllerManager.setLearnMode (false);
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        controllerManager.setLearnMode (true);
        return;
    }

    // The call-out has no parent component, so the area it points at must be in screen
    // coordinates. The box takes over the list component.
    juce::CallOutBox::launchAsynchronously (std::make_unique<ControllerMapListComp> (&controllerManager),
                                            getScreenBounds(), nullptr);
}

void ControllerMapBarComp::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const juce::Rectangle<int> textArea (0, 3, w, h - 6);

    if (controllerManager.isLearnMode())
    {
        g.fillAll (UiColours::toggleOn);
        g.setColour (UiColours::black);
        g.setFont (17.0f);
        g.drawFittedText (juce::translate ("Quick Assign"), textArea, juce::Justification::centred, 1);
        return;
    }

    const auto* map = controllerManager.getActiveMap();
    g.setColour (UiColours::white);
    g.setFont (13.0f);
    g.drawFittedText (map != nullptr ? map->getName() : juce::translate ("No Map Selected"), textArea,
                      juce::Justification::centred, 1);

    g.setColour (UiColours::accent);
    g.fillRect (0, h - 3, w, 3);
}
