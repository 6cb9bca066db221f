#pragma once

// A host unloads a plug-in's module once its last instance has gone. A thread still running the
// module's code then (one left in a read that never returns, which cannot be waited for nor
// killed) would crash the host as soon as it ran on.
namespace ModuleLifetime
{
    // Keeps the module this code lives in loaded until the process ends.
    void keepLoaded();
}
