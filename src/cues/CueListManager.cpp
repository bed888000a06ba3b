/*
 * Keeps one plain processing flag, so repeated starts or stops change nothing; destruction clears
 * it.
 */
#include "CueListManager.h"

CueListManager::CueListManager (DataModule* owner) : dataModule (owner) {}

CueListManager::~CueListManager()
{
    stopProcessing();
}

void CueListManager::startProcessing()
{
    processing = true;
}

void CueListManager::stopProcessing()
{
    processing = false;
}
