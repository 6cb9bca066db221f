/*
 * Edits the settings of one pad at a time through controls that write straight into the pad.
 * setPad() chooses the pad and loads its values without notifications, so that loading never
 * writes back; a change by the user runs the control's callback, which stores its one setting.
 * followPad() can be called repeatedly to pick up volume and velocity tracking changed elsewhere,
 * while noteLearned() completes a note learn begun with the LEARN toggle. The pad is held as a
 * plain pointer: it must stay valid until setPad() gets another one or null, and the callbacks
 * write nothing while it is null.
 */
#include "PadSettingsStrip.h"

#include "Palette.h"

#include "engine/DefaultKit.h"
#include "engine/ParameterText.h"
#include "kit/NoteName.h"
#include "kit/PadSettingRanges.h"
#include "pad/DrumPad.h"

#include <cmath>

namespace
{
    const char* const noteNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    constexpr int noChokeId = 1; // combo ids: 1 none, 2.. groups 0..; output ids: bus + 1

    const juce::Colour fieldColour = Palette::background.darker (0.35f);
    const juce::Colour learnColour { 0xffff8833 };
    const juce::Colour warningColour { 0xffffb347 };
    constexpr int noteHintMilliseconds = 4000;

    juce::String volumeText (double db)
    {
        // The bottom of the range stands for silence, not for a very low level, as gainForDb()
        // turns it into a gain of 0. Other values read like "+3.0 dB", "0.0 dB" or "-6.0 dB".
        if (db <= PadSettingsStrip::minimumDb)
            return "-inf dB";
        return (db > 0.0 ? "+" : "") + juce::String (db, 1) + " dB";
    }
}

