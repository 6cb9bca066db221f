/*
 * Turns a kit's path into its name; a folder called Kit 1.5 keeps its dot.
 */
#include "KitIdentity.h"

juce::String KitIdentity::nameOf (const juce::File& kit)
{
    if (kit.getFileName().equalsIgnoreCase ("drumkit.xml"))
        return kit.getParentDirectory().getFileName();

    return kit.isDirectory() ? kit.getFileName() : kit.getFileNameWithoutExtension();
}
