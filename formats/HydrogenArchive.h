#pragma once

#include "KitInstaller.h"

#include "kit/KitReadResult.h"

// Hydrogen's .h2drumkit: a (usually gzip-compressed) tar holding one folder, the kit, with its
// drumkit.xml and samples. It is installed into a folder of kits under the kit folder's own name,
// or beside an installed kit of that name (see KitInstaller), and read from there. Archives come
// from strangers: an entry that would land outside the kit's folder (an absolute path, "..", a
// link of any kind), a drumkit.xml that does not read, samples that do not decode or anything
// else amiss refuses the whole archive, and a refused archive leaves the folder of kits exactly
// as it was.
class HydrogenArchive
{
public:
    // The installed kit's folder, or why there is none; the notice says when the kit went under
    // another name or was installed already.
    using Unpacked = KitInstaller::Installed;

    // ~/.local/share/Kovalto/Kits
    static juce::File defaultKitsFolder();

    // No drum kit comes near these; a larger archive is taken for a decompression bomb.
    static constexpr juce::int64 maxUnpackedBytes = (juce::int64) 4 << 30;
    static constexpr int maxEntries = 20000;

    static Unpacked unpack (const juce::File& archive, const juce::File& kitsFolder);
    static Unpacked unpack (const void* data, size_t numBytes, const juce::File& kitsFolder, const juce::String& sourceName,
                            juce::int64 byteLimit = maxUnpackedBytes);

    // Unpacks, then reads the kit's drumkit.xml; the notice, if any, is among the result's notices.
    static KitReadResult read (const juce::File& archive, const juce::File& kitsFolder);
};