PadSettingsStrip::PadSettingsStrip()
{
    padNumberLabel.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (padNumberLabel);

    // Click to rename; Enter keeps the new name, Escape (or clicking away) the old one.
    nameLabel.setEditable (true, false, true);
    nameLabel.setColour (juce::Label::textColourId, Palette::accentGreen);
    nameLabel.setColour (juce::Label::backgroundColourId, fieldColour);
    nameLabel.setColour (juce::Label::outlineColourId, Palette::accentBlue.withAlpha (0.5f));
    nameLabel.setColour (juce::Label::textWhenEditingColourId, Palette::text);
    nameLabel.setColour (juce::Label::backgroundWhenEditingColourId, Palette::background);
    nameLabel.setColour (juce::Label::outlineWhenEditingColourId, Palette::accentGreen.withAlpha (0.6f));
    nameLabel.setTooltip ("Click to rename the pad");
    nameLabel.onTextChange = [this] {
        if (currentPad == nullptr)
            return;
        // setLabel() takes the name and the colour together, so the pad's present colour is handed
        // back with the new name.
        currentPad->setLabel (nameLabel.getText(), currentPad->getLabel().colour);
        if (onNameChanged)
            onNameChanged();
    };
    addAndMakeVisible (nameLabel);

    for (auto* caption : { &noteCaption, &voicesCaption, &velocityCaption, &volumeCaption, &outputCaption, &chokeCaption })
        setUpCaption (*caption);

    // The note: drag the bar, or click it and type a number or a note name.
    setUpBar (noteSlider, 0.0, 127.0, 1.0, true);
    // The number comes first, as in "36  C1", because noteFromText() reads the first word when
    // this text is edited and entered again.
    noteSlider.textFromValueFunction = [] (double value) {
        const int note = juce::roundToInt (value);
        return juce::String (note) + "  " + noteName (note);
    };
    // Text that is no note gives a negative number. The bar's present value is returned then, so
    // the pad keeps its note while the hint explains why.
    noteSlider.valueFromTextFunction = [this] (const juce::String& text) {
        const int note = noteFromText (text);
        if (note < 0)
            showNoteHint ("\"" + text.trim() + "\" is no note: type 0 to 127, or a name from C-2 to G8");
        return note >= 0 ? (double) note : noteSlider.getValue();
    };
    noteSlider.setTooltip ("MIDI note: drag, or click and type a number or a name (C1 = 36)");
    // Runs for a drag and for a typed value. loadPadIntoControls() and noteLearned() set the bar
    // without a notification and so do not come through here.
    noteSlider.onValueChange = [this] {
        if (currentPad != nullptr)
            currentPad->midiNote = juce::roundToInt (noteSlider.getValue());
        showNoteSharing (true);
    };

    noteHint.setColour (juce::Label::backgroundColourId, Palette::background.darker (0.5f));
    noteHint.setColour (juce::Label::outlineColourId, warningColour);
    noteHint.setColour (juce::Label::textColourId, warningColour);
    noteHint.setJustificationType (juce::Justification::centred);
    noteHint.setMinimumHorizontalScale (0.6f);
    // The hint lies over the name, the note and the LEARN button, which have to stay clickable
    // while it shows.
    noteHint.setInterceptsMouseClicks (false, false);
    // Added without being made visible; showNoteHint() brings it up.
    addChildComponent (noteHint);

    learnButton.setClickingTogglesState (true);
    learnButton.setColour (juce::TextButton::buttonColourId, Palette::accentBlue);
    learnButton.setColour (juce::TextButton::buttonOnColourId, learnColour.darker (0.3f));
    learnButton.setColour (juce::TextButton::textColourOffId, Palette::text);
    learnButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    learnButton.setTooltip ("Set the note from the next note the plug-in receives");
    learnButton.setWantsKeyboardFocus (false);
    // Only switching on is reported. Clicking again just raises the button, after which
    // noteLearned() ignores what arrives.
    learnButton.onClick = [this] {
        if (learnButton.getToggleState() && onLearnStarted)
            onLearnStarted();
    };
    addAndMakeVisible (learnButton);

    setUpBar (voicesSlider, DrumPad::minVoices, DrumPad::maxVoices, 1.0, true);
    voicesSlider.setTooltip ("How many hits of this pad may sound at once");
    voicesSlider.onValueChange = [this] {
        if (currentPad != nullptr)
            currentPad->voices = juce::roundToInt (voicesSlider.getValue());
    };

    // Velocity tracking: drag; a double-click returns it to a new pad's (see ValueEntry in the window).
    const auto& tracking = PadSettingRanges::velocityTracking;
    setUpBar (velocitySlider, tracking.minimum, tracking.maximum, tracking.step, false);
    velocitySlider.setDoubleClickReturnValue (true, tracking.defaultValue);
    velocitySlider.textFromValueFunction = [] (double value) { return ParameterText::format (ValueUnit::percent, (float) value); };
    velocitySlider.setTooltip ("Velocity tracking: how far a hit's level follows its velocity "
                               "(0 %: every hit at full level)");
    velocitySlider.onValueChange = [this] {
        if (currentPad != nullptr)
            currentPad->velocityTracking = (float) velocitySlider.getValue();
    };

    // The volume: drag; a double-click returns it to 0 dB (see ValueEntry in the window).
    setUpBar (volumeSlider, minimumDb, maximumDb, 0.1, false);
    volumeSlider.setDoubleClickReturnValue (true, 0.0);
    volumeSlider.textFromValueFunction = [] (double db) { return volumeText (db); };
    volumeSlider.setTooltip ("Pad volume");
    volumeSlider.onValueChange = [this] {
        // Stored as a linear gain, though the bar works in decibels.
        if (currentPad != nullptr)
            currentPad->volume = gainForDb (volumeSlider.getValue());
    };

    setUpChoice (outputBox);
    // JUCE keeps item id 0 for "nothing selected", so bus 0 gets id 1 and the callback takes the 1
    // off again.
    const auto& busNames = outputBusNames();
    for (size_t bus = 0; bus < busNames.size(); ++bus)
        outputBox.addItem (busNames[bus], (int) bus + 1);
    outputBox.setTooltip ("The output pair this pad plays through when the outputs are MULTI");
    outputBox.onChange = [this] {
        // The id is 0 while the box shows a bus that is not in its list; the check keeps that from
        // being stored as bus -1.
        if (currentPad != nullptr && outputBox.getSelectedId() > 0)
            currentPad->outputBus = outputBox.getSelectedId() - 1;
    };

    setUpChoice (chokeBox);
    chokeBox.addItem ("None", noChokeId);
    // Group 0 is shown as "1" under id 2, and reading it back gives 2 - 1 - 1 = 0. "None" has id
    // 1, which gives -1.
    for (int group = 0; group < numChokeGroups; ++group)
        chokeBox.addItem (juce::String (group + 1), noChokeId + 1 + group);
    chokeBox.setTooltip ("A pad stops the other pads of its choke group");
    chokeBox.onChange = [this] {
        if (currentPad != nullptr && chokeBox.getSelectedId() > 0)
            currentPad->chokeGroup = chokeBox.getSelectedId() - noChokeId - 1; // none: -1
    };

    modeToggle.setButtonText ({});
    modeToggle.setTooltip ("One-shot: a hit plays to its end. Gate: a note-off releases it");
    modeToggle.setWantsKeyboardFocus (false);
    modeToggle.onClick = [this] {
        // The caption beside the switch is separate from it and has to be changed by hand.
        showMode (modeToggle.getToggleState());
        if (currentPad != nullptr)
            currentPad->oneShot = modeToggle.getToggleState();
    };
    addAndMakeVisible (modeToggle);

    modeLabel.setColour (juce::Label::textColourId, Palette::accentGreen);
    modeLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (modeLabel);

    showMode (true);

    // The bars' texts come from the functions set above.
    for (auto* bar : { &noteSlider, &voicesSlider, &velocitySlider, &volumeSlider })
        bar->updateText();
}

