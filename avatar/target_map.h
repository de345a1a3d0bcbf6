// Target maps: which pose slot is which combination of an avatar's own morph targets (or
// VRM expressions), read from a plain text file in the style of the phone map. The maps
// that ship in data/target_maps/ are chosen by the target names an avatar has. Standard
// library and the scene's pose names only.
#pragma once

#include <string>
#include <vector>

#include "mesh/file_status.h"

struct TargetTerm {
    std::string target;   // as the map writes it ("viseme_aa", "jawOpen", "aa")
    float weight = 1.0f;
};

struct TargetMapLine {
    int slot = 0;                   // pose slot 1-51
    std::vector<TargetTerm> terms;  // empty: the pose is the neutral on purpose
    int line = 0;                   // line number in the file, for messages
};

struct TargetMap {
    std::string name;               // file name without folder and ".txt" ("oculus")
    std::string path;
    std::vector<TargetMapLine> lines;
    std::string silence;            // the target a cue names where the mouth rests ("" none)
};

// Lines: "SLOT_OR_POSE_NAME TARGET [WEIGHT] [TARGET [WEIGHT] ...]", the pose a slot
// number 1-51 ("0043" as well) or a pose name of slots 33-50 (any case; "BIG AH" and the
// like hold a blank); "silence TARGET"; "#" starts a comment.
FileStatus parse_target_map(const std::string& text, const std::string& path, TargetMap* out);
FileStatus read_target_map(const std::string& path, TargetMap* out);

// The key under which two target names are the same shape: lower case, without the
// numbered prefixes avatar libraries add ("AA_VI_10_aa", "AK_25_JawOpen"), without a
// "viseme" prefix, separators dropped and a trailing "_L"/"_R" read as left/right. So
// "viseme_aa", "Viseme_AA" and "AA_VI_10_aa" give "aa"; "jawOpen" and "AK_25_JawOpen"
// give "jawopen".
std::string target_key(const std::string& name);

// The folder of the shipped maps (beside the program, or in the data folder); "" none.
std::string find_target_map_folder();
// Every map of that folder, in file name order; a map that does not parse is left out
// and its reason added to `problems`.
std::vector<TargetMap> shipped_target_maps(std::vector<std::string>* problems = nullptr);
