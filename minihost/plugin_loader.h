// minihost: loading a plug-in library and looking up its four entry points.
// Depends on the host SDK's plug-in declarations and the dynamic loader.
#pragma once

#include <string>

#include "hostsdk/core/plugin.h"

struct LoadedPlugin {
    std::string path;
    void* handle = nullptr;
    LibDescriptionFn description = nullptr;
    LibNumberClassesFn numberClasses = nullptr;
    LibClassDescFn classDesc = nullptr;
    LibVersionFn version = nullptr;
};

// The library with all four entry points, or false with a reason naming the file.
// Libraries stay loaded for the rest of the process.
bool load_plugin(const std::string& path, LoadedPlugin* plugin, std::string* error);

// The library's class descriptor of that super-class, or null.
ClassDesc* find_class(const LoadedPlugin& plugin, SClass_ID superClass);
