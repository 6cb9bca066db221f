// The window's text read at a glance: every capital letter tall enough and every text distinct
// enough from what lies under it, measured on the window as painted.

#include "editor/KovaltoEditor.h"
#include "editor/KovaltoLookAndFeel.h"
#include "editor/Palette.h"
#include "engine/KovaltoProcessor.h"
#include "support/ComponentImages.h"
#include "support/TextLegibility.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    // Dimmed and ordinary text keep separate minima because they answer to different limits below:
    // 3.0 for dimmed text, 4.5 for the rest.
    struct Figures
    {
        legibility::Glyph smallest, leastContrasted, leastContrastedDimmed;
        int glyphs = 0, dimmed = 0;
    };

    // The alpha is made full before comparing, so text drawn half transparent in textOff still
    // counts as dimmed. The match is exact: a neighbouring shade is held to the stricter limit.
    bool isDimmed (const legibility::Glyph& glyph)
    {
        return glyph.colour.withAlpha (1.0f) == Palette::textOff;
    }

    std::string where (const legibility::Glyph& glyph);
    Figures measure (KovaltoEditor& editor)
    {
        // The tick comes before the paint so that the picture shows what the processor holds now,
        // such as a sample just marked as missing.
        editor.timerCallback();
        const auto painted = legibility::paint (editor);

        Figures figures;
        // Starting values above any real figure, so the first glyph of a kind replaces them. If no
        // glyph of that kind is painted the 1.0e6 stays and would pass any limit, which is why the
        // counts are kept too.
        figures.smallest.capHeight = 1.0e6f;
        figures.leastContrasted.contrast = figures.leastContrastedDimmed.contrast = 1.0e6f;

        for (const auto& glyph : painted.glyphs)
        {
            // Set the variable to list each glyph under the default window's limits. Dimming is
            // ignored here, so a dimmed glyph at 3.5:1 is printed although the test accepts it.
            if (getenv ("LEGIBILITY_DEBUG") && (glyph.capHeight < 7.0f || glyph.contrast < 4.5f))
                std::cout << "  " << glyph.capHeight << " " << glyph.contrast << " " << where (glyph) << "\n";
            ++figures.glyphs;
            if (glyph.capHeight < figures.smallest.capHeight)
                figures.smallest = glyph;

            // A reference into figures, so the assignment below updates whichever minimum this
            // glyph belongs to.
            auto& least = isDimmed (glyph) ? figures.leastContrastedDimmed : figures.leastContrasted;
            figures.dimmed += isDimmed (glyph) ? 1 : 0;
            if (glyph.contrast < least.contrast)
                least = glyph;
        }
        return figures;
    }

    std::string where (const legibility::Glyph& glyph)
    {
        return ("at " + glyph.bounds.toString() + " in " + glyph.colour.toDisplayString (true)).toStdString();
    }

    // A kit as people have one: every default pad with a sample, one of them gone, effects on.
    void fillKit (KovaltoProcessor& processor, const fixtures::TempFolder& folder)
    {
        const auto sample = fixtures::writeWav (folder.file ("hit.wav"), fixtures::constant (1, 4410, 0.5f));
        for (int i = 0; i < 12; ++i)
            processor.loadSampleIntoPad (i, sample);
        // No file gone.wav is written; path and flag are set by hand, as a restore that cannot
        // find its sample would leave them.
        processor.pads[2].samplePath = folder.file ("gone.wav");
        processor.pads[2].sampleMissing = true;
        processor.pads[0].compressorEnabled = true;
        processor.pads[0].reverbEnabled = true;
    }
}

TEST (EditorLegibility, EveryTextOfTheDefaultWindowIsTallAndContrastedEnough)
{
    fixtures::TempFolder folder;

    for (const bool withKit : { false, true })
    {
        SCOPED_TRACE (withKit ? "a kit with a missing sample and effects on" : "a new instance");
        KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
        if (withKit)
            fillKit (processor, folder);

        KovaltoEditor editor (processor);
        // The pixel limits below are meant for the default size, so a window that opens at another
        // one stops the test here.
        ASSERT_EQ (editor.getWidth(), KovaltoEditor::defaultWidth);
        ASSERT_EQ (editor.getHeight(), KovaltoEditor::defaultHeight);

        const auto figures = measure (editor);
        // Without this a window that painted no text would keep the 1.0e6 starting values and pass
        // every limit.
        ASSERT_GT (figures.glyphs, 300);
        std::cout << "smallest cap height " << figures.smallest.capHeight << " px, lowest contrast "
                  << figures.leastContrasted.contrast << ":1, lowest dimmed contrast " << figures.leastContrastedDimmed.contrast << ":1\n";

        EXPECT_GE (figures.smallest.capHeight, 7.0f) << where (figures.smallest);
        EXPECT_GE (figures.leastContrasted.contrast, 4.5f) << where (figures.leastContrasted);
        // With no dimmed text there is nothing to judge, and the printed figure is only the
        // starting value.
        if (figures.dimmed > 0)
            EXPECT_GE (figures.leastContrastedDimmed.contrast, 3.0f) << where (figures.leastContrastedDimmed);
    }
}

