#include "ModuleLifetime.h"

#include <dlfcn.h>

void ModuleLifetime::keepLoaded()
{
    // Loaded once more, never to be unloaded.
    Dl_info info {};
    if (::dladdr (reinterpret_cast<void*> (&ModuleLifetime::keepLoaded), &info) != 0 && info.dli_fname != nullptr)
        ::dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
