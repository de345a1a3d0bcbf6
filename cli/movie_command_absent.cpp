// The `movie` command in a build without the editor's libraries (no GL, no FFmpeg):
// refused as bad usage, with the reason.
#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/movie_command.h"

int check_movie_options(const CliCommand& /*command*/, const CommandOptions& /*options*/) {
    std::fputs("parlimo-cli movie: this build has no movie command (it was configured with PARLIMO_EDITOR=OFF)\n", stderr);
    return kExitUsage;
}

int run_movie(const CommandOptions& /*options*/) {
    return kExitUsage;
}
