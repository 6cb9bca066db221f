// The kit the window names: where it came from, whether it changed since, and the project keeping
// both.

#include "editor/KovaltoEditor.h"
#include "engine/KovaltoProcessor.h"
#include "kit/KitIdentity.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    juce::File savedKit (const juce::File& file)
    {
        // A separate processor writes the file, so the one under test knows nothing of the kit
        // until it loads it.
        KovaltoProcessor source (KovaltoProcessor::StartingKit::emptyPads);
        source.setNumPads (5);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // can't be used in a function that returns one.
        EXPECT_TRUE (source.saveKit (file).wasOk());
        return file;
    }

    juce::MemoryBlock stateOf (KovaltoProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }
}

TEST (KitIdentity, NamesKitFilesAndFoldersAsUsersSeeThem)
{
    // A drumkit.xml, in upper or lower case, says nothing about the kit, so its folder gives the
    // name. The others lose just their last extension: two.dots.sfz becomes two.dots. None of
    // these files has to exist.
    const std::pair<const char*, const char*> cases[] = {
        { "/kits/Rock Kit.drumkit", "Rock Kit" },
        { "/usr/share/hydrogen/data/drumkits/GMRockKit/drumkit.xml", "GMRockKit" },
        { "/kits/Jazz/DRUMKIT.XML", "Jazz" },
        { "/kits/vintage.h2drumkit", "vintage" },
        { "/kits/Studio.sfz", "Studio" },
        { "/kits/two.dots.sfz", "two.dots" },
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ (KitIdentity::nameOf (juce::File (path)), name) << path;

    fixtures::TempFolder folder;
    const auto samples = folder.file ("My Samples");
    ASSERT_TRUE (samples.createDirectory());
    EXPECT_EQ (KitIdentity::nameOf (samples), "My Samples");
}

TEST (KitIdentity, FollowsLoadsEditsSavesAndTheProject)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
    EXPECT_EQ (processor.getKitIdentity().name, "New kit");
    EXPECT_FALSE (processor.getKitIdentity().edited);

    const auto kit = savedKit (folder.file ("Garage.drumkit"));
    ASSERT_TRUE (processor.loadKit (kit));
    // This is a copy, so it has to be fetched again after each step below; an old one would go on
    // showing the earlier state.
    auto identity = processor.getKitIdentity();
    EXPECT_EQ (identity.name, "Garage");
    EXPECT_EQ (identity.file, kit);
    EXPECT_FALSE (identity.edited);

    // Nothing but the pad's value is touched: no separate call tells the processor that the kit
    // changed, yet the next question about it must answer edited.
    processor.pads[1].volume = 0.5f;
    EXPECT_TRUE (processor.getKitIdentity().edited);

    // The project keeps the name, the file and the unsaved edit.
    const auto editedState = stateOf (processor);
    {
        // A fresh processor has never seen the kit file, so whatever it reports here can only come
        // from the state block.
        KovaltoProcessor reopened (KovaltoProcessor::StartingKit::emptyPads);
        reopened.setStateInformation (editedState.getData(), (int) editedState.getSize());
        identity = reopened.getKitIdentity();
        EXPECT_EQ (identity.name, "Garage");
        EXPECT_EQ (identity.file, kit);
        EXPECT_TRUE (identity.edited);
    }

    const auto copy = folder.file ("Garage 2.drumkit");
    // Saving under another name moves the identity to the new file and makes the edited pads the
    // unedited state.
    ASSERT_TRUE (processor.saveKit (copy).wasOk());
    identity = processor.getKitIdentity();
    EXPECT_EQ (identity.name, "Garage 2");
    EXPECT_EQ (identity.file, copy);
    EXPECT_FALSE (identity.edited);

    // A failed load names nothing new.
    EXPECT_FALSE (processor.loadKit (folder.file ("nothing.drumkit")));
    EXPECT_EQ (processor.getKitIdentity().name, "Garage 2");

    // A project from before kits were named.
    const juce::String oldState = R"(<KovaltoState numPads="12"/>)";
    juce::MemoryBlock chunk;
    // setStateInformation expects JUCE's binary wrapping of the XML, not plain text. Dereferencing
    // the parse result relies on the literal above being well formed, since parseXML returns null
    // otherwise.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (oldState), chunk);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    identity = processor.getKitIdentity();
    // A restored state without a name gets its own wording, distinct from the "New kit" of a
    // processor that has loaded nothing.
    EXPECT_EQ (identity.name, "Project kit");
    EXPECT_FALSE (identity.edited);
}

TEST (KitIdentity, TheHeaderShowsTheKitAndMarksAnEdit)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
    const auto kit = savedKit (folder.file ("Garage.drumkit"));
    ASSERT_TRUE (processor.loadKit (kit));

    KovaltoEditor editor (processor);
    // The timer is driven by hand, as no message loop runs in the test to fire it.
    editor.timerCallback();
    EXPECT_EQ (editor.kitNameLabel.getText(), "Garage");
    EXPECT_EQ (editor.kitNameLabel.getTooltip(), kit.getFullPathName());
    EXPECT_TRUE (editor.getLocalBounds().contains (editor.kitNameLabel.getBounds()));
    EXPECT_GT (editor.kitNameLabel.getWidth(), 100);

    processor.pads[0].pan = 0.25f;
    // The mark has to appear within ten ticks, not on the first, so the editor is free to look for
    // edits less often than its timer runs.
    for (int tick = 0; tick < 10; ++tick)
        editor.timerCallback();
    EXPECT_EQ (editor.kitNameLabel.getText(), "Garage (edited)");
}
