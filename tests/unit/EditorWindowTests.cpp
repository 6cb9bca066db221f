/*
 * Drives the plugin window as a user or host would and checks layout, file actions, timer updates
 * and teardown against a real processor. Tests call the window's handlers directly, then run
 * timerCallback by hand, because the tick is where finished loads, changed knobs, meter levels and
 * kit changes pass between window and processor. Background loads need waitForLoads before that
 * tick, which finishLoads bundles. Both sides share the processor's pads and master values, so
 * many tests check that a tick shows outside changes without writing old control values back over
 * them.
 */
#include "editor/KovaltoEditor.h"
#include "editor/Palette.h"
#include "engine/KovaltoProcessor.h"
#include "support/ComponentImages.h"
#include "support/KitSnapshot.h"
#include "support/LoadCases.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
    using Rect = juce::Rectangle<int>;

    // Constructs the window directly, so tests hold the concrete type and can reach its panels and
    // tiles. The window keeps working on the processor it is given, so declare the processor
    // first: locals are destroyed in reverse order and the window then goes before it.
    std::unique_ptr<KovaltoEditor> openEditor (KovaltoProcessor& processor)
    {
        return std::make_unique<KovaltoEditor> (processor);
    }

    // Writes a short constant signal through the fixtures and returns the file, so a call can be
    // passed straight on as the path to load. A given name is enough for most uses; the value can
    // be varied where the content matters.
    juce::File writeTestSample (const juce::File& file, float value = 0.5f)
    {
        return fixtures::writeWav (file, fixtures::constant (1, 2205, value));
    }

    // Renders the whole component at scale 1, so one image pixel is one component unit and a
    // child's position can be used directly as a pixel coordinate. The render happens on the spot,
    // whether or not a repaint is pending.
    juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    // Exact comparison with no tolerance: a single differing pixel makes the images different.
    // That suits two renders of the same component within one test, where an unchanged state must
    // draw identically.
    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        // Images of different size count as different, and the check has to come first: the loop
        // below walks the bounds of a alone and would otherwise read outside b.
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    using images::RepaintCounter;

    // Loads from the window run in the background; the next tick shows them.
    void finishLoads (KovaltoEditor& editor)
    {
        // The order matters. Ticking before the load has finished would leave its result for a
        // later tick, and the expectations that follow would see the old kit.
        editor.waitForLoads();
        editor.timerCallback();
    }

    // Produces a kit file whose distinguishing feature is its pad count, written by a separate
    // processor so that the one under test is untouched. The count is part of the file name, so
    // kits of different sizes can share a folder; the same count twice names the same file.
    juce::File savedKitWithPads (const fixtures::TempFolder& folder, int numPads)
    {
        KovaltoProcessor source;
        source.setNumPads (numPads);
        const auto file = folder.file ("pads" + juce::String (numPads) + ".drumkit");
        // A non-fatal check, because a fatal gtest assertion can only be used in a function
        // returning void. A failed save is reported here and the caller still gets the path.
        EXPECT_TRUE (source.saveKit (file));
        return file;
    }
}

//==============================================================================
TEST (EditorLayout, DefaultSizeGivesTheListedRectangles)
{
    // Pins the layout to literal rectangles, so a change to any proportion shows up as the exact
    // control that moved. The window opens at its default size first, which is checked before the
    // test moves to the design size.
    KovaltoProcessor processor;
    auto editor = openEditor (processor);

    ASSERT_EQ (editor->getWidth(), KovaltoEditor::defaultWidth);
    ASSERT_EQ (editor->getHeight(), KovaltoEditor::defaultHeight);

    // The layout scales with the height from its design size, 960 x 600.
    editor->setSize (960, 600);

    EXPECT_EQ (editor->titleLabel.getBounds(), Rect (8, 4, 140, 28));
    // The header is filled from the right: the version ends at 952, then LOAD FOLDER at 900, LOAD
    // KIT at 810, SAVE KIT at 738 and LOAD SAMPLE at 666. The buttons are 4 pixels apart, so
    // widening one pushes those to its left along.
    EXPECT_EQ (editor->versionLabel.getBounds(), Rect (902, 4, 50, 28));
    EXPECT_EQ (editor->loadFolderButton.getBounds(), Rect (814, 6, 86, 24));
    EXPECT_EQ (editor->loadKitButton.getBounds(), Rect (742, 6, 68, 24));
    EXPECT_EQ (editor->saveKitButton.getBounds(), Rect (670, 6, 68, 24));
    EXPECT_EQ (editor->loadSampleButton.getBounds(), Rect (580, 6, 86, 24));
    EXPECT_EQ (editor->masterPanel.getBounds(), Rect (4, 537, 952, 61));
    EXPECT_EQ (editor->subtitleLabel.getBounds(), Rect (6, 42, 110, 20));
    EXPECT_EQ (editor->padBankBar.getBounds(), Rect (116, 43, 377, 18));
    // The two columns meet the same lower edge: the strip ends at 465 + 64 = 529 and the effects
    // panel at 312 + 217 = 529. The left column ends at 6 + 487 = 493, ten pixels before the right
    // one starts.
    EXPECT_EQ (editor->padSettingsStrip.getBounds(), Rect (6, 465, 487, 64));
    EXPECT_EQ (editor->sampleEditorPanel.getBounds(), Rect (503, 42, 453, 266));
    EXPECT_EQ (editor->fxPanel.getBounds(), Rect (503, 312, 453, 217));

    // The tiles fill what the strip leaves: 397 pixels, three rows of 132.
    ASSERT_EQ (editor->padComponents.size(), 12);
    // Tiles run left to right, then down, with whole-pixel cells. Tile 5 is column 1, row 1, so it
    // sits at (6 + 121, 62 + 132) = (127, 194). Three rows of 132 use 396 of the 397 pixels; the
    // remainder stays empty below the grid.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (editor->padComponents[i]->getBounds(), Rect (6 + (i % 4) * 121, 62 + (i / 4) * 132, 121, 132)) << i;

    EXPECT_NEAR (editor->titleLabel.getFont().getHeight(), 26.0f, 1.0e-4);
    EXPECT_TRUE (editor->titleLabel.getFont().isBold());
    EXPECT_NEAR (editor->versionLabel.getFont().getHeight(), 13.0f, 1.0e-4);
    EXPECT_NEAR (editor->subtitleLabel.getFont().getHeight(), 14.0f, 1.0e-4);

    EXPECT_EQ (editor->titleLabel.getText(), "KOVALTO");
    // The corner shows the release's whole version, as the project's build sets it, uncut.
    EXPECT_EQ (editor->versionLabel.getText(), juce::String ("v") + JucePlugin_VersionString);
    // Measures the text in the label's own font, since equal text would still pass if the label
    // were too narrow to draw all of it.
    EXPECT_LE (editor->versionLabel.getFont().getStringWidthFloat (editor->versionLabel.getText()),
               (float) editor->versionLabel.getWidth());
    EXPECT_EQ (editor->subtitleLabel.getText(), "DRUM SAMPLER");
    EXPECT_EQ (editor->loadSampleButton.getButtonText(), "LOAD SAMPLE");
    EXPECT_EQ (editor->loadFolderButton.getButtonText(), "LOAD FOLDER");
}

