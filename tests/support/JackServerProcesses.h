#pragma once

// Whether any JACK server runs on this machine now, a test's (JackServer) or
// anyone else's: while one does, what JACK servers share in /dev/shm stays.
bool anyJackServerRuns();
