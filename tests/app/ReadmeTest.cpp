#include "AppWindowRig.h"
#include "ReadmeText.h"
#include "app/crash/CrashReportDialog.h"
#include "app/topbar/ViewBar.h"
#include "app/topbar/ViewSetBar.h"
#include "control/osc/OSCcontroller.h"
#include "control/osc/OscRemoteHost.h"
#include "processors/chains/ChainManager.h"
#include "engine/AudioCore.h"

#include <gtest/gtest.h>

// What the README tells a user, held against the running main window: its key
// table is the program's own, its menu paths and keys are the program's, the
// crash question it describes has the texts it quotes, and its picture of the
// main window is made by the program.
namespace
{
// " … ", between the first and the last of numbered commands.
const juce::String ellipsis (juce::CharPointer_UTF8 (" \xe2\x80\xa6 "));

// A row of the key table: every cell as the README writes it.
struct KeyRow
{
    juce::String key, name, description, address;

    juce::String line() const { return "| " + key + " | " + name + " | " + description + " | `" + address + "` |"; }
};

// "Recall Workspace 1" ... "Recall Workspace 10", one row each, make one row
// "Recall Workspace 1 … 10": every cell of the first, its trailing number
// followed by the last one's.
std::vector<KeyRow> joinNumberedRows (const std::vector<KeyRow>& rows)
{
    const auto stem = [] (const juce::String& text) { return text.trimCharactersAtEnd ("0123456789"); };
    const auto numberAtEnd = [&] (const juce::String& text)
    { return stem (text).length() == text.length() ? -1 : text.substring (stem (text).length()).getIntValue(); };

    std::vector<KeyRow> joined;

    for (size_t i = 0; i < rows.size();)
    {
        auto last = i;

        while (last + 1 < rows.size() && numberAtEnd (rows[i].name) > 0 && stem (rows[last + 1].name) == stem (rows[i].name)
               && numberAtEnd (rows[last + 1].name) == numberAtEnd (rows[last].name) + 1)
            ++last;

        if (last == i)
        {
            joined.push_back (rows[i++]);
            continue;
        }

        const auto to = ellipsis + juce::String (numberAtEnd (rows[last].name));
        joined.push_back ({ rows[i].key + ellipsis + rows[last].key, rows[i].name + to, rows[i].description + to, rows[i].address + to });
        i = last + 1;
    }

    return joined;
}

// The table the README must hold: every command with a key of its own by
// default (a key two commands claim belongs to the one the key fires), and
// every cue-list command, keyed or not, as a show needs them.
std::vector<KeyRow> programsKeyTable (juce::ApplicationCommandManager& commands)
{
    auto& mappings = *commands.getKeyMappings();
    mappings.resetToDefaultMappings();
    std::vector<KeyRow> rows;

    for (int i = 0; i < commands.getNumCommands(); ++i)
    {
        const auto* info = commands.getCommandForIndex (i);
        juce::StringArray keys;

        for (const auto& key : mappings.getKeyPressesAssignedToCommand (info->commandID))
            if (mappings.findCommandForKeyPress (key) == info->commandID)
                keys.add (readme::keyText (key));

        if (keys.isEmpty() && info->categoryName != "Cue Lists")
            continue;

        rows.push_back ({ keys.isEmpty() ? juce::String ("none") : keys.joinIntoString (", "), info->shortName, info->description,
                          "/Command/" + info->categoryName.removeCharacters (" ") + "/" + info->shortName.removeCharacters (" /") });
    }

    return joinNumberedRows (rows);
}

// The table's rows as the README has them.
juce::StringArray readmeKeyRows()
{
    juce::StringArray rows;
    bool inTable = false;

    for (const auto& line : juce::StringArray::fromLines (readme::section ("Default keys")))
    {
        if (line.startsWith ("| Key |"))
            inTable = true;
        else if (inTable && line.startsWith ("|") && ! line.startsWith ("|---"))
            rows.add (line);
        else if (inTable && ! line.startsWith ("|"))
            break;
    }

    return rows;
}

} // namespace