TEST (EditorLayout, MinimumSizeScalesDownAndTheSizeIsLimited)
{
    // At 500 high everything scales by 500 / 600, and fractions are cut, not rounded. The title's
    // 140 becomes 116.67 and is laid out as 116; the version's 50 becomes 41.67 and is laid out as
    // 41.
    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->setSize (800, 500);

    EXPECT_EQ (editor->titleLabel.getBounds(), Rect (8, 4, 116, 22)); // header 30
    EXPECT_NEAR (editor->titleLabel.getFont().getHeight(), 26.0f * 500.0f / 600.0f, 1.0e-3);
    EXPECT_EQ (editor->versionLabel.getWidth(), 41);
    // The margin of 4 is taken off after scaling, not scaled with the button. The design cell of
    // 86 + 4 = 90 becomes 75, leaving 71; scaling the finished 86 would also give 71, but the 68
    // pixel kit buttons come from 72, which becomes 60 and leaves 56.
    EXPECT_EQ (editor->loadFolderButton.getWidth(), 75 - 4);
    EXPECT_EQ (editor->loadKitButton.getWidth(), 60 - 4);
    EXPECT_EQ (editor->saveKitButton.getWidth(), 60 - 4);
    EXPECT_EQ (editor->loadSampleButton.getWidth(), 75 - 4);
    // The master row's 65 design pixels scale to 54.17, cut to 54. The panel then starts 2 pixels
    // inside the row, at 448, and loses 4 in height.
    EXPECT_EQ (editor->masterPanel.getBounds(), Rect (4, 500 - 54 + 2, 792, 50));
    EXPECT_EQ (editor->subtitleLabel.getHeight(), 16);

    // The limits live in the constrainer, which acts on resizes made through the window's frame or
    // the host. The pointer is checked fatally because the following lines dereference it.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), KovaltoEditor::minimumWidth);
    EXPECT_EQ (constrainer->getMinimumHeight(), KovaltoEditor::minimumHeight);
    EXPECT_EQ (constrainer->getMaximumWidth(), KovaltoEditor::maximumWidth);
    EXPECT_EQ (constrainer->getMaximumHeight(), KovaltoEditor::maximumHeight);
    EXPECT_TRUE (editor->isResizable());
}

TEST (EditorLayout, GridAlwaysHasFourColumns)
{
    struct Case
    {
        int numPads, tiles, rows; // the tiles of bank A
    };

    // The cases cover a last row with a single tile, a lone tile, and more pads than a bank shows.
    // With 13 pads the row count rounds up to 4 and the last tile starts a row by itself; with 64
    // the grid still holds just the first 16.
    for (const auto& c : { Case { 13, 13, 4 }, Case { 1, 1, 1 }, Case { 64, 16, 4 } })
    {
        SCOPED_TRACE (c.numPads);
        KovaltoProcessor processor;
        processor.setNumPads (c.numPads);
        auto editor = openEditor (processor);
        editor->setSize (960, 600);

        ASSERT_EQ (editor->padComponents.size(), c.tiles);
        // Rows share the 397 pixels by integer division: four rows give 99, one row gives the full
        // 397. For 13 tiles the last is index 12, column 0, row 3, so its top is 62 + 3 * 99 =
        // 359. The width stays 121 even when a single tile could fill the row.
        const int cellH = 397 / c.rows;
        const auto& last = *editor->padComponents.getLast();
        EXPECT_EQ (last.getBounds(), Rect (6 + ((c.tiles - 1) % 4) * 121, 62 + ((c.tiles - 1) / 4) * cellH, 121, cellH));
    }

    // With no pads the selection still reads 0 although no tile or active pad stands behind that
    // index. The closing tick has no expectation; it passes by running through without touching a
    // tile that does not exist.
    KovaltoProcessor empty;
    empty.setNumPads (0);
    auto editor = openEditor (empty);
    EXPECT_TRUE (editor->padComponents.isEmpty());
    EXPECT_EQ (editor->getSelectedPad(), 0);
    editor->timerCallback();
}

TEST (EditorLayout, TilesShowTheWindowsBackgroundAroundTheirCornersAtEverySize)
{
    // Tiles paint the background under them themselves; where a tile leaves it showing, the
    // window must look as it does with the tile hidden, also after a resize or a new grid.
    KovaltoProcessor processor;
    auto editor = openEditor (processor);

    // Looks the tiles up on every call instead of keeping pointers, because the grid is rebuilt
    // between two of the calls and the old tiles are gone by then.
    const auto check = [&editor]
    {
        for (int i : { 1, editor->padComponents.size() - 1 }) // unselected: no glow reaches the corner
        {
            auto& tile = *editor->padComponents[i];
            // An opaque component tells JUCE not to paint the parent beneath it. The tile
            // therefore has to draw the window's background in its own corners, and the pixel
            // comparison below is what proves that it draws the right part of it.
            EXPECT_TRUE (tile.isOpaque());
            // The tile's top left pixel lies outside its rounded shape, so it should show
            // background. Position and snapshot are both in the window's coordinates.
            const auto corner = tile.getPosition();
            const auto withTile = snapshot (*editor).getPixelAt (corner.x, corner.y);
            tile.setVisible (false);
            const auto withoutTile = snapshot (*editor).getPixelAt (corner.x, corner.y);
            // The tile is shown again before the next one is examined, so later snapshots are
            // taken of the complete window.
            tile.setVisible (true);
            EXPECT_EQ (withTile, withoutTile) << "tile " << i << " at " << editor->getWidth() << " x " << editor->getHeight();
        }
    };

    check();
    editor->setSize (1400, 900);
    check();
    // With 20 pads the first bank has 16 tiles, so the grid goes from three rows to four and the
    // tiles lie over other parts of the background. The rebuild is called directly, with no tick
    // in between.
    processor.setNumPads (20);
    editor->rebuildPadGrid();
    check();
}

//==============================================================================
TEST (EditorActions, SaveKitGivesTheFileTheKitExtension)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    auto editor = openEditor (processor);

    struct Case
    {
        const char* chosen;
        const char* saved;
    };

    // The cases are no extension, a foreign one, the right one already, and a name with several
    // dots. Only the part after the last dot is replaced, so "two.dots.wav" keeps "two.dots".
    for (const auto& c : { Case { "plain", "plain.drumkit" }, Case { "notes.txt", "notes.drumkit" },
                           Case { "ready.drumkit", "ready.drumkit" }, Case { "two.dots.wav", "two.dots.drumkit" } })
    {
        SCOPED_TRACE (c.chosen);
        editor->saveKitChosen (folder.file (c.chosen));
        EXPECT_TRUE (folder.file (c.saved).existsAsFile());
        // When the name changes, nothing may be left under the chosen one. The ready case is
        // excluded because there the chosen and the saved name are the same file.
        if (juce::String (c.chosen) != c.saved)
        {
            EXPECT_FALSE (folder.file (c.chosen).exists());
        }
        // Parsing the file and reading its root tag shows that a real kit was written and not just
        // an empty file with the right name.
        EXPECT_EQ (juce::parseXML (folder.file (c.saved))->getTagName(), "KovaltoKit");
    }
}

