#include "processors/plugins/PluginListFile.h"
#include "scanner/PluginScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// The out-of-process plug-in scanner. The program starts it as
//
//     PluginScannerX64 childProcessMode scan<format> quitOnceScanned
//
// to scan one format ("scanLV2", "scanVST3"), or as
//
//     PluginScannerX64 childProcessMode scanFiles quitOnceScanned <path>...
//
// to examine the plug-ins the user dropped on the plug-in manager or asked to
// scan again. It exits with 100 once the work is complete; any other end
// (a plug-in that took it down included) makes the program start it again
// with the same arguments. Results go to the plug-in list file only.
int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto wellFormed = args.size() >= 3 && args[0] == "childProcessMode" && args[1].startsWith ("scan")
                            && args[2] == "quitOnceScanned";
    const auto scansFiles = wellFormed && args[1] == "scanFiles" && args.size() >= 4;
    const auto scansFormat = wellFormed && args[1] != "scanFiles" && args.size() == 3;

    if (! scansFiles && ! scansFormat)
    {
        std::cerr << "usage: PluginScannerX64 childProcessMode scan<LV2|VST3> quitOnceScanned\n"
                     "       PluginScannerX64 childProcessMode scanFiles quitOnceScanned <path>...\n";
        return 2;
    }

    // Plug-ins expect a message thread; this one is it.
    juce::ScopedJuceInitialiser_GUI framework;
    PluginScanner scanner (PluginListFile::getDefaultFile());

    if (scansFiles)
    {
        args.removeRange (0, 3);
        scanner.scanPaths (args);
        return PluginScanner::scanComplete;
    }

    if (! scanner.scanFormat (args[1].substring (4)))
    {
        std::cerr << "PluginScannerX64: no plug-in format " << args[1].substring (4) << "\n";
        return 3;
    }

    return PluginScanner::scanComplete;
}
