// What the two OBJ readers compared by the differential test make of a file's text:
// ours (254-character pieces classified by their first characters, tokens split on
// blank and "/" only, corners outside the file dropped) and tinyobjloader 2.0.0rc10
// (whole lines, leading blanks skipped, keywords followed by blank or tab, tokens split
// on blank and tab, a lone CR ends a line). The scan finds where the rules differ so the
// test compares only what both readers are meant to agree on; it never predicts values.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace objdiff {

// One face line as far as both readers are concerned.
struct FaceLine {
    int line = 0;            // 0-based line of the file
    int ourFaces = 0;        // faces our reader makes of it (its pieces may make several)
    int tinyFaces = 0;       // faces tinyobjloader keeps (it drops those of fewer than 3 corners)
    bool comparable = false; // both make exactly one face and every corner means the same vertex line
};

struct FileScan {
    std::string fileExclusion;   // non-empty: the readers' rules differ for the file as a whole
    std::string faceExclusion;   // non-empty: faces are not compared for this file
    std::string tinyRejects;     // non-empty: tinyobjloader refuses the whole file, and why
    std::vector<int> ourVertexLine;   // line of each vertex, in our reader's numbering
    std::vector<int> tinyVertexLine;  // line of each vertex, in tinyobjloader's numbering
    std::vector<int> comparableVertexLines;  // lines both read as the same vertex
    std::vector<FaceLine> faceLines;         // in file order
    std::map<std::string, int> excludedLines;  // reason -> number of lines left out for it
};

FileScan scan_obj_text(const std::string& text);

}  // namespace objdiff
