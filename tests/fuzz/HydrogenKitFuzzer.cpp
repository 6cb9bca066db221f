// A Hydrogen drumkit.xml may come from any download: the document, not the disk, is the input.

#include "KitFormatFuzzChecks.h"

#include "formats/SafeXmlParser.h"
#include "formats/HydrogenKitReader.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto root = SafeXmlParser::parseUtf8 (reinterpret_cast<const char*> (data), size);
    if (root == nullptr)
        return 0;

    // Half of all sample names exist, so both the warning and the refusal paths are reached.
    const auto exists = [] (const juce::File& f) { return f.getFileName().hashCode() % 2 == 0; };
    fuzz::checkKitReadResult (HydrogenKitReader::read (*root, juce::File ("/fuzz/kit"), "drumkit.xml", exists));
    return 0;
}