// The README's key table is the program's default key mappings, with each
// command's OSC address as an OSC controller of the program answers it. On a
// difference the test prints the table to put in.
TEST (ReadmeText, TheKeyTableIsTheProgramsOwn)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    const auto expected = programsKeyTable (rig.commands);
    juce::StringArray lines;

    for (const auto& row : expected)
        lines.add (row.line());

    EXPECT_EQ (readmeKeyRows(), lines) << "the README's key table should read:\n" << lines.joinIntoString ("\n");

    // The addresses are those an OSC controller answers.
    auto* previous = OscRemoteHost::get().commands;
    OscRemoteHost::get().commands = &rig.commands;
    {
        OSCcontroller controller (&rig.data());
        juce::StringArray answered;

        for (int i = 0; i < controller.getNumCommandAddresses(); ++i)
            answered.add (controller.getCommandAddress (i));

        for (const auto& row : expected)
            if (! row.address.contains (ellipsis))
                EXPECT_TRUE (answered.contains (row.address)) << row.address;
    }
    OscRemoteHost::get().commands = previous;

    // The show's own keys stand in it.
    for (const auto* name : { "Stop All Cues", "Fire Next Cue", "Save Project", "Chains", "Audio & Midi Options" })
        EXPECT_TRUE (std::any_of (expected.begin(), expected.end(), [&] (const KeyRow& row) { return row.name == name; })) << name;
}

// Every menu path the README names is in the main window's menu bar; every key
// it names fires a command, and a key written after a menu path fires that
// item's command.
TEST (ReadmeText, MenuPathsAndKeysAreThePrograms)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& mappings = *rig.commands.getKeyMappings();
    mappings.resetToDefaultMappings();

    const auto text = readme::file().loadFileAsString();
    ASSERT_TRUE (text.contains ("## First steps"));
    int paths = 0;

    for (const auto& name : readme::quotedNames (text))
    {
        const auto [menu, item] = readme::menuPath (name);

        if (menu.isNotEmpty())
        {
            ++paths;
            EXPECT_TRUE (readme::menuHolds (rig.ui(), menu, item)) << "no menu item \"" << name << "\"";
        }
    }

    EXPECT_GE (paths, 4);

    for (const auto& key : readme::keys (text))
    {
        // Quit is the application object's own command, which no window has.
        if (key == "Ctrl+Q")
            continue;

        EXPECT_NE (mappings.findCommandForKeyPress (readme::keyPress (key)), 0) << key << " fires nothing";
    }

    const auto flat = readme::flatten (text);
    const std::regex pathThenKey ("\"([^\"]+) > ([^\"]+)\" \\(([^)]+)\\)");

    for (std::sregex_iterator it (flat.begin(), flat.end(), pathThenKey), end; it != end; ++it)
    {
        const auto id = mappings.findCommandForKeyPress (readme::keyPress ((*it)[3].str()));
        const auto* info = rig.commands.getCommandForID (id);
        EXPECT_TRUE (info != nullptr && info->shortName == juce::String ((*it)[2].str())) << it->str();
    }
}

// The crash question has the texts the README quotes of it.
TEST (ReadmeText, TheCrashQuestionReadsAsDescribed)
{
    CrashReportDialog dialog;
    dialog.setVisible (true);
    juce::StringArray texts;
    readme::collectShownTexts (dialog, texts);

    auto paragraph = readme::section ("While a show runs").fromFirstOccurrenceOf ("**After a crash", true, false);
    paragraph = paragraph.upToFirstOccurrenceOf ("\n\n", false, false);
    const auto names = readme::quotedNames (paragraph);
    EXPECT_EQ (names.size(), 3);

    for (const auto& name : names)
        EXPECT_TRUE (texts.contains (name)) << name;
}

