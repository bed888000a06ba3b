#include "ChainManager.h"

ChainManager::ChainManager (AudioEngine::Router& r, DataModule& d) : router (r), dataModule (d) {}

ChainManager::~ChainManager() = default;

void ChainManager::clearAllListenFlags()
{
    juce::ignoreUnused (router, dataModule);
}
