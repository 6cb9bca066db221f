#pragma once

#include <juce_core/juce_core.h>

// A fresh folder under $TMPDIR (or /tmp) for what a render unpacks, removed with the object or
// when the render is interrupted (see InterruptCleanup).
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    // An invalid file when the folder could not be made.
    const juce::File& path() const noexcept { return folder; }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

private:
    juce::File folder;
};
