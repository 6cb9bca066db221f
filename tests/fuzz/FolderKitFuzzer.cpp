// A folder of samples imported as a kit holds files of any name. The input is the number of
// active pads (its first byte) and file names, one a line, made as empty files in a folder kept
// for the whole run. Whatever the names: only sample sources change, each file goes to one active
// pad at most, and a file naming an instrument goes to that instrument's pad unless a file
// before it in name order took it.

#include "FuzzSupport.h"

#include "formats/FolderKit.h"
#include "pad/SampleSetLoader.h"

#include <set>

namespace
{
    constexpr int maxFiles = 32;

    void makeFiles (const juce::File& folder, const char* text, size_t size)
    {
        for (const auto& old : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            old.deleteRecursively();

        // The framework reads a cut UTF-8 sequence past the end of its text.
        if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
            return;

        juce::StringArray names;
        names.addLines (juce::String::fromUTF8 (text, (int) size));

        for (int i = 0, made = 0; i < names.size() && made < maxFiles; ++i)
        {
            const auto& name = names[i];
            // Names of dots alone are passed over by the framework's folder listing, so they
            // could not be cleaned away for the next input.
            if (name.isEmpty() || name.containsOnly (".") || name.containsChar ('/'))
                continue;

            // A name the file system refuses (too long, say) is simply not in the folder.
            made += folder.getChildFile (name).create().wasOk() ? 1 : 0;
        }
    }

    void checkImport (const KitReadResult& result, const KitDescription& current, const juce::Array<juce::File>& files)
    {
        if (files.isEmpty())
        {
            fuzz::require (! result.succeeded(), "a folder without audio files was imported");
            return;
        }

        fuzz::require (result.succeeded(), "a folder with audio files was refused");
        const auto& kit = result.kit;
        fuzz::require (kit.numPads == current.numPads && kit.pads.size() == current.pads.size(), "the import changed the pad count");

        std::set<juce::String> used;
        for (size_t i = 0; i < kit.pads.size(); ++i)
        {
            auto settings = kit.pads[i];
            settings.sample = current.pads[i].sample;
            fuzz::require (settings == current.pads[i], "the import changed more than a sample source");

            if (kit.pads[i].sample == current.pads[i].sample)
                continue;

            const auto& path = kit.pads[i].sample.path;
            fuzz::require ((int) i < current.numPads, "an inactive pad received a file");
            fuzz::require (kit.pads[i].sample.layers.empty() && files.contains (path), "a pad received something not in the folder");
            fuzz::require (used.insert (path.getFullPathName()).second, "one file went to two pads");
        }

        std::set<int> instrumentPads;
        int others = 0;

        for (const auto& file : files)
        {
            const int pad = FolderKit::padIndexForFile (file);
            if (pad < 0 || pad >= current.numPads)
            {
                ++others;
                continue;
            }

            instrumentPads.insert (pad);
            const auto& held = kit.pads[(size_t) pad].sample.path;
            fuzz::require (FolderKit::padIndexForFile (held) == pad && files.indexOf (held) <= files.indexOf (file),
                           "an instrument's pad holds another file than the first naming it");
        }

        const int freePads = current.numPads - (int) instrumentPads.size();
        fuzz::require ((int) used.size() == (int) instrumentPads.size() + juce::jmin (freePads, others),
                       "a free pad was left empty while a file without an instrument was left over");
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto folder = fuzz::privateFolder ("kovalto-fuzz-folder-kit");
    static const auto newInstanceKit = KovaltoProcessor().describeKit();

    if (size == 0)
        return 0;

    auto current = newInstanceKit;
    current.numPads = data[0] % (KitDescription::maxPads + 1);
    makeFiles (folder, reinterpret_cast<const char*> (data) + 1, size - 1);

    checkImport (FolderKit::read (folder, current), current, SampleSetLoader::audioFilesIn (folder));
    return 0;
}
