// An SFZ kit is several files: the input is split at NUL bytes into kit.sfz and the files it may
// include (a.sfz, b.sfz, c.sfz), all held in memory.

#include "KitFormatFuzzChecks.h"

#include "formats/SfzKitReader.h"
#include "support/SfzMemoryFiles.h"

namespace
{
    // Every .wav sample a kit names exists, so the fuzzer reaches the pad building.
    class FuzzFiles : public SfzMemoryFiles
    {
    public:
        bool exists (const juce::File& file) const override
        {
            return file.hasFileExtension ("wav") || SfzMemoryFiles::exists (file);
        }
    };
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const juce::File folder ("/fuzz/sfz");
    static const char* const names[] = { "kit.sfz", "a.sfz", "b.sfz", "c.sfz" };

    FuzzFiles files;
    const auto* text = reinterpret_cast<const char*> (data);
    size_t start = 0;

    for (size_t file = 0; file < 4 && start <= size; ++file)
    {
        size_t end = start;
        while (end < size && text[end] != '\0')
            ++end;
        files.add (folder.getChildFile (names[file]), juce::String::createStringFromData (text + start, (int) (end - start)));
        start = end + 1;
    }

    const auto result = SfzKitReader::read (folder.getChildFile ("kit.sfz"), files);
    fuzz::checkKitReadResult (result);

    if (result.succeeded())
    {
        for (size_t i = 1; i < result.kit.pads.size(); ++i)
            fuzz::check (result.kit.pads[i - 1].midiNote < result.kit.pads[i].midiNote, "pads out of key order");
    }
    else
    {
        bool namesAFile = false;
        for (const auto* name : names)
            namesAFile = namesAFile || result.error.startsWith (juce::String (name) + ":");
        fuzz::check (namesAFile, "the error names no file of the kit");
    }

    return 0;
}
