// minihost: plug-in libraries through the dynamic loader. The file is checked first
// (a regular file, an ELF shared object of this machine whose loadable segments all
// lie within it), since the loader maps a cut file and dies on the missing pages.
// POSIX dlopen and the ELF declarations of <elf.h>.
#include "minihost/plugin_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "minihost/host_files.h"

namespace {

bool read_at(int fd, void* into, size_t bytes, size_t offset) {
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = pread(fd, static_cast<char*>(into) + got, bytes - got, static_cast<off_t>(offset + got));
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// "" when the file can be handed to the loader, else why not.
std::string check_shared_object(const std::string& path) {
    size_t size = 0;
    std::string error;
    const int fd = open_regular_file(path, &size, &error);
    if (fd < 0) return error;
    const std::string notElf = path + ": not a loadable library (not an ELF shared object of this machine)";
    Elf64_Ehdr header;
    std::string why;
    if (size < sizeof header || !read_at(fd, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN ||
        header.e_phentsize != sizeof(Elf64_Phdr)) {
        why = notElf;
    } else if (header.e_phoff > size || header.e_phnum * sizeof(Elf64_Phdr) > size - header.e_phoff) {
        why = path + ": not a loadable library (cut short: its segment table lies beyond its " +
              std::to_string(size) + " bytes)";
    } else {
        std::vector<Elf64_Phdr> segments(header.e_phnum);
        if (!read_at(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff)) {
            why = path + ": cannot read its segment table";
        }
        // The end of the last byte any loadable segment maps from the file.
        unsigned long long needed = 0;
        for (const Elf64_Phdr& s : segments) {
            if (s.p_type != PT_LOAD) continue;
            const unsigned long long end =
                s.p_filesz > ~0ULL - s.p_offset ? ~0ULL : static_cast<unsigned long long>(s.p_offset) + s.p_filesz;
            if (end > needed) needed = end;
        }
        if (why.empty() && needed > size)
            why = path + ": not a loadable library (cut short: its segments need " + std::to_string(needed) +
                  " bytes, the file has " + std::to_string(size) + ")";
    }
    close(fd);
    return why;
}

}  // namespace

bool load_plugin(const std::string& path, LoadedPlugin* plugin, std::string* error) {
    if (access(path.c_str(), F_OK) != 0) {
        *error = path + ": File not found";
        return false;
    }
    if (const std::string why = check_shared_object(path); !why.empty()) {
        *error = why;
        return false;
    }
    // A path without a folder would make the loader search its own paths.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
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
