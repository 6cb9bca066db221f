#pragma once

#include "KitDescription.h"
#include "KitIdentity.h"

// What a kit reader gives back: the kit it read, or why it could not read one (a sentence naming
// the file and, where it has one, the line), and what it read past without failing.
struct KitReadResult
{
    KitDescription kit;
    juce::String error;        // empty on success
    juce::StringArray warnings; // one line each, e.g. the opcodes a kit uses that Kovalto ignores
    juce::StringArray notices;  // what the user should know that is no fault, e.g. where an archive was installed
    KitIdentity identity;       // what a project names its kit (other documents leave it empty)

    bool succeeded() const noexcept { return error.isEmpty(); }

    static KitReadResult failure (const juce::String& why)
    {
        KitReadResult result;
        result.error = why;
        return result;
    }
};