TEST (EditorActions, AFailedSaveKitSaysSoAndWhy)
{
    fixtures::TempFolder folder;
    // A regular file used as if it were a folder. Any path below it cannot be created, whatever
    // the user's permissions are, so the save fails for a known reason on every run.
    const auto notAFolder = folder.file ("plain");
    notAFolder.replaceWithText ("x");
    KovaltoProcessor processor;
    auto editor = openEditor (processor);

    const auto target = notAFolder.getChildFile ("kit.drumkit");
    editor->saveKitChosen (target);

    auto& notice = editor->noticeBanner;
    ASSERT_TRUE (notice.isVisible()) << "the failed save said nothing";
    // The notice has to carry the full target path and the system's own reason. "Not a directory"
    // is the POSIX error text for this situation, so the expectation is tied to platforms that
    // word it that way.
    EXPECT_TRUE (notice.getMessage().contains ("Kit not saved: cannot write " + target.getFullPathName() + ": Not a directory"))
        << notice.getMessage();
    // The failed attempt must leave the file that stood in the way as it was, not replace it with
    // a folder or a kit.
    EXPECT_EQ (notAFolder.loadFileAsString(), "x");


    // It stays until dismissed; a save that works says nothing.
    editor->saveKitChosen (folder.file ("fine.drumkit"));
    // Two saves are needed to tell the rules apart. The first succeeds while the old notice is up
    // and must not clear it; the second succeeds after the dismissal and must not raise a new one.
    EXPECT_TRUE (notice.isVisible());
    notice.dismiss();
    editor->saveKitChosen (folder.file ("fine.drumkit"));
    EXPECT_FALSE (notice.isVisible());
}

TEST (EditorActions, AKitThatDoesNotLoadFromTheWindowSaysWhyUntilDismissedAndChangesNothing)
{
    fixtures::TempFolder folder;
    const auto undecodable = folder.file ("import");
    undecodable.createDirectory();
    undecodable.getChildFile ("kick.wav").replaceWithText ("not audio");

    // Covers both ways into a load: a kit file, or a folder to import. The flag picks the handler
    // to call and also which path the message is expected to name.
    struct Case
    {
        juce::String name;
        juce::File target;
        bool isFolder;
    };
    const Case cases[] = {
        { "unreadable kit file", fixtures::writeLoadCase (folder.path(), fixtures::LoadCase::unreadableKitFile).file, false },
        { "no sample decodes", fixtures::writeLoadCase (folder.path(), fixtures::LoadCase::noSampleDecodes).file, false },
        { "a folder of which nothing decodes", undecodable, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KovaltoProcessor processor;
        // Starts from a filled kit, because "changes nothing" would mean little on a processor
        // with nothing to lose. It is a fatal check, as the comparison further down depends on
        // this kit being in place.
        ASSERT_TRUE (processor.applyKit (fixtures::oldKit (folder.path()), KovaltoProcessor::FailedSamples::keepTheirPaths).applied());
        // Taken before the window exists, so the later comparison also covers whatever opening it
        // and ticking it might do to the kit.
        const auto before = fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects);
        auto editor = openEditor (processor);

        if (c.isFolder)
            editor->loadFolderChosen (c.target);
        else
            editor->loadKitChosen (c.target);
        editor->waitForLoads();
        editor->timerCallback();

        auto& notice = editor->noticeBanner;
        ASSERT_TRUE (notice.isVisible()) << "the failed load said nothing";
        EXPECT_TRUE (notice.getMessage().startsWith ("Kit not loaded: ")) << notice.getMessage();
        // For a kit file the message names that file; for a folder it names the file inside that
        // would not decode, since the folder itself was readable.
        EXPECT_TRUE (notice.getMessage().contains (c.isFolder ? c.target.getChildFile ("kick.wav").getFullPathName()
                                                              : c.target.getFullPathName()))
            << notice.getMessage();
        EXPECT_EQ (fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects), before);

        // It stays through the window's ticks until dismissed.
        for (int tick = 0; tick < 8; ++tick)
            editor->timerCallback();
        EXPECT_TRUE (notice.isVisible());
        notice.dismiss();
        EXPECT_FALSE (notice.isVisible());
    }
}

TEST (EditorActions, TheSampleChooserOffersEveryAcceptedFileWhateverItsCase)
{
    const auto pattern = KovaltoEditor::sampleChooserPattern();
    // The trailing semicolon in the expected text means that further patterns follow the
    // lower-case ones. Only the start is pinned here; the names below test the rest by effect.
    EXPECT_TRUE (pattern.startsWith ("*.wav;*.aiff;*.aif;*.flac;*.ogg;*.mp3;")) << pattern;

    const juce::WildcardFileFilter filter (pattern, "*", "samples");
    // Just a parent to build paths from. The filter judges names, so none of these files is
    // created.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const char* name : { "kick.wav", "KICK.WAV", "Snare.aif", "ride.AIFF", "hat.flac", "tom.OGG", "loop.mp3" })
        EXPECT_TRUE (filter.isFileSuitable (folder.getChildFile (name))) << name;
    // The bare name "wav" is included because it ends like an accepted file but has no dot, so a
    // pattern that forgot the dot would let it through.
    for (const char* name : { "notes.txt", "kit.drumkit", "wav" })
        EXPECT_FALSE (filter.isFileSuitable (folder.getChildFile (name))) << name;
}

