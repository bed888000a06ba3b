/*
 * Keeps a reference to the router, which must outlive the handler.
 */
#include "MidiHandler.h"

MidiHandler::MidiHandler (AudioEngine::Router& r) : router (r)
{
    juce::ignoreUnused (router);
}

MidiHandler::~MidiHandler() = default;
