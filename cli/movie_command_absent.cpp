// The `movie` command in a build without the editor's libraries (no GL, no FFmpeg):
// refused as bad usage, with the reason.
#include <cstdio>

#include "cli/movie_command.h"

int check_movie_options(const char* /*synopsis*/, const std::map<std::string, std::string>& /*options*/) {
    std::fputs("parlimo-cli movie: this build has no movie command (it was configured with PARLIMO_EDITOR=OFF)\n", stderr);
    return 64;
}

int run_movie(const std::map<std::string, std::string>& /*options*/) {
    return 64;
}