TEST (EditorActions, LoadKitWithAnotherPadCountRebuildsTheGridAndSelectsPadZero)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->setSize (960, 600);
    // Pad 7 is chosen because the first kit has five pads: the old selection no longer exists
    // after the load and cannot simply be kept.
    editor->selectPad (7);

    editor->loadKitChosen (savedKitWithPads (folder, 5));
    finishLoads (*editor);

    EXPECT_EQ (processor.getNumPads(), 5);
    ASSERT_EQ (editor->padComponents.size(), 5);
    EXPECT_EQ (editor->getSelectedPad(), 0);
    EXPECT_TRUE (editor->padComponents[0]->isSelected);
    // Five pads need two rows, and 397 / 2 gives 198. Tile 4 is the first of the second row, so
    // its top is 62 + 198. This shows that the new grid was laid out as well as created.
    EXPECT_EQ (editor->padComponents[4]->getBounds(), Rect (6, 62 + 198, 121, 198));
    // The effects panel holds a pointer to the pad it edits, so it must be moved to pad 0 together
    // with the selection. If it stayed on pad 7, its knobs would act on a pad that is no longer in
    // the kit.
    EXPECT_EQ (editor->fxPanel.currentPad, &processor.pads[0]);

    editor->loadKitChosen (savedKitWithPads (folder, 20));
    finishLoads (*editor);
    EXPECT_EQ (editor->padComponents.size(), 16); // bank A; B holds the other four
    EXPECT_FALSE (editor->padBankBar.isBankDimmed (1));

    // The loaded pad's effects show in the panel and stay in the pad.
    KovaltoProcessor source;
    // The effect values are set on the source alone, so seeing them later proves they came through
    // the file. The last check catches the reverse fault: a tick that writes the panel's earlier
    // knob positions into the freshly loaded pad.
    source.pads[0].eqEnabled = true;
    source.pads[0].eqLowGain = 5.0f;
    const auto kit = folder.file ("eq.drumkit");
    ASSERT_TRUE (source.saveKit (kit));
    editor->loadKitChosen (kit);
    finishLoads (*editor);
    EXPECT_TRUE (editor->fxPanel.eqToggle.getToggleState());
    EXPECT_NEAR (editor->fxPanel.eqLowSlider.getValue(), 5.0, 1.0e-6);
    EXPECT_FLOAT_EQ (processor.pads[0].eqLowGain.load(), 5.0f);
}

TEST (EditorActions, LoadKitOpensAHydrogenKitInTheBackgroundAndKitsShowsTheBrowserOverTheGrid)
{
    fixtures::TempFolder folder;
    writeTestSample (folder.file ("k.wav"));
    juce::String instruments;
    // Eighteen instruments are two more than a bank shows, so the test can tell the kit's pad
    // count from the number of tiles. They share one sample file to keep the kit small.
    for (int i = 0; i < 18; ++i)
        instruments << "<instrument><name>Perc " << i << "</name><filename>k.wav</filename></instrument>";
    folder.file ("drumkit.xml").replaceWithText ("<drumkit_info><name>H</name><instrumentList>" + instruments
                                                 + "</instrumentList></drumkit_info>");

    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->loadKitChosen (folder.file ("drumkit.xml"));
    finishLoads (*editor);

    EXPECT_EQ (processor.getNumPads(), 18);
    EXPECT_EQ (editor->padComponents.size(), 16); // bank A
    // Index 17 is the last instrument and lies in the second bank, so its sample must be loaded
    // even though no tile for it is on display.
    EXPECT_TRUE (processor.pads[17].hasSample());
    EXPECT_FALSE (editor->kitLoadBar.isVisible());
    EXPECT_FALSE (editor->kitBrowser.isVisible());

    // KITS shows the list where the tiles are, in front of them; a second press hides it.
    editor->kitsButton.onClick();
    EXPECT_TRUE (editor->kitBrowser.isVisible());
    EXPECT_TRUE (editor->kitBrowser.getBounds().contains (editor->padComponents[0]->getBounds()));
    // In JUCE a higher child index is drawn further in front. Tile 15 is the last of the grid, and
    // the browser has to come after it to cover the tiles.
    EXPECT_GT (editor->getIndexOfChildComponent (&editor->kitBrowser), editor->getIndexOfChildComponent (editor->padComponents[15]));

    // A kit that does not load leaves the pads and says why in the browser.
    folder.file ("broken.sfz").replaceWithText ("<regoin>\n");
    editor->loadKitChosen (folder.file ("broken.sfz"));
    finishLoads (*editor);
    EXPECT_EQ (processor.getNumPads(), 18);
    EXPECT_TRUE (editor->kitBrowser.isVisible());
    EXPECT_TRUE (editor->kitBrowser.statusLabel.getText().contains ("broken.sfz:1: unknown header <regoin>"))
        << editor->kitBrowser.statusLabel.getText();

    editor->kitsButton.onClick();
    EXPECT_FALSE (editor->kitBrowser.isVisible());
}

TEST (EditorActions, LoadFolderImportsRebuildsTheGridAndSelectsPadZero)
{
    fixtures::TempFolder folder;
    writeTestSample (folder.file ("Kick 01.wav"));

    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->selectPad (3);
    // A marker on the tile object itself. A rebuild creates new tiles without it, so a missing
    // marker proves that the grid was replaced even if the tile count is the same.
    editor->padComponents[0]->setComponentID ("old tile");

    editor->loadFolderChosen (folder.path());
    finishLoads (*editor);

    EXPECT_EQ (editor->getSelectedPad(), 0);
    EXPECT_EQ (editor->fxPanel.currentPad, &processor.pads[0]);
    EXPECT_EQ (editor->padComponents.size(), processor.getNumPads());
    EXPECT_NE (editor->padComponents[0]->getComponentID(), "old tile");
    EXPECT_TRUE (editor->padComponents[0]->isSelected);
    // The selection was on pad 3 before the import, so this makes sure that the highlight moved
    // and was not just added to pad 0.
    EXPECT_FALSE (editor->padComponents[3]->isSelected);
    EXPECT_TRUE (processor.pads[0].hasSample()); // "Kick" lands on the kick pad
}

TEST (EditorActions, LoadSampleGoesIntoTheSelectedPad)
{
    fixtures::TempFolder folder;
    const auto sample = writeTestSample (folder.file ("snare.wav"));

    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->selectPad (2);
    // The picture is taken after selecting pad 2, so the only thing left to change it is the
    // sample. Taken earlier, it could differ because of the selection alone.
    const auto before = snapshot (editor->sampleEditorPanel);
    editor->padComponents[2]->setComponentID ("tile");

    editor->loadSampleChosen (sample);
    finishLoads (*editor);

    EXPECT_TRUE (processor.pads[2].hasSample());
    // The neighbours include pad 0, the selection of a newly opened window, so a load that ignored
    // the selection would be caught.
    for (int i : { 0, 1, 3 })
        EXPECT_FALSE (processor.pads[(size_t) i].hasSample());
    EXPECT_EQ (editor->padComponents[2]->getComponentID(), "tile"); // the grid stays
    EXPECT_FALSE (sameImage (before, snapshot (editor->sampleEditorPanel))); // the panel shows it
}

TEST (EditorActions, DropOnAnUnselectedTileLeavesTheSampleEditorAsItWas)
{
    fixtures::TempFolder folder;
    const auto sample = writeTestSample (folder.file ("tom.wav"));

    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->setSize (960, 600);

    // Change the selected pad behind the panel: a refresh would show it. (Not a knob's setting:
    // the knobs follow those on every tick, as they follow host automation.)
    processor.pads[0].setLabel ("Changed", juce::Colours::red);
    const auto before = snapshot (editor->sampleEditorPanel);

    // Tile 5 is not selected, pad 0 still is. The drop goes in through JUCE's drag-and-drop
    // interface, as it would from the desktop, with a path and a position inside the tile.
    juce::FileDragAndDropTarget& unselected = *editor->padComponents[5];
    unselected.filesDropped ({ sample.getFullPathName() }, 10, 10);
    finishLoads (*editor);

    EXPECT_TRUE (processor.pads[5].hasSample());
    EXPECT_TRUE (sameImage (before, snapshot (editor->sampleEditorPanel)));

    // Dropping on the selected tile refreshes the panel.
    juce::FileDragAndDropTarget& selected = *editor->padComponents[0];
    selected.filesDropped ({ sample.getFullPathName() }, 10, 10);
    finishLoads (*editor);
    EXPECT_TRUE (processor.pads[0].hasSample());
    // Compared with the same earlier picture, so the pending label change and the new sample both
    // count. Together with the check above it shows that a refresh depends on the tile being the
    // selected one.
    EXPECT_FALSE (sameImage (before, snapshot (editor->sampleEditorPanel)));
}

