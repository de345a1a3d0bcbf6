// minihost: plug-in libraries through the dynamic loader. POSIX dlopen.
#include "minihost/plugin_loader.h"

#include <dlfcn.h>
#include <unistd.h>

// Opens a plug-in library and fetches its entry points by name, then finds classes through them.
// load_plugin fills *plugin only when everything was found; otherwise it sets *error and leaves
// *plugin untouched.
bool load_plugin(const std::string& path, LoadedPlugin* plugin, std::string* error) {
    if (access(path.c_str(), R_OK) != 0) {
        *error = path + ": File not found";
        return false;
    }
    // A path without a folder would make the loader search its own paths.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved functions fail here instead of at their first call. RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded later.
    void* handle = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        *error = path + ": not a loadable library (" + (why ? why : "?") + ")";
        return false;
    }
    LoadedPlugin p;
    p.path = path;
    p.handle = handle;
    p.description = reinterpret_cast<LibDescriptionFn>(dlsym(handle, "LibDescription"));
    p.numberClasses = reinterpret_cast<LibNumberClassesFn>(dlsym(handle, "LibNumberClasses"));
    p.classDesc = reinterpret_cast<LibClassDescFn>(dlsym(handle, "LibClassDesc"));
    p.version = reinterpret_cast<LibVersionFn>(dlsym(handle, "LibVersion"));
    if (!p.description || !p.numberClasses || !p.classDesc || !p.version) {
        *error = path + ": not a host plug-in (an entry point is missing)";
        dlclose(handle);
        return false;
    }
    *plugin = p;
    return true;
}

// The first match in the plug-in's own order wins, and null descriptors are skipped.
ClassDesc* find_class(const LoadedPlugin& plugin, SClass_ID superClass) {
    const int n = plugin.numberClasses();
    for (int i = 0; i < n; ++i)
        if (ClassDesc* d = plugin.classDesc(i); d && d->SuperClassID() == superClass) return d;
    return nullptr;
}
