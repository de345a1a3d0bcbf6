// The table from the recogniser's phones to the mouth poses of the pose set (slots 33-50
// by default), read from a plain text file that ships with the program (phone_map.txt)
// and that a user may replace. Standard library only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mesh/file_status.h"

constexpr int kNoPose = -1;           // a phone that places no key (the mouth keeps its shape)

struct PhoneMap {
    std::map<std::string, int> pose;  // phone ("AA", ..., "SIL") -> pose slot 1-50 or kNoPose
    double pauseSeconds = 0.2;        // silences at least this long get the "SIL" pose
};

// Lines: "PHONE POSE", POSE a slot number 1-50, a pose name of slots 33-50 (case does not
// matter; "BIG AH" and the like may hold blanks) or "-" for no key; "pause SECONDS";
// "#" starts a comment. Every phone in `required` must be listed, and "SIL" too.
// The recogniser's phones are upper case whatever the file says; espeak-ng's symbols
// (PhoneCase::AsWritten) differ by case ("s", "S").
enum class PhoneCase { Upper, AsWritten };
FileStatus read_phone_map(const std::string& path, const std::vector<std::string>& required, PhoneMap* out,
                          PhoneCase phoneCase = PhoneCase::Upper);
FileStatus parse_phone_map(const std::string& text, const std::string& name,
                           const std::vector<std::string>& required, PhoneMap* out,
                           PhoneCase phoneCase = PhoneCase::Upper);

// Where the shipped table is: beside the executable, in ../share/parlimo or ../data of
// the executable's folder, or in the source tree it was built from. Empty if none.
std::string find_default_phone_map();
// The same for another of the shipped tables ("espeak_phones.txt", ...).
std::string find_default_data_file(const std::string& name);

// Which of two sounds on one frame keeps the frame: lip closures (MM, PP/BB) 3, VV/FF 2,
// other consonants and every other pose 1, vowels 0.
int pose_priority(int pose);