TEST (EditorActions, CancelledOrUnsuitableChoicesChangeNothing)
{
    fixtures::TempFolder folder;
    const auto sample = writeTestSample (folder.file ("hat.wav"));
    const auto kit = savedKitWithPads (folder, 3);
    const auto missing = folder.file ("gone.drumkit");

    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->selectPad (1);
    // Selection and marker are set to something other than their initial state, so a reset or a
    // rebuild to the same twelve tiles would still be noticed.
    editor->padComponents[0]->setComponentID ("first tile");

    // Pairs a name for the failure trace with the call to make. The calls capture the test's
    // locals by reference, so they must run while those are alive, as they do in the loop below.
    struct Case
    {
        const char* what;
        std::function<void()> choose;
    };

    // An empty file is what JUCE's chooser reports for a cancelled dialog. The other entries have
    // a real path of the wrong kind, or a path to nothing. The kit has three pads, so loading it
    // by mistake would show in the pad count.
    const Case cases[] {
        { "cancelled LOAD SAMPLE", [&] { editor->loadSampleChosen ({}); } },
        { "cancelled SAVE KIT", [&] { editor->saveKitChosen ({}); } },
        { "cancelled LOAD KIT", [&] { editor->loadKitChosen ({}); } },
        { "cancelled LOAD FOLDER", [&] { editor->loadFolderChosen ({}); } },
        { "a folder for LOAD SAMPLE", [&] { editor->loadSampleChosen (folder.path()); } },
        { "a folder for LOAD KIT", [&] { editor->loadKitChosen (folder.path()); } },
        { "a missing kit", [&] { editor->loadKitChosen (missing); } },
        { "a file for LOAD FOLDER", [&] { editor->loadFolderChosen (kit); } },
        { "a missing sample", [&] { editor->loadSampleChosen (folder.file ("gone.wav")); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.choose();
        // Even choices that should start no load are waited for, so one started by mistake would
        // have finished and be visible to the checks. The cases share one window, which makes each
        // also a check on what the earlier ones left.
        finishLoads (*editor);
        EXPECT_EQ (processor.getNumPads(), 12);
        EXPECT_EQ (editor->padComponents.size(), 12);
        EXPECT_EQ (editor->padComponents[0]->getComponentID(), "first tile"); // not rebuilt
        EXPECT_EQ (editor->getSelectedPad(), 1);
        for (int i = 0; i < 12; ++i)
            EXPECT_FALSE (processor.pads[(size_t) i].hasSample());
        // The two entries are the sample and the kit written at the start. A third would mean that
        // a cancelled save had created a file.
        EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    }

    juce::ignoreUnused (sample);
}

//==============================================================================
TEST (EditorTimer, FeedsTheLevelMeterWithItsBallistics)
{
    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    auto& meter = editor->masterPanel.levelMeter;

    // Stands in for the audio side, which is not running here. The meter starts at rest, so a
    // single tick has to lift both the level and the peak to the new value, without smoothing on
    // the way up.
    processor.levelLeft = 0.6f;
    processor.levelRight = 0.3f;
    editor->timerCallback();
    EXPECT_FLOAT_EQ (meter.meterLevelLeft, 0.6f);
    EXPECT_FLOAT_EQ (meter.meterLevelRight, 0.3f);
    EXPECT_FLOAT_EQ (meter.peakHoldLeft, 0.6f);
    EXPECT_FLOAT_EQ (meter.peakHoldRight, 0.3f);

    processor.levelLeft = 0.0f;
    processor.levelRight = 0.0f;
    // Each silent tick multiplies the level by 0.85 and the held peak by 0.995. After 30 ticks the
    // left level has fallen from 0.6 to about 0.0046 while its peak is still about 0.516. The peak
    // begins to fall at once; there is no waiting time.
    for (int tick = 0; tick < 30; ++tick)
        editor->timerCallback();

    // One second of silence at 30 ticks a second.
    EXPECT_NEAR (meter.meterLevelLeft, 0.6 * std::pow (0.85, 30), 1.0e-6);
    EXPECT_NEAR (meter.peakHoldLeft, 0.6 * std::pow (0.995, 30), 1.0e-5);
    EXPECT_NEAR (meter.peakHoldRight, 0.3 * std::pow (0.995, 30), 1.0e-5);

    // A rise after the decay again takes effect in one tick, for the level and for the peak that
    // had sunk to about 0.26.
    processor.levelRight = 0.9f;
    editor->timerCallback();
    EXPECT_FLOAT_EQ (meter.meterLevelRight, 0.9f);
    EXPECT_FLOAT_EQ (meter.peakHoldRight, 0.9f);
}

TEST (EditorTimer, RepaintsATileWhenItsPadStartsOrStopsPlayingOrGetsAnotherSample)
{
    fixtures::TempFolder folder;
    const auto sample = writeTestSample (folder.file ("clap.wav"));

    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    // Plain pointers are enough because each tile takes ownership of the counter set on it. They
    // stay valid only as long as these tiles do, so nothing in this test may rebuild the grid.
    std::vector<RepaintCounter*> counters;
    for (auto* tile : editor->padComponents)
    {
        counters.push_back (new RepaintCounter());
        tile->setCachedComponentImage (counters.back());
    }

    // Clears the counters, runs a tick and returns the indices of tiles that asked to be repainted
    // during it. Requests made between two ticks are dropped by the clearing, so what is measured
    // is the tick's own work.
    const auto repaintsOnNextTick = [&] {
        for (auto* counter : counters)
            counter->repaints = 0;
        editor->timerCallback();
        std::vector<int> repainted;
        for (size_t i = 0; i < counters.size(); ++i)
            if (counters[i]->repaints > 0)
                repainted.push_back ((int) i);
        return repainted;
    };

    // The first tick may still repaint for the opening of the window, so its result is ignored.
    // The second shows that an idle window repaints no tile, the baseline for the checks below.
    repaintsOnNextTick();
    EXPECT_EQ (repaintsOnNextTick(), std::vector<int> {});

    processor.pads[3].playing = true; // as the audio thread flags a sounding pad
    EXPECT_EQ (repaintsOnNextTick(), std::vector<int> { 3 });
    EXPECT_EQ (repaintsOnNextTick(), std::vector<int> {});
    processor.pads[3].playing = false;
    EXPECT_EQ (repaintsOnNextTick(), std::vector<int> { 3 });

    // A sample loaded by any path (here as a host restore would) shows at the next tick.
    processor.loadSampleIntoPad (7, sample);
    EXPECT_EQ (repaintsOnNextTick(), std::vector<int> { 7 });
    EXPECT_EQ (repaintsOnNextTick(), std::vector<int> {});
}

TEST (EditorTimer, ShowsTheSelectedPadsGainReduction)
{
    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->selectPad (4);

    processor.pads[4].compressorGainReduction = -9.0f;
    // A different value on pad 0, so reading the wrong pad cannot pass by accident.
    processor.pads[0].compressorGainReduction = -20.0f;
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->fxPanel.gainReductionDb, -9.0f);

    // A selection outside the active pads keeps the last value.
    editor->selectPad (40);
    processor.pads[40].compressorGainReduction = -3.0f;
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->fxPanel.gainReductionDb, -9.0f);
    EXPECT_EQ (editor->fxPanel.currentPad, &processor.pads[4]);
}

