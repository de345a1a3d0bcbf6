// The editor's command line: `parlimo [--model M] [--poses P] [--scene S] [--audio W]
// [FILE...]`, --help and --version (the programs' option parser, mesh/options.h). The files are opened after the window is made,
// by the same operations as the GET menu's commands (editor/commands.h).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The files asked for on the command line; "" for the ones not given.
struct StartFiles {
    std::string model;
    std::string poses;
    std::string scene;
    std::string audio;
};

enum CommandLineAction : int { RunEditor = 0, ShowHelp, ShowVersion, BadUsage };

struct CommandLine {
    CommandLineAction action = RunEditor;
    StartFiles files;
    std::string problem;   // what is wrong with a BadUsage command line
};

CommandLine parse_command_line(int argc, const char* const* argv);

// What a file given without an option is: by its name's ending (.scene, .obj, the sound
// files' endings), else by its first bytes (a sound file's signature, an OBJ's vertex
// lines); anything else is taken for a scene, whose load then says why it is none.
enum StartFileKind : int { StartModel = 0, StartScene, StartAudio };
StartFileKind start_file_kind(const std::string& path);
void print_help(FILE* to);
void print_version(FILE* to);

// A file that a scene names (its modelname or targetname line): as written when it
// exists there, else under the scene's folder, first with the whole name, then with its
// leading folders dropped one by one, so a scene moved together with its model still
// finds it. A name found nowhere comes back as written, for the load to say so.
std::string find_named_file(const std::string& name, const std::string& sceneFile);

// Opens the start files as the GET commands do: model, poses, audio, then the scene; a
// scene given without a model or poses also opens the ones it names. Every load that
// fails is left as the menu command leaves it, and the reasons are on the status line
// at the end. Returns the reasons, "" when everything was opened.
std::string open_start_files(const StartFiles& files);
