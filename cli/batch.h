// parlimo-cli batch: every line of a dialogue manifest keyed as phonemes keys one, by
// worker processes in parallel, resumable, in shards for a cluster's array jobs.
#pragma once

#include <string>
#include <vector>

#include "cli/command_table.h"

// One line of the manifest, its paths made relative to the manifest's folder.
struct ManifestLine {
    int row = 0;                 // the line's number in the file (the header is line 1)
    std::string audio, text, language, out, model;
    std::string fps;             // empty: 30
};

// Reads a CSV manifest (a header naming the columns audio, text, language, out and
// optionally model and fps; fields may be quoted as CSV quotes them). False with the
// file and line named in *error.
bool read_manifest(const std::string& path, std::vector<ManifestLine>* out, std::string* error);

// "I/N" with 0 <= I < N.
bool parse_shard(const std::string& text, int* index, int* count);

int run_batch(const CliCommand& command, CommandOptions& options);
