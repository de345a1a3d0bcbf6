// Where the programs find the files installed with them: share/parlimo (the sample
// character and the tables) and lib/parlimo (the plug-ins) under the prefix whose bin/
// holds the running program, found from the program's own path, so any prefix works.
// Standard library only; a program run from its build folder gets the source tree's data/.
#pragma once

#include <string>

// Folder of the running program (from /proc/self/exe), "" when it cannot be known.
std::string program_folder();
// <prefix>/share/parlimo when it exists beside the program's bin/ folder, else
// `fallback`; pure, so that the rule can be tried on any folder tree.
std::string data_folder_for(const std::string& programFolder, const std::string& fallback);
// The data folder of the running program: installed, or the source tree's data/.
std::string shared_data_folder();
// <prefix>/lib/parlimo of the running program, "" when not installed.
std::string plugin_folder();