TEST (EditorTimer, StoresTheMasterControlsTheUserChanged)
{
    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    auto& master = editor->masterPanel;

    master.masterVolumeSlider.setValue (1.5);
    master.masterPanSlider.setValue (-0.5);
    master.masterTuneSlider.setValue (3.0);
    // Changed without notification, so no listener runs and the tick alone has to find the
    // difference and store it.
    master.limiterToggle.setToggleState (false, juce::dontSendNotification);
    editor->timerCallback();

    EXPECT_FLOAT_EQ (processor.masterVolume.load(), 1.5f);
    EXPECT_FLOAT_EQ (processor.masterPan.load(), -0.5f);
    EXPECT_FLOAT_EQ (processor.masterTune.load(), 3.0f);
    EXPECT_FALSE (processor.limiterEnabled.load());

    // A double-click returns Volume to 1; the next tick stores it.
    master.masterVolumeSlider.setValue (master.masterVolumeSlider.getDoubleClickReturnValue());
    editor->timerCallback();
    EXPECT_FLOAT_EQ (processor.masterVolume.load(), 1.0f);
}

TEST (EditorTimer, OpeningTheWindowKeepsTheProcessorsMasterSettings)
{
    KovaltoProcessor processor;
    processor.masterVolume = 0.5f;
    processor.masterPan = 0.25f;
    processor.masterTune = -2.0f;
    processor.limiterEnabled = false;

    // The second round opens a new window on the same processor, so it also covers what closing
    // the first one leaves behind.
    for (int reopen = 0; reopen < 2; ++reopen)
    {
        auto editor = openEditor (processor);
        const auto shown = editor->masterPanel.getSettings();
        EXPECT_FLOAT_EQ (shown.volume, 0.5f);
        EXPECT_FLOAT_EQ (shown.pan, 0.25f);
        EXPECT_FLOAT_EQ (shown.tune, -2.0f);
        EXPECT_FALSE (shown.limiterEnabled);

        // Several ticks, because a control that had opened at its default would write that default
        // over the processor's value on one of them.
        for (int tick = 0; tick < 3; ++tick)
            editor->timerCallback();

        EXPECT_FLOAT_EQ (processor.masterVolume.load(), 0.5f);
        EXPECT_FLOAT_EQ (processor.masterPan.load(), 0.25f);
        EXPECT_FLOAT_EQ (processor.masterTune.load(), -2.0f);
        EXPECT_FALSE (processor.limiterEnabled.load());
    }

    // A value the knob cannot show exactly stays until the knob is moved.
    processor.masterVolume = 0.123456f;
    auto editor = openEditor (processor);
    editor->timerCallback();
    EXPECT_FLOAT_EQ (processor.masterVolume.load(), 0.123456f);
}

TEST (EditorTimer, EffectsPanelWritesOnlyWhatTheUserChanges)
{
    KovaltoProcessor processor;
    processor.pads[0].reverbEnabled = true;
    processor.pads[0].reverbSize = 0.8f;
    auto editor = openEditor (processor);

    EXPECT_TRUE (editor->fxPanel.reverbToggle.getToggleState());
    editor->timerCallback();
    EXPECT_FLOAT_EQ (processor.pads[0].reverbSize.load(), 0.8f);

    // Changed behind the panel (by a restore that has not reported yet): not overwritten.
    processor.pads[0].reverbSize = 0.6f;
    editor->timerCallback();
    EXPECT_FLOAT_EQ (processor.pads[0].reverbSize.load(), 0.6f);

    // A knob turned between two ticks reaches the pad at the next one.
    editor->fxPanel.driveSlider.setValue (0.42);
    // Still zero, since turning the knob does not write to the pad by itself.
    EXPECT_FLOAT_EQ (processor.pads[0].distortionDrive.load(), 0.0f);
    editor->timerCallback();
    EXPECT_FLOAT_EQ (processor.pads[0].distortionDrive.load(), 0.42f);

    // Selecting another pad loads it before anything is written.
    processor.pads[3].eqLowGain = -4.0f;
    editor->selectPad (3);
    EXPECT_NEAR (editor->fxPanel.eqLowSlider.getValue(), -4.0, 1.0e-6);
    editor->timerCallback();
    EXPECT_FLOAT_EQ (processor.pads[3].eqLowGain.load(), -4.0f);
    EXPECT_FLOAT_EQ (processor.pads[3].distortionDrive.load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.pads[0].distortionDrive.load(), 0.42f);
}

//==============================================================================
TEST (EditorKitChanges, AChangeReportedFromAHostThreadRefreshesTheWindowOnTheNextTick)
{
    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    editor->selectPad (2);
    // The window registers itself here when it opens. The check is fatal because calling an empty
    // std::function on the other thread would throw there and end the whole test program.
    ASSERT_TRUE (processor.onKitChanged != nullptr);

    // What a restore on a host thread does: change the kit, then report.
    std::thread host ([&] {
        processor.setNumPads (6);
        processor.pads[2].reverbSize = 0.9f;
        processor.pads[2].compressorEnabled = true;
        processor.masterVolume = 0.7f;
        processor.limiterEnabled = false;
        processor.onKitChanged();
    });
    // Joining first makes the outcome repeatable: all changes and the report are complete and
    // visible to this thread before the tick reads them.
    host.join();

    editor->timerCallback();

    EXPECT_EQ (editor->padComponents.size(), 6);
    // Six pads still include pad 2, so the selection survives although the tiles were rebuilt.
    // Further down the kit shrinks to two, index 2 no longer exists, and the selection falls back
    // to 0.
    EXPECT_EQ (editor->getSelectedPad(), 2);
    EXPECT_TRUE (editor->padComponents[2]->isSelected);
    EXPECT_NEAR (editor->fxPanel.reverbSizeSlider.getValue(), 0.9, 1.0e-6);
    EXPECT_TRUE (editor->fxPanel.compressorToggle.getToggleState());
    EXPECT_FLOAT_EQ (editor->masterPanel.getSettings().volume, 0.7f);
    EXPECT_FALSE (editor->masterPanel.getSettings().limiterEnabled);

    // Nothing was written back over the restored values.
    EXPECT_FLOAT_EQ (processor.pads[2].reverbSize.load(), 0.9f);
    EXPECT_FLOAT_EQ (processor.masterVolume.load(), 0.7f);
    EXPECT_FALSE (processor.limiterEnabled.load());

    // A kit with fewer pads than the selection selects pad 0.
    processor.setNumPads (2);
    processor.onKitChanged();
    editor->timerCallback();
    EXPECT_EQ (editor->padComponents.size(), 2);
    EXPECT_EQ (editor->getSelectedPad(), 0);
}

