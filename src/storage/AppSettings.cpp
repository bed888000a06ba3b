/*
 * Opens the settings store and gives the rest of the program access to it and to the debug log
 * that tolerates a null pointer. createSettingsStore only returns a store; the getters and
 * setValue work on whatever appSettings points to, so the caller has to set that pointer. Changes
 * travel from the store through one static forwarder to the listeners of getChangeBroadcaster.
 */
#include "storage/AppSettings.h"

#include "storage/RefusedFile.h"
#include "storage/SafeXmlFile.h"

// Neither pointer is assigned or deleted here. Whoever destroys the object must clear its pointer
// too, since the null tests below cannot recognise a dangling one.
SettingsStore* appSettings = nullptr;
juce::FileLogger* debugLogger = nullptr;

namespace
{
    // The user's configuration folder: $XDG_CONFIG_HOME when it is an
    // absolute path, otherwise ~/.config. The framework's application-data
    // folder ignores the variable, so it is read here.
    juce::File getUserConfigFolder()
    {
        const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

        if (juce::File::isAbsolutePath (configHome))
            return juce::File (configHome);

        return juce::File ("~/.config");
    }
} // namespace

juce::File getSettingsFolderFile (const juce::String& relativePath)
{
    const auto folder = getUserConfigFolder().getChildFile ("halvorn").getChildFile ("Kestrum 2");

    // getChildFile takes a path with a leading slash as absolute and would leave the settings
    // folder, so "/a.xml" is cut to "a.xml" first.
    auto file = folder.getChildFile (relativePath.trimCharactersAtStart ("/"));
    file.getParentDirectory().createDirectory();
    return file;
}

namespace
{
    // The store announces each change with an asynchronous change message of
    // its own; this passes it on to the program-wide listeners.
    struct ChangeForwarder : public juce::ChangeBroadcaster,
                             public juce::ChangeListener
    {
        // A synchronous send has to happen on the message thread, which is where the store's
        // asynchronous message arrives.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { sendSynchronousChangeMessage(); }
    };

    ChangeForwarder& getForwarder()
    {
        static ChangeForwarder forwarder;
        return forwarder;
    }
} // namespace

std::unique_ptr<SettingsStore> createSettingsStore()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.ignoreCaseOfKeyNames = false;
    options.commonToAllUsers = false;
    options.processLock = nullptr;

    juce::String refusal;
    const auto file = getSettingsFolderFile ("settings.xml");
    // The file is chosen, and refusal filled in, while the argument is evaluated, so both are
    // settled before the store is constructed.
    auto store = std::make_unique<SettingsStore> (SafeXmlFile::choosePropertiesFile (file, "settings.refused.xml", refusal), options);

    if (refusal.isNotEmpty())
        RefusedFile::report (file, "not read, the default settings are used: " + refusal);

    store->addChangeListener (&getForwarder());

    return store;
}

void writeToDebugLog (const juce::String& message)
{
    if (debugLogger != nullptr)
        debugLogger->logMessage (message);
}

namespace settings
{
juce::String getString (juce::StringRef key, const juce::String& defaultValue)
{
    return appSettings != nullptr ? appSettings->getValue (key, defaultValue) : defaultValue;
}

int getInt (juce::StringRef key, int defaultValue)
{
    return appSettings != nullptr ? appSettings->getIntValue (key, defaultValue) : defaultValue;
}

bool getBool (juce::StringRef key, bool defaultValue)
{
    return appSettings != nullptr ? appSettings->getBoolValue (key, defaultValue) : defaultValue;
}

void setValue (juce::StringRef key, const juce::var& value)
{
    // Without a store the value is dropped, not queued: a store set later does not receive it.
    if (appSettings != nullptr)
        appSettings->setValue (key, value);
}

juce::ChangeBroadcaster& getChangeBroadcaster() { return getForwarder(); }
} // namespace settings