TEST (EditorLegibility, AtTheSmallestSizeEveryCapitalStaysFivePixelsTall)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
    fillKit (processor, folder);

    KovaltoEditor editor (processor);
    // Resized before measuring: the limit drops from 7 to 5 pixels here, and contrast is left to
    // the test above.
    editor.setSize (KovaltoEditor::minimumWidth, KovaltoEditor::minimumHeight);

    const auto figures = measure (editor);
    std::cout << "smallest cap height " << figures.smallest.capHeight << " px at " << editor.getWidth() << "x" << editor.getHeight() << "\n";
    EXPECT_GE (figures.smallest.capHeight, 5.0f) << where (figures.smallest);
}

// The kit load's bar has a place of its own in the header, its filled part is the bright one, and
// its text reads over the fill and over the rest.
TEST (EditorLegibility, TheLoadBarReadsAsOneInAPlaceOfItsOwn)
{
    KovaltoProcessor processor (KovaltoProcessor::StartingKit::emptyPads);
    KovaltoEditor editor (processor);
    const auto bar = editor.kitLoadBar.getBounds();
    EXPECT_TRUE (bar.getIntersection (editor.padBankBar.getBounds()).isEmpty());
    EXPECT_TRUE (bar.getIntersection (editor.kitsButton.getBounds()).isEmpty());
    EXPECT_LT (bar.getBottom(), editor.padBankBar.getY());
    EXPECT_GT (bar.getWidth(), 100);

    for (const double fraction : { 0.0, 0.5, 1.0 })
    {
        SCOPED_TRACE (fraction);
        // The progress bar keeps a reference to this variable, so it has to be a non-const double
        // that outlives the bar.
        double progress = fraction;
        juce::ProgressBar shown (progress);
        shown.setLookAndFeel (&editor.editorLookAndFeel);
        // The size of the header's bar but at the origin, so the pixel positions below count from
        // the bar's own corner.
        shown.setBounds (bar.withPosition (0, 0));

        const auto painted = legibility::paint (shown);
        ASSERT_FALSE (painted.glyphs.empty());
        for (const auto& glyph : painted.glyphs)
        {
            EXPECT_GE (glyph.capHeight, 7.0f) << where (glyph);
            EXPECT_GE (glyph.contrast, 4.5f) << where (glyph);
        }

        // Both points lie at mid height with three pixels between them and their end of the bar.
        // At 0.5 the left one is in the filled half and the right one in the rest.
        const auto left = painted.image.getPixelAt (3, bar.getHeight() / 2), right = painted.image.getPixelAt (bar.getWidth() - 4, bar.getHeight() / 2);
        // At 0.0 and 1.0 both points lie on the same side of the fill's edge, so only the
        // half-full bar has a difference to show.
        if (fraction == 0.5)
            EXPECT_GT (left.getBrightness(), right.getBrightness() + 0.3f) << "the filled part is the brighter";
        shown.setLookAndFeel (nullptr);
    }
}

// The framework's file chooser draws in the window's colours, its text as legible as the window's.
TEST (EditorLegibility, TheFileChooserIsInTheWindowsColours)
{
    fixtures::TempFolder folder;
    fixtures::writeWav (folder.file ("Kick.wav"), fixtures::constant (1, 64, 0.5f));
    // Declared before the browser, so it is destroyed after the component that draws with it.
    KovaltoLookAndFeel look;

    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        folder.file ("Kick.wav"), nullptr, nullptr);
    browser.setLookAndFeel (&look);
    browser.setSize (600, 400);
    const auto painted = legibility::paint (browser);
    browser.setLookAndFeel (nullptr);

    ASSERT_FALSE (painted.glyphs.empty());
    for (const auto& glyph : painted.glyphs)
        EXPECT_GE (glyph.contrast, 4.5f) << where (glyph);

    // The point follows the image's size: in one of 600 by 400 it is (300, 266).
    const auto corner = painted.image.getPixelAt (painted.image.getWidth() / 2, painted.image.getHeight() * 2 / 3); // in the file list
    EXPECT_TRUE (images::near (corner, Palette::background, 8) || images::near (corner, Palette::panel, 8))
        << corner.toDisplayString (true) << ": not the framework's grey";
}