TEST (EditorKitChanges, AStateRestoreWithAnotherPadCountRebuildsTheGrid)
{
    KovaltoProcessor other;
    other.setNumPads (9);
    juce::MemoryBlock state;
    other.getStateInformation (state);

    KovaltoProcessor processor;
    auto editor = openEditor (processor);

    // The test does not report the change itself; the restore has to make it known to the window.
    // The state block is captured by reference and stays alive because the thread is joined at
    // once.
    std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    editor->timerCallback();

    EXPECT_EQ (editor->padComponents.size(), 9);
}

TEST (EditorKitChanges, ARestoredProjectShowsItsEffectsAndMasterSettingsAndKeepsThem)
{
    KovaltoProcessor saved;
    saved.pads[0].reverbEnabled = true;
    saved.pads[0].reverbSize = 0.85f;
    saved.pads[0].compressorThreshold = -30.0f;
    saved.masterVolume = 0.6f;
    saved.masterTune = 5.0f;
    saved.limiterEnabled = false;
    juce::MemoryBlock state;
    saved.getStateInformation (state);

    KovaltoProcessor processor;
    auto editor = openEditor (processor);
    // Lets the window settle on the default settings first. The restore then arrives while the
    // controls hold other values, which is when a write in the wrong direction would do damage.
    editor->timerCallback();

    std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();

    // One tick is enough to show the restored values; the others give the window the chance to
    // write something back, which the checks on the processor would catch.
    for (int tick = 0; tick < 3; ++tick)
        editor->timerCallback();

    EXPECT_TRUE (editor->fxPanel.reverbToggle.getToggleState());
    EXPECT_NEAR (editor->fxPanel.reverbSizeSlider.getValue(), 0.85, 1.0e-6);
    EXPECT_DOUBLE_EQ (editor->fxPanel.thresholdSlider.getValue(), -30.0);
    EXPECT_FLOAT_EQ (editor->masterPanel.getSettings().volume, 0.6f);
    EXPECT_FLOAT_EQ (editor->masterPanel.getSettings().tune, 5.0f);

    EXPECT_TRUE (processor.pads[0].reverbEnabled.load());
    EXPECT_FLOAT_EQ (processor.pads[0].reverbSize.load(), 0.85f);
    EXPECT_FLOAT_EQ (processor.masterVolume.load(), 0.6f);
    EXPECT_FLOAT_EQ (processor.masterTune.load(), 5.0f);
    EXPECT_FALSE (processor.limiterEnabled.load());
}

TEST (EditorKitChanges, ClosingTheWindowUnregistersIt)
{
    KovaltoProcessor processor;
    // Opens the window and destroys it in one statement, leaving the processor alive, as a host
    // does when the user closes the editor.
    openEditor (processor).reset();
    EXPECT_TRUE (processor.onKitChanged == nullptr);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // Restoring now would call into the destroyed window if its callback were still registered.
    // There is nothing to compare; the call only has to complete.
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

//==============================================================================
TEST (EditorLookAndFeel, IsTheProcessDefaultOnlyWhileItsWindowIsOpen)
{
    // Read before any window opens, since opening one replaces the default for the whole process.
    const auto* frameworkDefault = &juce::LookAndFeel::getDefaultLookAndFeel();

    KovaltoProcessor first, second;
    auto editorA = openEditor (first);
    const juce::LookAndFeel* lookA = &editorA->editorLookAndFeel;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), lookA);
    EXPECT_EQ (&editorA->getLookAndFeel(), lookA);
    EXPECT_EQ (&editorA->fxPanel.getLookAndFeel(), lookA);

    // A second instance's window takes over; closing the first leaves the second's in place.
    auto editorB = openEditor (second);
    const juce::LookAndFeel* lookB = &editorB->editorLookAndFeel;
    // Closed in opening order, the harder case: the first window must see that the default is no
    // longer its own and leave it alone. From here on lookA points to a destroyed object and is
    // used only as an address to compare.
    editorA.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), lookB);

    editorB.reset();
    const auto* now = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE (now, lookA);
    EXPECT_NE (now, lookB);
    EXPECT_EQ (now, frameworkDefault);
}

//==============================================================================
// Every hit a tile's pad plays lights the tile, whether it came from MIDI, the mouse or the keyboard.
TEST (EditorHits, EveryHitFlashesItsTile)
{
    fixtures::TempFolder folder;

    enum class Source { midi, mouse, keyboard };
    // Each source gets its own processor and window, so a flash from one round cannot carry over
    // into the next.
    for (const auto source : { Source::midi, Source::mouse, Source::keyboard })
    {
        SCOPED_TRACE ((int) source);
        KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
        // Comes before the first block, since a processor has to be told the sample rate and block
        // size before it is asked to render.
        processor.prepareToPlay (44100.0, 256);
        processor.loadSampleIntoPad (1, writeTestSample (folder.file ("snare.wav")));
        auto editor = openEditor (processor);
        // The space key has no position of its own; the pad it plays is the selected one, so tile
        // 1 is selected for the keyboard round.
        editor->selectPad (1);
        auto& tile = *editor->padComponents[1];

        juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels(), 256);
        // Takes the events by value because processBlock wants a buffer it may modify. An empty
        // argument gives a block without MIDI.
        const auto block = [&] (juce::MidiBuffer midi) { processor.processBlock (audio, midi); };

        // A silent block and a tick first, to show that the tile is dark before the hit. Loading
        // the sample or selecting the pad must not count as a hit.
        block ({});
        editor->timerCallback();
        EXPECT_EQ (tile.flashLevel, 0.0f);

        juce::MidiBuffer midi;
        // Uses the note the pad is currently assigned, so the test does not depend on the default
        // mapping. In the mouse and keyboard rounds the buffer stays empty and the hit has to
        // reach the block through the processor.
        if (source == Source::midi)
            midi.addEvent (juce::MidiMessage::noteOn (1, processor.pads[1].midiNote.load(), (juce::uint8) 100), 0);
        else if (source == Source::mouse)
            tile.mouseDown (images::mouseEvent (tile, juce::ModifierKeys::leftButtonModifier));
        else
            editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));

        // The hit is played in the block and shown by the tick after it, so the order cannot be
        // swapped. The limit is below 1 to leave room for the flash having begun to fade.
        block (midi);
        editor->timerCallback();
        EXPECT_GT (tile.flashLevel, 0.8f);
        EXPECT_EQ (editor->padComponents[0]->flashLevel, 0.0f) << "only the tile whose pad played";
    }
}

