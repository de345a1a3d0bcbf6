// The batch tool's one table of commands (cli/command_table.h): the usage and help each
// prints, the options it takes and the function that runs it. A command whose --model may
// be an avatar has a second row for that, after the rows listed in the usage.
#include "cli/command_table.h"

#include <cstring>

#include "avatar/avatar.h"
#include "cli/avatar_commands.h"
#include "cli/batch.h"
#include "cli/model_commands.h"
#include "cli/phonemes.h"

namespace {

// The three lists that end a row are the options that must be given, those that may be given with
// a value, and the flags that take none; they have to agree with the brackets in the synopsis.
// info has nothing in its first list because it wants either --model or --audio, which the lists
// cannot express. A name may occur once per RowModel value, since row_of stops at the first match.
// The help of sequence holds a literal %04d, so help texts must be printed as data, never as a
// printf format.
const CliCommand kCommands[] = {
    {"sequence", RowModel::Any, "sequence --model NEUTRAL.obj [--poses ANY_POSE_FILE.obj] [--scene TAKE.scene] --out PATH",
     "Loads the neutral model, the fifty pose files numbered like ANY_POSE_FILE and the scene,\n"
     "then writes one OBJ model per frame of the scene's range as <base>.%04d.obj, <base>\n"
     "being PATH with its file name cut at the first \".\".",
     run_sequence,
     {"--model", "--out"}, {"--poses", "--scene"}},
    {"scene", RowModel::Any, "scene --scene IN.scene --out OUT.scene",
     "Reads a scene file and writes it again as the editor saves it.",
     run_scene,
     {"--scene", "--out"}, {}},
    {"model", RowModel::Any, "model --model IN.obj --out PATH",
     "Loads a model and writes it as a single model <base>.obj, <base> being PATH with its\n"
     "file name cut at the first \".\" or blank.",
     run_model,
     {"--model", "--out"}, {}},
    {"poses", RowModel::Any, "poses --model NEUTRAL.obj --poses ANY_POSE_FILE.obj --out PATH",
     "Loads the neutral model and its fifty poses and writes them as <base>.0001.obj ...\n"
     "<base>.0050.obj.",
     run_poses,
     {"--model", "--poses", "--out"}, {}},
    {"gltf", RowModel::Any, "gltf --model NEUTRAL.obj --poses ANY_POSE_FILE.obj --scene TAKE.scene --out FILE.glb|FILE.gltf",
     "Loads the neutral model, the fifty pose files numbered like ANY_POSE_FILE and the scene,\n"
     "then writes the scene's range as one glTF 2.0 file: the neutral as the mesh (one\n"
     "primitive per material group), each pose the scene uses as a morph target, and one\n"
     "animation of the target weights with a key at every frame. FILE.glb is binary;\n"
     "FILE.gltf is JSON with the binary data embedded. Coordinates are glTF's: +Y up, the\n"
     "face toward +Z.",
     run_gltf,
     {"--model", "--poses", "--scene", "--out"}, {}},
    {"phonemes", RowModel::Any,
     "phonemes --audio W [--text T] [--language CODE] [--scene IN] [--fps F] [--track 1|2] [--map FILE] [--print-text] --out OUT.scene",
     "Proposes phoneme keys from the dialogue: recognises the sounds of the audio W (any file\n"
     "libsndfile reads; best at 16 kHz or more) with the help of its text T when given (a\n"
     "plain text file), and keys the mouth pose of each sound on the track (1 by default) at\n"
     "the frame where the sound starts. Without a text the words are recognised first and\n"
     "aligned as a text would be (--print-text prints them, to correct into a text file).\n"
     "--language CODE (espeak-ng's voice names: de, es, fr, it, ...; English by default, or\n"
     "the text's first line \"#language CODE\") takes the text's phonemes from the espeak-ng\n"
     "program; another language without a text is a rough draft. The keys replace those of\n"
     "the track over the scene's range. Writes the scene IN with these keys, or a new scene\n"
     "with the range GET \"Audio file\" sets for the audio (as info --audio prints it) at F\n"
     "frames per second (24, 25 or 30; 30 by default).\n"
     "The poses of the sounds come from the phone map shipped beside the program\n"
     "(phone_map.txt; espeak_phone_map.txt for another language) or from FILE, in the same\n"
     "format.",
     run_phonemes,
     {"--audio", "--out"}, {"--text", "--scene", "--fps", "--track", "--map", "--language"}, {"--print-text"}},
    {"batch", RowModel::Any, "batch --manifest LINES.csv [--jobs N] [--shard I/N] [--resume] [--report REPORT.csv]",
     "Keys every line of a manifest as phonemes does, N lines at a time (N: the processor cores\n"
     "by default). The manifest is CSV with a header naming its columns: audio, text (may be\n"
     "empty), language, out (a .scene), optional fps; paths are relative to the manifest.\n"
     "--shard I/N takes every N-th line from line I (0 <= I < N), for array jobs on a cluster.\n"
     "--resume skips lines whose output is newer than their inputs and removes the temporary\n"
     "files a stopped run left. --report writes per line the method, the keys, the seconds taken\n"
     "and the error of a line that failed. Exit status 1 when a line failed.",
     run_batch,
     {"--manifest"}, {"--jobs", "--shard", "--report"}, {"--resume"}},
    {"lipsync", RowModel::Any,
     "lipsync --model AVATAR --audio W [--text T] [--language CODE] [--fps F] [--target-map FILE] --out OUT.glb "
     "[--cues OUT.json] [--scene OUT.scene]",
     "The whole lip-sync job on a glTF, GLB or VRM avatar: reads the avatar (its morph targets\n"
     "or VRM expressions as the poses, through the target map chosen by its target names or\n"
     "FILE), proposes phoneme keys from the dialogue W (and its text T, in the language CODE)\n"
     "as `phonemes` does, on\n"
     "a new scene whose range GET \"Audio file\" sets at F frames per second (24, 25 or 30;\n"
     "30 by default), and writes the avatar again as OUT with the take added as one\n"
     "animation of its targets' weights; everything else of the file is kept. --cues writes\n"
     "the mouth cues web players read (JSON), --scene the scene.",
     run_lipsync,
     {"--model", "--audio", "--out"}, {"--text", "--language", "--fps", "--target-map", "--cues", "--scene", "--map"}},
    {"info", RowModel::Any, "info --model IN.obj | info --audio SOUND [--fps F]",
     "With --model: loads a model and prints its vertex, face, corner and edge counts and its\n"
     "groups. With --audio: reads a sound file (WAV, FLAC, Ogg/Vorbis, AIFF, ...) and prints\n"
     "its length in milliseconds and the frame range GET \"Audio file\" sets at F frames per\n"
     "second (30 when not given): lines \"length_ms N\" and \"range 1 R\".",
     run_info,
     {}, {"--model", "--audio", "--fps"}},
    {"movie", RowModel::Any,
     "movie --model M [--poses P] --scene S [--audio W] --out OUT.mp4 [--size WxH] [--view front|three-quarter] [--no-overlay]",
     "Renders every frame of the scene's range with the editor's shaded view, offscreen (no\n"
     "display needed), and writes an MP4 movie: H.264 at the scene's rate, with the dialogue W\n"
     "over the range as AAC when given. 1280x720 unless --size says otherwise (even sizes); the\n"
     "head seen from the front or a three-quarter view; in the top-left corner the scene's\n"
     "name, the frame and its time and the pose keyed last on each phoneme track, unless\n"
     "--no-overlay. Frames done and the time left go to standard error.",
     run_movie_command,
     {"--model", "--scene", "--out"}, {"--poses", "--audio", "--size", "--view"}, {"--no-overlay"}},

    // The commands with a glTF, GLB or VRM avatar as their --model.
    {"sequence", RowModel::Avatar,
     "sequence --model AVATAR [--target-map FILE] [--poses ANY_POSE_FILE.obj] [--scene TAKE.scene] --out PATH",
     "Reads the avatar as the model (its targets as the poses, through the target map chosen\n"
     "by its target names or FILE) and writes one OBJ model per frame of the scene's range.",
     run_avatar_sequence,
     {"--model", "--out"}, {"--poses", "--scene", "--target-map"}},
    {"model", RowModel::Avatar, "model --model AVATAR [--target-map FILE] --out PATH",
     "Reads the avatar's face meshes at rest as one model and writes it as <base>.obj.",
     run_avatar_model,
     {"--model", "--out"}, {"--target-map"}},
    {"poses", RowModel::Avatar, "poses --model AVATAR [--target-map FILE] --out PATH",
     "Writes the fifty poses the target map makes of the avatar's targets as OBJ models.",
     run_avatar_poses,
     {"--model", "--out"}, {"--target-map", "--poses"}},
    {"gltf", RowModel::Avatar,
     "gltf --model AVATAR [--target-map FILE] [--poses ANY_POSE_FILE.obj] --scene TAKE.scene --out OUT.glb|OUT.gltf|OUT.vrm",
     "Writes the avatar again with the scene's range added as one animation of its targets'\n"
     "weights (clamped to [0, 1]); everything else of the file is kept. A pose that is no\n"
     "longer a combination of the targets becomes a morph target of its own.",
     run_avatar_gltf,
     {"--model", "--scene", "--out"}, {"--poses", "--target-map"}},
    {"info", RowModel::Avatar, "info --model AVATAR [--target-map FILE]",
     "Prints the model's counts and groups, the target map chosen, the poses it filled, the\n"
     "targets it names that the file lacks and the poses left as the neutral.",
     run_avatar_info,
     {"--model"}, {"--target-map"}},
};

// True when the last --model before "--" names a glTF, GLB or VRM file.
bool model_is_avatar(int argc, char** argv) {
    // Stays false when no --model is given, so a line such as "info --audio W" gets the
    // RowModel::Any row.
    bool avatar = false;
    // This scan works on the raw arguments because the options a command takes depend on the row,
    // and the row depends on this answer. It starts at 2, past the program and the command name.
    // strcmp gives 0 for "--", which ends the loop, so a --model after it has no say.
    for (int i = 2; i < argc && std::strcmp(argv[i], "--"); ++i) {
        // Assigning instead of returning at once lets the last --model decide: "--model a.glb
        // --model b.obj" ends with the answer for b.obj. A --model that is the final argument has
        // no value to look at and leaves the earlier answer standing; the i + 1 test also keeps
        // the read inside argv.
        if (!std::strcmp(argv[i], "--model") && i + 1 < argc) avatar = is_avatar_path(argv[i + 1]);
        // The joined spelling: "--model=" is 8 characters long, so the path starts at argv[i] + 8.
        // Both spellings have to be handled here, or the same avatar would get a different row
        // depending on how its option was typed.
        if (!std::strncmp(argv[i], "--model=", 8)) avatar = is_avatar_path(argv[i] + 8);
    }
    return avatar;
}

// Finds a row by its exact, case-sensitive name among the rows of one RowModel. The pointer leads
// into kCommands, which lives as long as the process, so callers keep it freely and free nothing.
// name must not be null.
const CliCommand* row_of(const char* name, RowModel model) {
    for (const CliCommand& c : kCommands)
        if (c.model == model && !std::strcmp(name, c.name)) return &c;
    // For an Avatar lookup this is an ordinary result: scene, phonemes, batch, lipsync and movie
    // have no such row, and find_command then tries RowModel::Any.
    return nullptr;
}

}  // namespace

