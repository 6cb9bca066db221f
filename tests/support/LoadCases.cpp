/*
 * Writes small kits to disk together with the outcome a load of each should have. kitNaming turns
 * a list of sample files into a description, used both for the kit already in use and for the one
 * loaded over it. The two differ in pad names, notes, master volume and sample values, so a test
 * can tell which kit it is hearing or reading.
 */
#include "LoadCases.h"

#include "support/WavFixtures.h"

#include "formats/DrumkitFile.h"

namespace fixtures
{
    namespace
    {
        KitDescription kitNaming (const std::vector<juce::File>& files, const juce::String& prefix)
        {
            KitDescription kit;
            kit.numPads = (int) files.size();
            kit.master.volume = prefix == "Old" ? 0.5f : 0.8f;
            for (size_t p = 0; p < files.size(); ++p)
            {
                KitPadDescription pad;
                pad.name = prefix + " " + juce::String ((int) p);
                // Old pads take notes 36 to 39 and new ones 60 to 63, so no note belongs to both
                // kits.
                pad.midiNote = (prefix == "Old" ? 36 : 60) + (int) p;
                pad.sample.path = files[p];
                kit.pads.push_back (pad);
            }
            return kit;
        }
    }

    KitDescription oldKit (const juce::File& folder)
    {
        std::vector<juce::File> files;
        folder.getChildFile ("old").createDirectory();
        for (int p = 0; p < loadCasePads; ++p)
            files.push_back (writeWav (folder.getChildFile ("old/pad" + juce::String (p) + ".wav"),
                                       constant (1, 400, 0.1f * (float) (p + 1))));
        return kitNaming (files, "Old");
    }

    LoadCaseKit writeLoadCase (const juce::File& folder, LoadCase which)
    {
        // Indexed by the enum's value, so the order must match LoadCase.
        static const char* const names[] = { "unreadable kit file", "no sample decodes", "some samples missing",
                                              "all samples present" };
        LoadCaseKit kit { which, names[(int) which], {}, false, {} };
        const auto caseFolder = folder.getChildFile ("case" + juce::String ((int) which));
        caseFolder.createDirectory();
        kit.file = caseFolder.getChildFile ("kit.drumkit");

        if (which == LoadCase::unreadableKitFile)
        {
            // XML cut off inside a tag. The early return leaves `loads` false and `padMarked`
            // empty.
            kit.file.replaceWithText ("<KovaltoKit version=\"1\"><Pad index=");
            return kit;
        }

        std::vector<juce::File> files;
        for (int p = 0; p < loadCasePads; ++p)
        {
            const auto file = caseFolder.getChildFile ("pad" + juce::String (p) + ".wav");
            // With some samples missing, pads 0 and 1 stay good while 2 and 3 are broken.
            const bool broken = which == LoadCase::noSampleDecodes || (which == LoadCase::someSamplesMissing && p >= 2);

            // Pad 2 gets a real sample even when it counts as broken, because it is deleted after
            // the kit is written. The broken cases thus cover both an absent file and an
            // undecodable one.
            if (! broken || p == 2)
                writeWav (file, constant (1, 300, 0.6f + 0.1f * (float) p));
            else
                file.replaceWithText ("RIFF, but not audio"); // there, and not a sample

            files.push_back (file);
            kit.padMarked.push_back (broken);
        }

        DrumkitFile::write (kitNaming (files, "New"), kit.file);
        if (kit.padMarked[2])
            files[2].deleteFile(); // gone since the kit was saved
        kit.loads = which != LoadCase::noSampleDecodes;
        return kit;
    }

    std::vector<LoadCaseKit> writeEveryLoadCase (const juce::File& folder)
    {
        std::vector<LoadCaseKit> kits;
        for (auto which : { LoadCase::unreadableKitFile, LoadCase::noSampleDecodes, LoadCase::someSamplesMissing,
                            LoadCase::allSamplesPresent })
            kits.push_back (writeLoadCase (folder, which));
        return kits;
    }
}
