#include "FolderImport.h"

#include "KovaltoProcessor.h"

void FolderImport::loadKitFromFolder (KovaltoProcessor& processor, const juce::File& folder)
{
    juce::ignoreUnused (processor, folder);
}