// Gives the bars their common look and behaviour. With typable false the text is read-only and the
// value changes by dragging.
void PadSettingsStrip::setUpBar (juce::Slider& bar, double minimum, double maximum, double step, bool typable)
{
    bar.setSliderStyle (juce::Slider::LinearBar);
    // In the LinearBar style the text lies over the whole bar, so the width and height of 0 do not
    // hide it.
    bar.setTextBoxStyle (juce::Slider::TextBoxAbove, ! typable, 0, 0);
    bar.setRange (minimum, maximum, step);
    // A press leaves the value where it is and a drag moves on from there. With snapping, a click
    // meant to open the text for typing would change the value first.
    bar.setSliderSnapsToMousePosition (false);
    bar.setVelocityBasedMode (false);
    bar.setWantsKeyboardFocus (false);
    bar.setColour (juce::Slider::trackColourId, Palette::accentBlue.brighter (0.2f).withAlpha (0.8f));
    bar.setColour (juce::Slider::textBoxTextColourId, Palette::text);
    bar.setColour (juce::Slider::textBoxOutlineColourId, Palette::accentBlue.withAlpha (0.5f));
    bar.setColour (juce::Slider::textBoxHighlightColourId, Palette::accentBlue);
    addAndMakeVisible (bar);
}

void PadSettingsStrip::setUpCaption (juce::Label& caption)
{
    caption.setColour (juce::Label::textColourId, Palette::textDim);
    caption.setJustificationType (juce::Justification::centredRight);
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);
}

void PadSettingsStrip::setUpChoice (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, fieldColour);
    box.setColour (juce::ComboBox::textColourId, Palette::text);
    box.setColour (juce::ComboBox::outlineColourId, Palette::accentBlue.withAlpha (0.5f));
    box.setColour (juce::ComboBox::arrowColourId, Palette::textDim);
    box.setWantsKeyboardFocus (false);
    addAndMakeVisible (box);
}

