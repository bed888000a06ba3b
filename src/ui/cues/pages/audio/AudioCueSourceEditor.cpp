/*
 * Edits an audio cue's file, start and end points and flags, and previews it. State reaches the
 * screen through refresh, which reads it from the cue; clicks and typed times write to the cue
 * first and never treat a widget's own state as the truth. Choosing a file finishes later, in a
 * callback, after the click has been handled. The cue is fetched again in each handler, since it
 * may be gone or of another kind.
 */
#include "ui/cues/pages/audio/AudioCueSourceEditor.h"

#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioCueEngine.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "ui/cues/CueTimeEditors.h"
#include "ui/cues/pages/audio/CueTargetChoices.h"

namespace
{
// A time as the page shows it ("01:15:50"), or plain seconds; anything else,
// empty text included, is no time.
bool readsAsTime (const juce::String& text)
{
    // Needs at least one digit and nothing but digits, colons and dots: "01:15:50" and "75.5"
    // pass, while "::", "-5" and "1m" do not. The order and number of the parts are not checked
    // here.
    const auto trimmed = text.trim();
    return trimmed.containsAnyOf ("0123456789") && trimmed.containsOnly ("0123456789:.");
}
} // namespace

AudioCueSourceEditor::AudioCueSourceEditor (Cue* editedCue, DataModule* data)
    : CueEditorContentBase (editedCue, data), audioCueThumbnail (editedCue, data)
{
    const auto pause = Icons::create ("TransportPause");
    playStopButton.setImages (Icons::get ("TransportPlay"), pause.get(), pause.get());
    // The on colour is made equal to the off colour, so the button's ground stays the same while
    // the cue plays.
    playStopButton.setColour (IconButton::backgroundOnColourId, playStopButton.findColour (IconButton::backgroundColourId));
    // A click leaves the toggle state alone; refresh sets it from whether the cue is playing.
    playStopButton.setClickingTogglesState (false);

    selectFileButton.setTooltip ("Click to select audio file to play");
    filePathLabel.setTooltip ("The path to the file to play");
    btnStopOther.setTooltip ("Stop all other sounds playing before starting this.");

    for (auto* label : { &filePathLabel, &startLabel, &startTimeLabel, &endLabel, &endTimeLabel })
        setUpPageLabel (*label);

    for (auto* time : { &startTimeLabel, &endTimeLabel })
    {
        // Opens for typing on a single or double click. The last argument keeps the text when the
        // focus is lost, so leaving the field commits it like Return.
        time->setEditable (true, true, false);
        time->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xffe1e1e1));
        time->setColour (juce::TextEditor::textColourId, juce::Colours::black);
        time->addListener (this);
    }

    // The toggles show what the cue reports back, never their own click.
    btnLoop.setClickingTogglesState (false);
    btnStopOther.setClickingTogglesState (false);

    for (auto* button : std::initializer_list<juce::Button*> { &playStopButton, &selectFileButton, &btnLoop, &btnStopOther })
        button->addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &playStopButton, &selectFileButton, &filePathLabel, &startLabel, &startTimeLabel,
                                                                 &endLabel, &endTimeLabel, &btnLoop, &btnStopOther, &audioCueThumbnail })
        addAndMakeVisible (child);

    setSize (600, 400);
    refresh();
}

// The listeners added above need no removal, as the widgets are members and go with the page.
AudioCueSourceEditor::~AudioCueSourceEditor() = default;

void AudioCueSourceEditor::refresh()
{
    if (auto* audioCue = getCueAs<AudioCue>())
    {
        const auto path = audioCue->getAudioFileName();
        // A juce::File must be built from an absolute path; anything else becomes the empty file,
        // which does not exist, so no player is assigned for it.
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

        if (file.existsAsFile())
        {
            // Done before the player and the play state are read below, so that they reflect the
            // assignment.
            if (auto* engine = dataModule != nullptr ? dataModule->getAudioCueEngine() : nullptr)
                engine->assignPlayer (audioCue);
        }

        // A chosen file that cannot play says which file and why, so a show
        // moved to another machine shows what is missing.
        audioCue->getFileLength();
        const auto problem = audioCue->getFileProblem();
        // The empty path is tested first, so a cue without a file shows the plain hint whatever
        // problem it reports; a problem in turn takes the place of the path.
        filePathLabel.setText (path.isEmpty() ? juce::String ("No Audio File Selected") : problem.isNotEmpty() ? problem : path,
                               juce::dontSendNotification);

        const auto* player = audioCue->getPlayer();
        // A paused cue counts as not playing, so the button then offers to play.
        playStopButton.setToggleState (player != nullptr && ! audioCue->isPaused() && audioCue->isPlaying(), juce::dontSendNotification);

        // The cue keeps its points in seconds and the formatter takes whole milliseconds: 75.5
        // becomes 75500, shown as "01:15:50". The cast drops any fraction of a millisecond.
        endTimeLabel.setText (formatCueTime ((juce::int64) (audioCue->getEffectiveOutPoint() * 1000.0)), juce::dontSendNotification);
        startTimeLabel.setText (formatCueTime ((juce::int64) (audioCue->getInPoint() * 1000.0)), juce::dontSendNotification);
        btnLoop.setToggleState (audioCue->getLooping(), juce::dontSendNotification);
        btnStopOther.setToggleState (audioCue->getStopOthers(), juce::dontSendNotification);
    }

    if (getCue() != nullptr)
        audioCueThumbnail.loadCueFile();
}

