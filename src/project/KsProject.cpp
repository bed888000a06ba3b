#include "KsProject.h"

void KsProject::setSetBypassWhenEnabled (bool shouldFollow)
{
    setBypassWhenEnabled = shouldFollow;
    sendChangeMessage();
}

void KsProject::setUseSIPmode (bool shouldSoloInPlace)
{
    useSIPmode = shouldSoloInPlace;
    sendChangeMessage();
}

void KsProject::writeSettings (juce::ValueTree& projectTree) const
{
    projectTree.setProperty ("setBypassWhenEnabled", setBypassWhenEnabled, nullptr);
    projectTree.setProperty ("useSIPmode", useSIPmode, nullptr);
}

void KsProject::readSettings (const juce::ValueTree& projectTree)
{
    setBypassWhenEnabled = projectTree.getProperty ("setBypassWhenEnabled", false);
    useSIPmode = projectTree.getProperty ("useSIPmode", false);
}
