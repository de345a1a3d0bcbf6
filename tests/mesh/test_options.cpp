// The programs' option parser: one table of command lines, each with what it gives or
// the problem it is refused for.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mesh/options.h"

// Each row of the table becomes one command line for a single parse_options call, and the row's
// problem, given options and operands are compared with the result.
TEST(Options, OneParserForBothPrograms) {
    // The second field is the noun of the messages: "file" yields "missing file after --model".
    // Null marks an option without a value, so "--help" is given with "" and "--help=yes" is
    // refused as unknown.
    const std::vector<OptionSpec> specs = {{"--model", "file"}, {"--fps", "value"}, {"--help", nullptr}};
    using Given = std::vector<std::pair<std::string, std::string>>;
    // A refused row still checks what was accepted before the problem: in the last one the first
    // --model keeps "a.obj" and "b.obj" is not added.
    struct Case {
        std::vector<const char*> args;
        Given given;
        std::vector<std::string> operands;
        std::string problem;
    };
    const Case cases[] = {
        {{"--model", "a.obj"}, {{"--model", "a.obj"}}, {}, ""},
        {{"--model=a b.obj", "--fps=24"}, {{"--model", "a b.obj"}, {"--fps", "24"}}, {}, ""},
        {{"--model=x=y.obj"}, {{"--model", "x=y.obj"}}, {}, ""},
        {{"--model", "--help"}, {{"--model", "--help"}}, {}, ""},   // a value is the next argument, whatever it is
        {{"take.scene", "-", "--help"}, {{"--help", ""}}, {"take.scene", "-"}, ""},
        {{"--", "--model", "-x"}, {}, {"--model", "-x"}, ""},
        {{"--model"}, {}, {}, "missing file after --model"},
        {{"--fps"}, {}, {}, "missing value after --fps"},
        {{"--model="}, {}, {}, "empty file name after --model"},
        {{"--fps="}, {}, {}, "empty value after --fps"},
        {{"--help=yes"}, {}, {}, "unknown option --help=yes"},
        {{"--models", "a"}, {}, {}, "unknown option --models"},
        {{"-x"}, {}, {}, "unknown option -x"},
        {{"--model", "a.obj", "--model=b.obj"}, {{"--model", "a.obj"}}, {}, "--model is given twice"},
    };
    for (const Case& c : cases) {
        // Parsing starts at index 1, so "program" must fill index 0 or the first argument would be
        // skipped.
        std::vector<const char*> argv = {"program"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        const ParsedOptions p = parse_options(static_cast<int>(argv.size()), argv.data(), 1, specs);
        EXPECT_EQ(p.problem, c.problem);
        EXPECT_EQ(p.given, c.given);
        if (c.problem.empty()) {
            EXPECT_EQ(p.operands, c.operands);
        }
    }
}
