#pragma once

// Whether any JACK server runs on this machine now, a test's (JackServer) or
// anyone else's: while one does, what JACK servers share in /dev/shm stays.
bool anyJackServerRuns();

// Held shared by every test's server from before it starts until it is gone,
// so that whoever holds it exclusively knows that no test's server lives or
// is starting.
constexpr const char* jackServersLockPath = "/tmp/kt-jack-servers.lock";

// What removeJackSharedFiles did.
struct JackLeftoversRemoved
{
    bool serversRun = false; // a server ran or was starting: nothing was removed
    int files = 0;           // files removed
};

// Removes the segment registry and every JACK file of this user in /dev/shm,
// but only while no JACK server runs or starts, a test's or anyone else's.
JackLeftoversRemoved removeJackSharedFiles();
