// The batch tool's exit statuses, the same for every command.
#pragma once

constexpr int kExitWriteFailed = 1;   // a file could not be written
constexpr int kExitBadInput = 2;      // an input file is missing, unreadable or not what it claims
constexpr int kExitUsage = 64;        // the command line was not understood
