/*
 * Keeps one program-wide list pairing a component's address with its host, so that code holding
 * only the component can reach the host. A Registration adds its pair when made and removes it
 * when destroyed; lookups compare addresses without following them.
 */
#include "project/WorkspaceHost.h"

#include <utility>
#include <vector>

namespace
{
    // Usually one main component; tests make several one after another.
    std::vector<std::pair<const UiComponent*, WorkspaceHost*>>& registeredHosts()
    {
        static std::vector<std::pair<const UiComponent*, WorkspaceHost*>> hosts;
        return hosts;
    }
} // namespace

WorkspaceHost* WorkspaceHost::of (const UiComponent* component)
{
    if (component == nullptr)
        return nullptr;

    for (auto& entry : registeredHosts())
        if (entry.first == component)
            return entry.second;

    return nullptr;
}

WorkspaceHost::Registration::Registration (const UiComponent* owner, WorkspaceHost& host)
    : component (owner)
{
    registeredHosts().emplace_back (owner, &host);
}

WorkspaceHost::Registration::~Registration()
{
    auto& hosts = registeredHosts();

    for (auto it = hosts.begin(); it != hosts.end(); ++it)
    {
        if (it->first == component)
        {
            // Erasing invalidates the iterator, so the loop ends here; one Registration takes out
            // one pair.
            hosts.erase (it);
            return;
        }
    }
}

WorkspaceManager* getWorkspaceManagerOf (const UiComponent* component)
{
    auto* host = WorkspaceHost::of (component);
    return host != nullptr ? host->getWorkspaceManager() : nullptr;
}
