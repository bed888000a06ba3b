#include "storage/AppSettings.h"
#include "processors/plugins/HiddenPluginList.h"
#include "project/files/FileFailure.h"
#include "project/ProjectDialogs.h"
#include "project/ProjectLoadLogger.h"
#include "storage/SafeXmlFile.h"

#include "RunFolder.h"

#include <cstdint>
#include <cstdlib>

// Puts arbitrary bytes where the readers of outside XML files look and runs
// them: a settings file of the framework's (settings, audio settings, the
// plug-in list), a value-tree document (chain files, channel setups, the MIDI
// device setup, labels), the list of hidden plug-ins and the project-load log.
// Besides the sanitizers' findings it checks that a refused settings file or
// hidden list is kept aside byte for byte and that nothing is refused without a reason.
// The load log asks before it skips a step that crashed: this target answers
// no, as a user who never looks would, and nothing is shown.

namespace
{
juce::File folder;

void trapUnless (bool promise)
{
    if (! promise)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    folder = juce::File (makeRunFolder ("xml-fuzz"));
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    FileFailure::showAlert = nullptr;
    ProjectDialogs::askYesNo = [] (const juce::String&, const juce::String&) { return false; };
    ProjectDialogs::notify = [] (const juce::String&, const juce::String&) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto input = folder.getChildFile ("input.xml");
    const juce::MemoryBlock content (data, size);

    {
        juce::FileOutputStream out (input);
        trapUnless (out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.write (data, size));
    }

    juce::String error;
    const auto tree = SafeXmlFile::readValueTree (input, error);
    trapUnless (tree.isValid() || error.isNotEmpty());

    // The hidden list moves a file it refuses aside: it reads a copy, so that
    // the settings reader below still meets the input.
    const auto hidden = folder.getChildFile ("hidden.xml");
    const auto hiddenAside = folder.getChildFile ("hidden.refused.xml");
    hiddenAside.deleteFile();
    trapUnless (input.copyFileTo (hidden));
    HiddenPluginList (hidden).contains ("plugid");

    if (! hidden.exists())
    {
        juce::MemoryBlock kept;
        trapUnless (hiddenAside.loadFileAsData (kept) && kept == content);
    }

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    const auto aside = folder.getChildFile ("input.refused.xml");
    aside.deleteFile();
    juce::String refusal;

    if (auto store = SafeXmlFile::openPropertiesFile (input, options, aside.getFileName(), refusal))
    {
        store->getValue ("KnownPluginList");
        store->getXmlValue ("AudioMidiSettings");
        store->setValue ("APPRUNNING", true);
        store->saveIfNeeded();
    }

    if (refusal.isNotEmpty())
    {
        juce::MemoryBlock kept;
        trapUnless (aside.loadFileAsData (kept) && kept == content);
    }

    input.copyFileTo (getSettingsFolderFile (ProjectLoadLogger::fileName));
    ProjectLoadLogger().begin();
    return 0;
}