TEST (EditorKits, EscapeClosesTheKitBrowserAndOtherwiseIsNotTaken)
{
    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
    auto editor = openEditor (processor);
    // Returning false tells JUCE the key was not used, so it travels on to whoever contains the
    // window.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "a host may close its window on it";

    editor->kitsButton.onClick();
    ASSERT_TRUE (editor->kitBrowser.isVisible());
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->kitBrowser.isVisible());
}

// An effect that is off shows its title dimmed.
TEST (EditorEffects, TitlesOfEffectsThatAreOffAreDimmed)
{
    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
    processor.pads[0].reverbEnabled = true;
    auto editor = openEditor (processor);
    auto& fx = editor->fxPanel;
    EXPECT_EQ (fx.reverbTitle.findColour (juce::Label::textColourId), Palette::accentGreen);
    EXPECT_EQ (fx.compressorTitle.findColour (juce::Label::textColourId), Palette::textOff);

    // Switched without notification, as only the tick is under test: it has to store the new state
    // in the pad and recolour the title in the same pass.
    fx.compressorToggle.setToggleState (true, juce::dontSendNotification);
    editor->timerCallback();
    EXPECT_TRUE (processor.pads[0].compressorEnabled.load());
    EXPECT_EQ (fx.compressorTitle.findColour (juce::Label::textColourId), Palette::accentGreen);
}

// A kit with more instruments than pads loads its first 64 and says how many it left out.
TEST (EditorKits, AKitBeyondSixtyFourInstrumentsSaysHowManyWereLeftOut)
{
    fixtures::TempFolder folder;
    writeTestSample (folder.file ("hit.wav"));
    juce::String instruments;
    // Seventy instruments are six over the limit of 64, which gives the 6 in the expected message.
    // All of them use the same file, so none is left out for lack of a sample.
    for (int i = 0; i < 70; ++i)
        instruments << "<instrument><id>" << i << "</id><name>Perc " << i
                    << "</name><layer><filename>hit.wav</filename><min>0</min><max>1</max></layer></instrument>\n";
    const auto kit = folder.file ("drumkit.xml");
    ASSERT_TRUE (kit.replaceWithText ("<drumkit_info><name>Big</name><instrumentList>" + instruments + "</instrumentList></drumkit_info>"));

    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
    auto editor = openEditor (processor);
    editor->loadKitChosen (kit);
    finishLoads (*editor);

    EXPECT_EQ (processor.getNumPads(), 64);
    // The notice is not limited to failed loads: here the kit is in place with 64 pads and the
    // message tells about the rest.
    EXPECT_TRUE (editor->noticeBanner.isVisible());
    EXPECT_TRUE (editor->noticeBanner.getMessage().contains ("70 instruments; Kovalto plays the first 64 and leaves 6 out"))
        << editor->noticeBanner.getMessage();
}

// Without an open output (the Standalone with no device) the window says so, with a way to the
// audio settings; in a host it says nothing.
TEST (EditorAudioOutput, TheNoticeShowsOnlyWhileNoOutputIsOpen)
{
    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
    auto editor = openEditor (processor);
    auto& notice = editor->audioOutputNotice;
    editor->timerCallback();
    EXPECT_FALSE (notice.isVisible()) << "a host's window";

    bool open = false;
    int settingsOpened = 0;
    // Replaces the question the notice asks about the audio device with a variable the test
    // controls. The tick asks again each time, so changing the variable is enough to show or hide
    // the notice.
    notice.outputIsOpen = [&open] { return open; };
    notice.openAudioSettings = [&settingsOpened] { ++settingsOpened; };

    editor->timerCallback();
    ASSERT_TRUE (notice.isVisible());
    EXPECT_TRUE (editor->getLocalBounds().contains (notice.getBounds()));
    EXPECT_TRUE (notice.messageLabel.getText().contains ("No audio output"));
    notice.settingsButton.onClick();
    EXPECT_EQ (settingsOpened, 1);

    open = true;
    editor->timerCallback();
    EXPECT_FALSE (notice.isVisible());
}

// Hits the disk cut short are counted in the header, in the missing samples' style, once there are any.
TEST (EditorWindow, SaysHowManyHitsTheDiskCutShort)
{
    fixtures::TempFolder folder;
    const auto file = fixtures::writeWav (folder.file ("ride.wav"), fixtures::decayingSine (2, 3 * 44100, 0.8f, 3.0f, 0.05f));
    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
    processor.prepareToPlay (44100.0, 512);
    processor.loadSampleIntoPad (0, file);
    const auto sample = processor.pads[0].getDisplaySample();
    ASSERT_NE (sample, nullptr);
    // The test depends on the sample being read from disk while it plays. Three seconds of stereo
    // make it long enough for that; a sample held wholly in memory could not fall behind.
    ASSERT_TRUE (sample->isStreamed());

    KovaltoEditor editor (processor);
    editor.timerCallback();
    EXPECT_FALSE (editor.cutHitsLabel.isVisible());

    // Played much faster than a device would, in a host that says it plays in real time: the
    // stream falls behind, and the hit ends early rather than wait for the disk.
    juce::AudioBuffer<float> out (processor.getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    processor.hitPad (0, 1.0f);
    // Runs for at most 3 * 44100 / 512 = 258 blocks, the length of the sample, and stops at the
    // first underrun. Without the bound, a disk that kept up would leave the loop running for
    // ever.
    for (int block = 0; block < 3 * 44100 / 512 && processor.streamUnderruns() == 0; ++block)
        processor.processBlock (out, midi);
    ASSERT_GT (processor.streamUnderruns(), 0u);

    editor.timerCallback();
    EXPECT_TRUE (editor.cutHitsLabel.isVisible());
    // The text uses the singular for exactly one, so the expectation is built from the counter and
    // holds however many hits were cut.
    EXPECT_EQ (editor.cutHitsLabel.getText(), juce::String (processor.streamUnderruns()) + (processor.streamUnderruns() == 1 ? " HIT CUT SHORT" : " HITS CUT SHORT"));
    EXPECT_EQ (editor.cutHitsLabel.findColour (juce::Label::textColourId), editor.missingSamplesLabel.findColour (juce::Label::textColourId));
    // An empty rectangle intersects nothing, so this has to hold for the two overlap checks below
    // to mean anything.
    EXPECT_FALSE (editor.cutHitsLabel.getBounds().isEmpty());
    EXPECT_TRUE (editor.cutHitsLabel.getBounds().getIntersection (editor.missingSamplesLabel.getBounds()).isEmpty());
    EXPECT_TRUE (editor.cutHitsLabel.getBounds().getIntersection (editor.kitNameLabel.getBounds()).isEmpty());
}