//==============================================================================
void PadSettingsStrip::setPad (DrumPad* pad, int padIndex)
{
    // Another pad ends a running learn, or the next note would be stored in a pad the user did not
    // choose it for. Handing over the same pad again leaves the learn running.
    if (pad != currentPad)
        learnButton.setToggleState (false, juce::dontSendNotification);

    currentPad = pad;

    // For null the controls keep showing the last pad's values.
    if (currentPad != nullptr)
    {
        padNumberLabel.setText ("PAD " + juce::String (padIndex + 1), juce::dontSendNotification);
        loadPadIntoControls (*currentPad);
    }
}

void PadSettingsStrip::refreshFromPad()
{
    if (currentPad != nullptr)
        loadPadIntoControls (*currentPad);
}

// Copies the pad's settings into the controls, without notifications throughout: a callback run
// here would store the control's clamped or rounded value in the pad just for showing it.
void PadSettingsStrip::loadPadIntoControls (const DrumPad& pad)
{
    nameLabel.setText (pad.getLabel().name, juce::dontSendNotification);

    // Values outside a control's range show clamped; the pad keeps its own until the user
    // changes that control.
    noteSlider.setValue (pad.midiNote.load(), juce::dontSendNotification);
    voicesSlider.setValue (pad.voices.load(), juce::dontSendNotification);
    // The pad's own value is remembered, not the bar's, which may have been rounded to its step or
    // clamped. followBar() compares against this.
    shownVelocityTracking = pad.velocityTracking.load();
    velocitySlider.setValue (shownVelocityTracking, juce::dontSendNotification);
    // A gain of 0.5 is about -6.02 dB, while the bar, with steps of 0.1, shows -6.0. Compared with
    // the bar, the pad would seem changed on every call of followPad().
    shownVolumeDb = dbForGain (pad.volume.load());
    volumeSlider.setValue (shownVolumeDb, juce::dontSendNotification);

    // A bus outside the list appears as plain text, which leaves no item selected, so the pad's
    // bus stays as it is until the user picks one.
    const int bus = pad.outputBus.load();
    if (bus >= 0 && bus < outputBox.getNumItems())
        outputBox.setSelectedId (bus + 1, juce::dontSendNotification);
    else
        outputBox.setText ("Bus " + juce::String (bus), juce::dontSendNotification);

    // Any negative group counts as none. One past the last item is shown as text with the same
    // offset of 1 as the items.
    const int group = pad.chokeGroup.load();
    if (group < 0)
        chokeBox.setSelectedId (noChokeId, juce::dontSendNotification);
    else if (group < numChokeGroups)
        chokeBox.setSelectedId (noChokeId + 1 + group, juce::dontSendNotification);
    else
        chokeBox.setText (juce::String (group + 1), juce::dontSendNotification);

    modeToggle.setToggleState (pad.oneShot.load(), juce::dontSendNotification);
    // Setting the toggle without a notification does not run onClick, so the caption is updated
    // here.
    showMode (pad.oneShot.load());
    // Just loading a pad colours the note's caption if the note is shared, but raises no hint.
    showNoteSharing (false);
}

void PadSettingsStrip::followPad()
{
    if (currentPad == nullptr)
        return;

    // The same conversion as in loadPadIntoControls(), so an unchanged gain gives exactly the
    // number remembered there.
    followBar (volumeSlider, dbForGain (currentPad->volume.load()), shownVolumeDb);
    followBar (velocitySlider, currentPad->velocityTracking.load(), shownVelocityTracking);
}

void PadSettingsStrip::followBar (juce::Slider& bar, double padValue, double& shown)
{
    // Exact comparison is right here, as both numbers come from the same source. While the mouse
    // button is down the user's drag has priority. A drag changes the pad but not shown, so the
    // first call after the release sets the bar once more and brings shown up to date.
    if (padValue == shown || bar.isMouseButtonDown())
        return;

    bar.setValue (padValue, juce::dontSendNotification);
    shown = padValue;
}

void PadSettingsStrip::showMode (bool oneShot)
{
    modeLabel.setText (oneShot ? "ONE-SHOT" : "GATE", juce::dontSendNotification);
}

