#pragma once

// Whether any JACK server runs on this machine now, a test's (JackServer) or
// anyone else's: while one does, what JACK servers share in /dev/shm stays.
bool anyJackServerRuns();

// Held shared by every test's server from before it starts until it is gone,
// so that whoever holds it exclusively knows that no test's server lives or
// is starting.
constexpr const char* jackServersLockPath = "/tmp/kt-jack-servers.lock";

// Whether a process has a file of JACK's in /dev/shm mapped (the segment
// registry, a segment, the metadata database): a client maps them even when
// no server runs, to look for one.
bool anyProcessMapsJackFiles();

// What removeJackSharedFiles did.
struct JackLeftoversRemoved
{
    bool inUse = false; // a server ran or was starting, or a client had them mapped: nothing was removed
    int files = 0;      // files removed
};

// Removes the segment registry and every JACK file of this user in /dev/shm,
// but only while no JACK server runs or starts, a test's or anyone else's,
// and no process has one of them mapped.
JackLeftoversRemoved removeJackSharedFiles();