// The picture of the main window in the README: the program's own window on
// the virtual screen, two chains in it, its areas framed and named. It goes
// to the screenshot folder; with KESTRUM_WRITE_DOCS=1 into docs/ as well, as
// the README shows it.
TEST (ReadmePicture, TheMainWindowWithItsAreasNamed)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    rig.window->setBounds (0, 0, 1180, 760);

    auto& chains = *rig.data().getAudioCore()->getChainManager();
    chains.createChain ("Vocals");
    chains.createChain ("Guitar");
    ASSERT_TRUE (ui::pumpUntil ([&] { return chains.getNumChains() == 2; }));
    ui::pumpMessages (600);

    auto& ui = rig.ui();
    auto& panels = *ui.getPanelManager();
    const auto onScreen = [&] (juce::Component& c) { return c.getScreenBounds(); };
    const auto main = onScreen (ui);
    const std::pair<const char*, juce::Rectangle<int>> areas[] = {
        { "View bar", onScreen (*ui.getViewBar()) },
        { "Status bar", onScreen (ui.getViewBar()->getStatusBar()) },
        { "View-set bar", onScreen (*ui.getViewSetBar()) },
        { "Panels", onScreen (panels.getLeftArea()) },
        { "Panels", onScreen (panels.getRightArea()) },
        { "Chains view", ui.localAreaToGlobal (centreArea (ui)) },
    };

    for (const auto& [name, area] : areas)
        ASSERT_TRUE (main.contains (area)) << name << " " << area.toString();

    const auto shotFile = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("readme-main-window-raw.png");
    const auto window = rig.window->getScreenBounds();
    const auto shot = ui::takeScreenshotShowing (shotFile, [&] (const juce::Image& image) { return image.getBounds().contains (window); });
    ASSERT_TRUE (shot.isValid());

    auto picture = shot.getClippedImage (window).createCopy();
    {
        juce::Graphics g (picture);
        const juce::Colour labelBackground (0xf0101010);
        g.setFont (juce::Font (17.0f, juce::Font::bold));

        for (const auto& [name, screenArea] : areas)
        {
            // The status bar lies inside the view bar: it takes a colour of
            // its own, and its name stands below it.
            const auto isStatusBar = juce::String (name) == "Status bar";
            const auto frame = isStatusBar ? juce::Colour (0xff40d0ff) : juce::Colour (0xffffb000);
            const auto area = screenArea - window.getPosition();
            g.setColour (frame);
            g.drawRect (area.reduced (1), 3);

            const auto width = g.getCurrentFont().getStringWidth (name) + 16;
            const auto tag = isStatusBar ? juce::Rectangle<int> (area.getX() + 6, area.getBottom() + 4, width, 24)
                           : juce::String (name) == "View bar"     ? juce::Rectangle<int> (area.getX() + 230, area.getY() + 3, width, 24)
                           : juce::String (name) == "View-set bar" ? juce::Rectangle<int> (area.getRight() - width - 90, area.getY() + 3, width, 24)
                                                                    : area.withSizeKeepingCentre (width, 24).withY (area.getCentreY() - 12);
            g.setColour (labelBackground);
            g.fillRoundedRectangle (tag.toFloat(), 4.0f);
            g.setColour (frame);
            g.drawRoundedRectangle (tag.toFloat(), 4.0f, 1.5f);
            g.setColour (juce::Colours::white);
            g.drawText (name, tag, juce::Justification::centred);

            // The name reads on its tag.
            EXPECT_GE (ui::strongestContrast (picture, tag.reduced (6, 4), labelBackground), 4.5) << name;
        }
    }

    const auto full = ui::saveImage (picture, "readme-main-window-areas.png");
    ASSERT_TRUE (full.existsAsFile());

    // Small enough for a README: three quarters of the size, a palette of
    // 128 colours.
    const auto small = full.getSiblingFile ("readme-main-window.png");
    small.deleteFile();
    ui::runTool ({ "convert", full.getFullPathName(), "-resize", "75%", "-colors", "128", "PNG8:" + small.getFullPathName() });
    ASSERT_TRUE (small.existsAsFile());
    EXPECT_LT (small.getSize(), 200 * 1024);

    if (juce::SystemStats::getEnvironmentVariable ("KESTRUM_WRITE_DOCS", {}) == "1")
        EXPECT_TRUE (small.copyFileTo (juce::File (buildpaths::sourceFolder()).getChildFile ("docs/main-window.png")));

    EXPECT_TRUE (readme::file().loadFileAsString().contains ("](docs/main-window.png)"));
}