void PadSettingsStrip::noteLearned (int note)
{
    // Notes that arrive while no learn is running are ignored.
    if (! isLearning())
        return;

    // One note completes the learn, so the button goes up before anything else.
    learnButton.setToggleState (false, juce::dontSendNotification);

    if (currentPad == nullptr)
        return;

    // Limited to the MIDI range, so 130 would be stored as 127.
    currentPad->midiNote = juce::jlimit (0, 127, note);
    // The bar has to be set before showNoteSharing(), which reads the note from it. As its
    // callback does not run, that call is made here.
    noteSlider.setValue (currentPad->midiNote.load(), juce::dontSendNotification);
    showNoteSharing (true);
}

void PadSettingsStrip::showNoteHint (const juce::String& text)
{
    noteHint.setText (text, juce::dontSendNotification);
    noteHint.setVisible (true);
    // Above the controls it covers; false leaves the keyboard focus where it is.
    noteHint.toFront (false);

    startTimer (noteHintMilliseconds); // a newer hint restarts the wait
}

void PadSettingsStrip::timerCallback()
{
    // A juce::Timer repeats until stopped, and the hint needs a single shot.
    stopTimer();
    noteHint.setVisible (false);
}

// Marks a note that other pads use as well, and raises the hint only if asked to: after a change
// of note, not after loading a pad.
void PadSettingsStrip::showNoteSharing (bool hintIfShared)
{
    const int note = juce::roundToInt (noteSlider.getValue());
    // Empty when no pad is set, no callback is given, or the callback names no other pad.
    // Otherwise the text must read on from "C1 is also ".
    const auto others = currentPad != nullptr && describeOtherPadsOn ? describeOtherPadsOn (note) : juce::String();

    // MIDI plays the first pad of a note: a later one on the same note stays silent.
    noteCaption.setColour (juce::Label::textColourId, others.isEmpty() ? Palette::textDim : warningColour);
    noteCaption.setTooltip (others.isEmpty() ? juce::String() : noteName (note) + " is also " + others);

    if (hintIfShared && others.isNotEmpty())
        showNoteHint (noteName (note) + " is also " + others + ": MIDI plays the first of them");
}

//==============================================================================
juce::String PadSettingsStrip::noteName (int note)
{
    // Clamped before the table is used, as a negative note would index in front of it. 36 gives 36
    // % 12 = 0 and 36 / 12 - 2 = 1, so "C1"; 127 gives "G8".
    note = juce::jlimit (0, 127, note);
    return juce::String (noteNames[note % 12]) + juce::String (note / 12 - 2);
}

// The -2 handed to the parser is the octave of note 0, matching noteName(). Empty text yields no
// words, and StringArray then returns an empty string for index 0.
int PadSettingsStrip::noteFromText (const juce::String& text)
{
    // The bar shows "36  C1": whatever is typed, the first word counts.
    return NoteName::parse (juce::StringArray::fromTokens (text.trim(), false)[0], -2);
}

float PadSettingsStrip::gainForDb (double db)
{
    // decibelsToGain() alone would turn the bar's lower end into a faint level; the test makes it
    // true silence.
    return db <= minimumDb ? 0.0f : juce::Decibels::decibelsToGain ((float) db);
}

double PadSettingsStrip::dbForGain (float gain)
{
    // minimumDb is also the floor of the conversion, so a gain of 0 gives it instead of minus
    // infinity. A gain of 1 gives 0 dB, and one above the range shows as maximumDb.
    return juce::jlimit (minimumDb, maximumDb, (double) juce::Decibels::gainToDecibels (gain, (float) minimumDb));
}

//==============================================================================
void PadSettingsStrip::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (b, 6.0f);
    g.setColour (Palette::accentBlue.withAlpha (0.5f));
    g.drawRoundedRectangle (b.reduced (0.5f), 6.0f, 1.0f);

    // The bars draw only their fill: give them a well to sit in.
    g.setColour (fieldColour);
    for (auto* bar : { &noteSlider, &voicesSlider, &velocitySlider, &volumeSlider })
        g.fillRect (bar->getBounds());
}

