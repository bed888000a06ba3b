#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "storage/AppSettings.h"

juce::File KsProject::getChooserStartFolder() const
{
    const auto recentFolder = getRecentProjectFile (0).getParentDirectory();

    if (getRecentProjectFile (0) != juce::File() && recentFolder.isDirectory())
        return recentFolder;

    // A chooser given a folder that does not exist takes it for a file to
    // save under that name in its parent ("Documents" in the home).
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

namespace
{
// The save chooser, proposing the project's name (or "Untitled Project") in
// the folder; the chosen file always ends in ".rack2", as Rename gives it.
// None when the user cancelled.
juce::File chooseFileToSave (const juce::String& title, const juce::File& folder, const juce::File& projectFile)
{
    const auto proposed = projectFile != juce::File() ? projectFile.getFileNameWithoutExtension() : juce::String ("Untitled Project");
    const auto chosen = ProjectDialogs::chooseFileToSave (title, folder.getChildFile (proposed + ".rack2"), KsProject::filePattern);
    return ProjectDialogs::withExtension (chosen, ".rack2", title);
}
} // namespace

bool KsProject::saveProject()
{
    if (closing)
        return false;

    if (! projectFile.existsAsFile())
    {
        const auto chosen = chooseFileToSave ("Save project", getChooserStartFolder(), projectFile);
        return chosen != juce::File() && doSaveProject (chosen, true, false);
    }

    return doSaveProject (projectFile, true, false);
}

bool KsProject::saveProjectAs()
{
    if (closing)
        return false;

    const auto start = projectFile.existsAsFile() ? projectFile.getParentDirectory()
                                                  : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto chosen = chooseFileToSave ("Save project as", start, projectFile);

    return chosen != juce::File() && doSaveProject (chosen, true, false);
}

void KsProject::saveAsTemplate()
{
    const auto folder = getTemplatesFolder();

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        ProjectDialogs::warn ("New Template", "The folder " + folder.getFullPathName() + " could not be created");
        return;
    }

    juce::String name, templateDescription;

    if (! ProjectDialogs::askTemplate (name, templateDescription))
        return;

    if (name.trim().isEmpty())
        name = "New Template";

    if (! ProjectDialogs::isUsableFileName (name))
    {
        ProjectDialogs::warn ("New Template", "\"" + name + "\" can not be the name of a template");
        return;
    }

    const auto projectDescription = description;
    description = templateDescription;
    doSaveProject (folder.getChildFile (name.trim() + ".RACK2"), false, true);
    description = projectDescription;
}

void KsProject::renameProject()
{
    auto name = getProjectName();

    if (! ProjectDialogs::askName ("Rename Project", "New Name", name))
        return;

    if (! ProjectDialogs::isUsableFileName (name))
    {
        ProjectDialogs::warn ("Rename Project", "\"" + name + "\" can not be the name of a project");
        return;
    }

    const auto target = projectFile.getSiblingFile (name.trim() + ".rack2");

    if (target == projectFile)
        return;

    // Moving onto another file would delete it.
    if (target.exists())
    {
        ProjectDialogs::warn ("Rename Project", "A file named " + target.getFileName() + " already exists in this folder");
        return;
    }

    if (! projectFile.existsAsFile() || ! projectFile.moveFileTo (target))
    {
        writeToDebugLog ("Rename Project: " + projectFile.getFullPathName() + " could not be moved");
        ProjectDialogs::warn ("Rename Project", projectFile.existsAsFile() ? "The project file could not be renamed to " + target.getFileName()
                                                                          : juce::String ("The project has not been saved yet"));
        return;
    }

    projectFile = target;
    addToRecentProjects (target);
    sendChangeMessage();
}

void KsProject::openRecentProject (int index)
{
    const auto file = getRecentProjectFile (index);

    if (! file.existsAsFile())
    {
        ProjectDialogs::warn ("Project not found", "The project " + file.getFileNameWithoutExtension()
                                                       + " could not be located. Has it been renamed or moved?");
        return;
    }

    closeProject (file);
}

void KsProject::showOpenProjectDialog()
{
    const auto chosen = ProjectDialogs::chooseFileToOpen ("Open project", getChooserStartFolder(), filePattern);

    if (chosen != juce::File())
        closeProject (chosen);
}

void KsProject::newProject()
{
    const auto folder = getTemplatesFolder();
    juce::File chosen;

    // Cancelled: the open project stays as it was, file name included.
    if (folder.isDirectory() && ! ProjectDialogs::chooseTemplate (folder, chosen))
        return;

    if (! chosen.existsAsFile())
    {
        newEmptyProject();
        return;
    }

    // A project made from a template is a new project: its first save asks
    // for a file rather than overwriting the template. A template that is
    // refused, or a close the user cancelled, leaves the open project as it
    // was.
    if (closeProject (chosen))
        projectFile = juce::File();
}