// Picks the row from the command name and the kind of file --model names, before the options are
// checked against the row's lists. The choice therefore settles which options are legal as well as
// which function runs: --target-map is listed in the Avatar row of sequence but not in its Any
// row, while info loses --audio and --fps when its model is an avatar.
const CliCommand* find_command(int argc, char** argv) {
    // Without a command there is no argv[1] to look up; the caller gets null here just as it does
    // for an unknown name, and must test for it.
    if (argc < 2) return nullptr;
    const CliCommand* avatarRow = model_is_avatar(argc, argv) ? row_of(argv[1], RowModel::Avatar) : nullptr;
    // The fallback serves commands that have one row for whatever model they are given. If
    // is_avatar_path accepts head.vrm, "sequence --model head.vrm" gets the Avatar row, while
    // "lipsync --model head.vrm" finds none and gets its Any row. An unknown command, or an option
    // such as --version in the command's place, matches neither and yields null.
    return avatarRow ? avatarRow : row_of(argv[1], RowModel::Any);
}

// The stream is the caller's choice, so the same text can answer a request for help or accompany
// an error; it is neither flushed nor closed here.
void print_usage(FILE* to) {
    std::fputs("Usage: parlimo-cli COMMAND [OPTIONS]\n"
               "Runs the Parlimo editor's file commands without a window; the files written are\n"
               "byte for byte the editor's.\n\nCommands:\n",
               to);
    // Leaving out the Avatar rows lists sequence, model, poses, gltf and info once instead of
    // twice. The order is that of the table, so moving a row moves its line in the usage. The
    // synopsis must begin with the command's name, because only "parlimo-cli " is put before it,
    // here and in usage_error.
    for (const CliCommand& c : kCommands)
        if (c.model == RowModel::Any) std::fprintf(to, "  parlimo-cli %s\n", c.synopsis);
    // These statuses are typed out by hand, so a change to the constants in cli/exit_codes.h has
    // to be repeated here. fail_input, put_result and usage_error are what return the bad-input,
    // write-failed and usage ones.
    std::fputs("\nparlimo-cli COMMAND --help describes a command; parlimo-cli --version shows the version.\n"
               "Progress goes to standard error.\n"
               "Exit status: 0 done, 1 a file could not be written, 2 an input file is missing,\n"
               "unreadable or not what it claims, 64 bad usage.\n",
               to);
}
