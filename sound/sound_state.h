// The sound module's process-wide records: there are none. Every read keeps its
// libsndfile handle and its resampler inside the call, so reads on several threads
// (the editor's player and its automatic keys) never share state.
#pragma once
