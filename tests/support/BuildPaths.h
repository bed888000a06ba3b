#pragma once

// Where this build put the programs, plug-ins and scripts the tests start, and
// where their screenshots go. These paths name the checkout and the build
// folder, so they are compiled into one small generated source of their own
// (see tests/CMakeLists.txt) rather than passed on every compile line: every
// other object then compiles from the same command in any folder, and a build
// of the same commit in another checkout takes it from the compiler cache.
namespace buildpaths
{
const char* screenshotFolder();
const char* sourceFolder(); // the checkout: the README and docs/
const char* appExecutable(); // "" when the program is not built
const char* scannerExecutable();
const char* crashProbeExecutable();
const char* midiBytesScript();
const char* imageServerScript();
const char* testPluginGain();
const char* testPluginLatency();
const char* testPluginMidi();
const char* testPluginSidechain();
const char* testPluginCrasher();
const char* testPluginHanger();
const char* testLv2RefusingUi(); // the LV2 bundle folder
} // namespace buildpaths

// The names the tests have always used for them.
#define KESTRUM_SCREENSHOT_FOLDER (::buildpaths::screenshotFolder())
#define KESTRUM_APP_EXECUTABLE (::buildpaths::appExecutable())
#define KESTRUM_SCANNER_EXECUTABLE (::buildpaths::scannerExecutable())
#define KESTRUM_CRASH_PROBE (::buildpaths::crashProbeExecutable())
#define KESTRUM_MIDI_BYTES_SCRIPT (::buildpaths::midiBytesScript())
#define KESTRUM_IMAGE_SERVER_SCRIPT (::buildpaths::imageServerScript())