void PadSettingsStrip::resized()
{
    // Sizes are factors of the strip's height, 1 at the design height, each with a lower bound
    // that keeps a small strip readable.
    const float s = (float) getHeight() / designHeight;
    const float fontHeight = juce::jmax (s * 13.0f, 10.0f);
    const float captionHeight = juce::jmax (s * 11.0f, 9.0f);

    auto area = getLocalBounds().reduced (juce::jmax (4, (int) (s * 6.0f)), juce::jmax (3, (int) (s * 5.0f)));
    const int gap = juce::jmax (2, (int) (s * 4.0f));
    // Both rows get the same height, rounded down: 41 high with a gap of 4 gives 18 each, and the
    // odd pixel stays free at the bottom.
    const int rowHeight = (area.getHeight() - gap) / 2;
    auto top = area.removeFromTop (rowHeight);
    area.removeFromTop (gap);
    auto bottom = area.removeFromTop (rowHeight);

    struct Item
    {
        juce::Component* component;
        int weight; // share of the row's width
    };

    // Each row's items share its width in proportion to their weights, so the strip keeps its
    // look at every window width.
    const auto layRow = [gap] (juce::Rectangle<int> row, std::initializer_list<Item> items)
    {
        int totalWeight = 0;
        for (const auto& item : items)
            totalWeight += item.weight;

        // The gaps lie between the items, one fewer than there are items.
        const int available = row.getWidth() - gap * ((int) items.size() - 1);
        int used = 0, weightSoFar = 0;
        for (const auto& item : items)
        {
            weightSoFar += item.weight;
            // Each right edge is computed from the sum of the weights so far, so rounding does not
            // add up. Three equal weights in 100 pixels end at 33, 66 and 100, which makes widths
            // of 33, 33 and 34; rounding each width by itself would lose a pixel.
            const int right = available * weightSoFar / totalWeight;
            item.component->setBounds (row.removeFromLeft (right - used));
            row.removeFromLeft (gap);
            used = right;
        }
    };

    // The weights are relative. In this row they add up to 458, so a row 490 wide with gaps of 4
    // leaves 490 - 32 = 458 and gives each item its weight in pixels.
    layRow (top, { { &padNumberLabel, 42 }, { &nameLabel, 96 }, { &noteCaption, 36 }, { &noteSlider, 72 },
                   { &learnButton, 52 }, { &voicesCaption, 46 }, { &voicesSlider, 36 }, { &velocityCaption, 28 },
                   { &velocitySlider, 50 } });
    layRow (bottom, { { &volumeCaption, 30 }, { &volumeSlider, 86 }, { &outputCaption, 30 }, { &outputBox, 82 },
                      { &chokeCaption, 42 }, { &chokeBox, 70 }, { &modeToggle, 34 }, { &modeLabel, 58 } });

    // Spans from the name to the LEARN button, so it has to follow the row layout that places
    // them.
    noteHint.setBounds (nameLabel.getBounds().getUnion (learnButton.getBounds()));
    noteHint.setFont (juce::Font (captionHeight, juce::Font::bold));
    padNumberLabel.setFont (juce::Font (fontHeight, juce::Font::bold));
    nameLabel.setFont (juce::Font (fontHeight, juce::Font::bold));
    modeLabel.setFont (juce::Font (captionHeight, juce::Font::bold));
    for (auto* caption : { &noteCaption, &voicesCaption, &velocityCaption, &volumeCaption, &outputCaption, &chokeCaption })
        caption->setFont (juce::Font (captionHeight, juce::Font::bold));

    // The switch keeps its drawn proportions: as tall as the other switches at this scale.
    const int switchHeight = juce::jmin (modeToggle.getHeight(), juce::jmax ((int) (s * 16.0f), 14));
    modeToggle.setBounds (modeToggle.getBounds().withSizeKeepingCentre (modeToggle.getWidth(), switchHeight));
}
