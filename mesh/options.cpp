// The programs' option parser (mesh/options.h).
#include "mesh/options.h"

// Sorts command-line arguments into options with their values and plain operands, then answers
// lookups by name. parse_options works from left to right and uses has() itself to catch repeats.
// At a problem it returns at once with what it has gathered so far, so a filled problem means the
// other lists may be incomplete.
bool ParsedOptions::has(std::string_view name) const {
    for (const auto& g : given)
        if (g.first == name) return true;
    return false;
}

// An empty result means a flag or an option not given; has() tells them apart. The static string
// gives the returned reference something lasting to point to.
const std::string& ParsedOptions::value(std::string_view name) const {
    static const std::string kNone;
    for (const auto& g : given)
        if (g.first == name) return g.second;
    return kNone;
}

ParsedOptions parse_options(int argc, const char* const* argv, int first, const std::vector<OptionSpec>& specs) {
    ParsedOptions out;
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            out.operands.emplace_back(arg);
            continue;
        }
        const OptionSpec* spec = nullptr;
        std::string value;
        bool inline_value = false;
        // An option that takes a value also matches with "=": "--model=a.obj" gives the value
        // "a.obj", while a flag followed by "=" stays unknown.
        for (const OptionSpec& s : specs) {
            const std::string_view name = s.name;
            if (arg == name) {
                spec = &s;
            } else if (s.value && arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
                spec = &s;
                value = arg.substr(name.size() + 1);
                inline_value = true;
            }
        }
        if (!spec) {
            out.problem = "unknown option " + std::string(arg);
            return out;
        }
        const std::string name = spec->name;
        if (spec->value && !inline_value) {
            if (i + 1 >= argc) {
                out.problem = "missing " + std::string(spec->value) + " after " + name;
                return out;
            }
            // Takes the next argument as it stands, even one starting with "-", and steps past it.
            value = argv[++i];
        }
        if (spec->value && value.empty()) {
            const std::string what = spec->value;
            out.problem = "empty " + (what == "file" ? std::string("file name") : what) + " after " + name;
            return out;
        }
        if (out.has(name)) {
            out.problem = name + " is given twice";
            return out;
        }
        out.given.emplace_back(name, value);
    }
    return out;
}