void AudioCueSourceEditor::buttonClicked (juce::Button* button)
{
    auto* audioCue = getCueAs<AudioCue>();

    if (audioCue == nullptr)
        return;

    if (button == &selectFileButton)
    {
        chooseFile();
    }
    else if (button == &btnLoop)
    {
        // Inverts the cue's value, not the button's, which the click left unchanged; the toggle
        // follows at the next refresh.
        audioCue->setLooping (! audioCue->getLooping()); // reaches a running player at once
        markProjectChanged();
    }
    else if (button == &btnStopOther)
    {
        audioCue->setStopOthers (! audioCue->getStopOthers());
        markProjectChanged();
    }
    else if (button == &playStopButton)
    {
        preview();
        refresh(); // at once; the player's own message follows
    }
}

void AudioCueSourceEditor::preview()
{
    // Used without a null check: buttonClicked, the only caller, has already made sure of an audio
    // cue.
    auto* audioCue = getCueAs<AudioCue>();

    // The same play and pause test as in refresh, so that a click does what the icon shows.
    if (audioCue->isPlaying() && ! audioCue->isPaused())
        audioCue->pause(); // the position stays, so the next click resumes there
    else
        audioCue->play();  // without a player, fires the cue through its list (none: nothing)
}

void AudioCueSourceEditor::chooseFile()
{
    // Held in a member because the launch returns at once and the chooser must live until the user
    // answers. A new choice replaces the previous chooser.
    chooser = std::make_unique<juce::FileChooser> (chooserTitle, juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                   chooserPatterns, true);

    // The page may be deleted before the answer comes; this pointer then turns null, where a
    // captured this would dangle.
    juce::Component::SafePointer<AudioCueSourceEditor> page (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [page] (const juce::FileChooser& fc) {
                              const auto chosen = fc.getResult();

                              // A cancelled dialog gives the empty file, which leaves the cue as
                              // it is.
                              if (page == nullptr || chosen == juce::File())
                                  return;

                              // Fetched again because the cue may have gone while the dialog was
                              // open.
                              if (auto* audioCue = page->getCueAs<AudioCue>(); audioCue != nullptr && page->dataModule != nullptr)
                              {
                                  audioCue->setAudioFile (*page->dataModule, chosen.getFullPathName());
                                  page->markProjectChanged();
                              }
                          });
}

void AudioCueSourceEditor::labelTextChanged (juce::Label* label)
{
    auto* audioCue = getCueAs<AudioCue>();

    if (audioCue == nullptr || (label != &startTimeLabel && label != &endTimeLabel))
        return;

    const auto text = label->getText();

    if (! readsAsTime (text))
    {
        // Puts the cue's own time back. It sets the label without notification, so this handler is
        // not entered again.
        refresh();
        return;
    }

    // The reverse of the conversion in refresh: "01:15:50" is read as 75500 ms and stored as 75.5
    // seconds.
    const auto seconds = (double) parseCueTime (text) / 1000.0;

    if (label == &startTimeLabel)
        audioCue->setInPoint (seconds);
    else
        audioCue->setOutPoint (seconds);

    refresh(); // shows the point where its bounds left it
    cueEdited();
}

void AudioCueSourceEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    playStopButton.setBounds (7, 3, 26, 26);
    selectFileButton.setBounds (41, 4, 107, 24);
    filePathLabel.setBounds (161, 4, w - 214, 24);
    startLabel.setBounds (0, 32, 48, 24);
    startTimeLabel.setBounds (40, 32, 80, 24);
    endLabel.setBounds (120, 32, 40, 24);
    endTimeLabel.setBounds (152, 32, 80, 24);
    // These two keep to the right edge and meet: at a width of 600, Loop covers 407 to 469 and
    // Stop Other Cues 469 to 592.
    btnLoop.setBounds (w - 193, 32, 62, 24);
    btnStopOther.setBounds (w - 131, 32, 123, 24);
    audioCueThumbnail.setBounds (4, 59, w - 8, h - 59);
}
