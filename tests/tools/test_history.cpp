// The edit history: every kind of change it records taken back and made again byte for
// byte, the memory it keeps (changed vertices only for small changes, the oldest dropped
// past the limit), and the parts that unrecorded work has replaced since left alone.
#include "tools_fixture.h"

#include <functional>

#include "tools/deform.h"
#include "tools/history.h"

namespace {

// Every recorded change goes the same way: history_begin opens it, the captures note the parts
// about to change, the edit is made, and history_commit keeps what differs or returns false when
// there is nothing to keep. The tests play the editor's part with direct writes to the global
// shapes, tracks and groups, or with the sculpting tools. They then compare snapshots of all
// restorable bytes after undo and redo. The history and its memory limit are global too, so the
// fixture resets both around each test.
struct Change {
    const char* label;
    // Runs before make, as it has to see the parts while they still hold their old contents.
    std::function<void()> capture;
    std::function<void()> make;
    // The flags a history step must report for this change, one for each kind of part. The rest
    // slot has no flag of its own here: "Replace Neutral" captures it along with the neutral and
    // reports TouchNeutral alone.
    unsigned touched;
};

// Takes just the stored poses; the working and rest slots have to be captured separately where a
// change writes them.
void capture_poses() {
    for (int p = 1; p <= kPoseCount; ++p) history_capture_slot(p);
}

class History : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        history_clear();
        history_set_limit(kHistoryLimit);
        g_sculpt = SculptState{};
    }
    void TearDown() override {
        history_clear();
        // One test lowers the limit to less than a single change; left that way, later tests could
        // keep no entries.
        history_set_limit(kHistoryLimit);
        CoreTest::TearDown();
    }
    // Begin, capture, make, commit, in that order: a capture after the edit would take the new
    // contents for the old. The result is that of history_commit, so false means no entry was
    // made.
    static bool record(const Change& c) {
        history_begin(c.label);
        c.capture();
        c.make();
        return history_commit();
    }
};

TEST_F(History, EveryKindOfChangeIsUndoneAndRedoneByteForByte) {
    load_strip(40);
    // Gives most vertices a depth of their own, so that a restore from the wrong pose would show:
    // pose 3, vertex 10 gets 0.01 * (30 % 17) = 0.13.
    for (int p = 1; p <= kPoseCount; ++p)
        for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.slot(p)[v].z = 0.01f * static_cast<float>(p * v % 17);
    // The order counts, as each change starts from the state the one before it left. The changes
    // range from one pose slot to whole tracks, and some combine two kinds of part in one entry,
    // which a single undo must take back together.
    const Change changes[] = {
        {"Translate", [] { history_capture_slot(kWorkingSlot); },
         [] {
             // Selects two vertices, one fully and one by half. The weights stay set and also
             // serve the sharpen/smooth drag further down; they are not among the bytes compared.
             g_mesh.selectWeight[3] = 1.0f;
             g_mesh.selectWeight[4] = 0.5f;
             begin_tool_drag(100, 100);
             tool_drag_to(plain_view(), 160, 130);
             end_tool_drag(plain_view());
         },
         TouchWorking},
        {"Store Pose", [] { history_capture_slot(3); }, [] { store_pose(3); }, TouchPoses},
        {"Replace Neutral", [] { history_capture_neutral(); history_capture_slot(kRestSlot); }, [] { replace_neutral(); },
         TouchNeutral},
        {"sharpen/smooth", [] { history_capture_slot(kWorkingSlot); },
         [] {
             select_tool(SculptSharpenSmooth);
             begin_tool_drag(100, 100);
             tool_drag_to(plain_view(), 300, 100);
             end_tool_drag(plain_view());
         },
         TouchWorking},
        {"Edit Neutral", [] { history_capture_slot(kWorkingSlot); }, [] { edit_neutral(); }, TouchWorking},
        {"Inflate", [] { history_capture_slot(kWorkingSlot); },
         [] {
             // Moves every vertex, where the drags move only the selected ones, so a change of the
             // whole slot is covered too.
             for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.working()[v].y += 0.125f;
         },
         TouchWorking},
        {"Deform Poses",
         [] { capture_poses(); history_capture_neutral(); history_capture_slot(kRestSlot); }, [] { deform_poses(); },
         TouchPoses | TouchNeutral},
        {"stabilize poses", capture_poses, [] { ASSERT_TRUE(stabilize_poses(5)); }, TouchPoses},
        {"phoneme key", [] { history_capture_track(0); history_capture_slot(kWorkingSlot); },
         [] {
             g_scene.tracks[0][12] = 35;
             g_poses.working()[9] = {1, 2, 3};
         },
         TouchTracks | TouchWorking},
        {"recording", [] { history_capture_group(3); history_capture_slot(kWorkingSlot); },
         [] {
             PerformanceGroup& g = g_scene.groups[3];
             g.enabled = true;
             // Fills both pads of 120 frames in one change, which must come back as a single step.
             for (int f = 1; f <= 120; ++f) {
                 g.padX[f] = 0.01f * static_cast<float>(f);
                 g.padY[f] = -0.005f * static_cast<float>(f);
             }
             g_poses.working()[11].x = -4;
         },
         TouchGroups | TouchWorking},
        {"clear performances", [] { history_capture_group(3); }, [] { g_scene.groups[3].enabled = false; }, TouchGroups},
        {"auto phonemes", [] { history_capture_track(0); history_capture_track(1); },
         [] {
             // Sets a key on 4500 odd frames. The remainder keeps the poses within the mouth
             // shapes: frame 1 gets 34, frame 17 gets 50 and frame 19 gets 34 again.
             for (int f = 1; f < 9000; f += 2) g_scene.tracks[0][f] = 33 + f % 18;
             g_scene.tracks[1][40] = 50;
         },
         TouchTracks},
    };
    const size_t count = std::size(changes);
    std::vector<std::string> states{everything()};
    for (const Change& c : changes) {
        ASSERT_TRUE(record(c)) << c.label;
        states.push_back(everything());
        // Without a difference here, the comparison after undo would pass even if undo did
        // nothing.
        ASSERT_NE(states.back(), states[states.size() - 2]) << c.label << " changed nothing";
    }
    EXPECT_EQ(history_undo_count(), count);

    // Newest first, down to index 0: undoing change i must give back states[i], the state before
    // it was made.
    for (size_t i = count; i-- > 0;) {
        const HistoryStep step = history_undo();
        ASSERT_TRUE(step.done) << changes[i].label;
        EXPECT_EQ(step.label, changes[i].label);
        EXPECT_EQ(step.touched, changes[i].touched) << changes[i].label;
        EXPECT_TRUE(everything() == states[i]) << "after undoing " << changes[i].label;
    }
    // With nothing left to undo the call reports done as false and must leave the state alone.
    EXPECT_FALSE(history_undo().done);
    EXPECT_TRUE(everything() == states[0]);

    for (size_t i = 0; i < count; ++i) {
        const HistoryStep step = history_redo();
        ASSERT_TRUE(step.done) << changes[i].label;
        EXPECT_EQ(step.label, changes[i].label);
        EXPECT_TRUE(everything() == states[i + 1]) << "after redoing " << changes[i].label;
    }
    EXPECT_FALSE(history_redo().done);
}

TEST_F(History, ASmallChangeKeepsOnlyTheVerticesItMoved) {
    load_strip(5000);  // 10,000 vertices: 120,000 bytes a slot
    // A full copy of one slot, against which the memory of an entry is measured.
    const size_t slotBytes = 10000 * sizeof(Vec3);
    struct Case {
        // An empty list stands for a change of every vertex, not for no change.
        std::vector<int> moved;
        // Bounds on the bytes an entry may take. A few moved vertices must stay within 1024 bytes,
        // far below the 120,000 of a slot. If all move, the old and the new shape are both kept
        // whole: at least 240,000 bytes, and at most 360,000 with what goes along with them.
        size_t atMost, atLeast;
    } cases[] = {
        {{17}, 1024, 0},
        {{17, 9000}, 1024, 0},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 1024, 0},
        {{}, 3 * slotBytes, 2 * slotBytes},  // every vertex: the whole slot twice
    };
    for (const Case& c : cases) {
        // Empties the history, so that history_bytes below measures this case alone.
        history_clear();
        history_begin("Translate");
        history_capture_slot(kWorkingSlot);
        if (c.moved.empty())
            for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.working()[v].z += 1;
        for (int v : c.moved) g_poses.working()[v].x += 2;
        ASSERT_TRUE(history_commit());
        EXPECT_LE(history_bytes(), c.atMost) << c.moved.size() << " vertices";
        EXPECT_GE(history_bytes(), c.atLeast) << c.moved.size() << " vertices";
    }
}

TEST_F(History, TheOldestChangesAreDroppedPastTheLimit) {
    load_strip(500);
    // Sets the depth of every vertex to i, so each call with a new number changes the whole slot
    // and costs about the same memory.
    auto full_change = [](int i) {
        history_begin(("drag " + std::to_string(i)).c_str());
        history_capture_slot(kWorkingSlot);
        for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.working()[v].z = static_cast<float>(i);
        return history_commit();
    };
    ASSERT_TRUE(full_change(1));
    // The cost of one such change is measured and not assumed, so the limits below do not depend
    // on how entries are stored.
    const size_t one = history_bytes();
    history_clear();
    // Puts the working shape back on the neutral. The trial change left every depth at 1, so
    // without this drag 1 would change nothing and its commit would return false.
    edit_neutral();
    // Room for three and a half changes: the third still fits, and the fourth pushes out the
    // oldest.
    history_set_limit(one * 3 + one / 2);
    std::vector<std::string> states{everything()};
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(full_change(i));
        states.push_back(everything());
        EXPECT_LE(history_bytes(), one * 3 + one / 2);
    }
    EXPECT_EQ(history_undo_count(), 3u);
    // Drags 5, 4 and 3 are still there. Undoing drag 3 leads to states[2], the shape drag 2 left,
    // and no further back.
    for (int i = 5; i >= 3; --i) {
        const HistoryStep step = history_undo();
        ASSERT_TRUE(step.done);
        EXPECT_EQ(step.label, "drag " + std::to_string(i));
        EXPECT_TRUE(everything() == states[static_cast<size_t>(i - 1)]);
    }
    EXPECT_FALSE(history_undo().done) << "drags 1 and 2 were dropped";

    // A change bigger than the whole limit cannot be kept: nothing is left to undo
    // rather than a history that skips it.
    history_set_limit(one / 2);
    // Still empty, although drags 1 and 2 were dropped: losing old entries is not reported here,
    // only a change that could not be kept itself.
    EXPECT_EQ(history_take_unkept(), "");
    // The edit is made all the same; false only says that it cannot be undone.
    EXPECT_FALSE(full_change(6));
    EXPECT_EQ(history_take_unkept(), "drag 6") << "named once";
    EXPECT_EQ(history_take_unkept(), "");
    EXPECT_EQ(history_undo_count(), 0u);
    // The three drags undone above could have been redone until now. They go as well, since they
    // would be applied to a shape that drag 6 has altered.
    EXPECT_EQ(history_redo_count(), 0u);
    EXPECT_EQ(history_bytes(), 0u);
}

TEST_F(History, AChangeThatChangedNothingMakesNoEntryAndKeepsRedo) {
    load_strip(10);
    history_begin("Store Pose");
    history_capture_slot(4);
    g_poses.slot(4)[2].x = 8;
    ASSERT_TRUE(history_commit());
    // Leaves one step to redo, which the empty change that follows must not throw away.
    ASSERT_TRUE(history_undo().done);
    // Deform Poses with the working shape on the neutral moves nothing.
    history_begin("Deform Poses");
    capture_poses();
    history_capture_neutral();
    deform_poses();
    // The parts were captured and the tool ran, but no byte differs, so no entry is made.
    EXPECT_FALSE(history_commit());
    EXPECT_EQ(history_redo_count(), 1u);
    EXPECT_EQ(history_redo().label, "Store Pose");
    // The redo was not just counted but really brings the stored value back.
    EXPECT_EQ(g_poses.slot(4)[2].x, 8.0f);

    // A real change drops what could be redone.
    ASSERT_TRUE(history_undo().done);
    history_begin("Translate");
    history_capture_slot(kWorkingSlot);
    g_poses.working()[1].y = 5;
    ASSERT_TRUE(history_commit());
    // After a new change the undone step no longer follows from the present state, so it can no
    // longer be redone.
    EXPECT_EQ(history_redo_count(), 0u);
    EXPECT_FALSE(history_redo().done);
}

TEST_F(History, AnEvaluatedWorkingShapeIsTakenBackAsTheStepsLeftIt) {
    load_strip(10);
    const std::string start = everything();
    history_begin("Translate");
    history_capture_slot(kWorkingSlot);
    g_poses.working()[3].x = 6;
    ASSERT_TRUE(history_commit());
    const std::string afterFirst = everything();
    history_begin("recording");
    history_capture_slot(kWorkingSlot);
    history_capture_group(2);
    g_poses.working()[5].y = -1;
    g_scene.groups[2].padX[7] = 0.5f;
    ASSERT_TRUE(history_commit());
    const std::string afterSecond = everything();
    // A frame step evaluates the scene over the sculpted shape.
    for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.working()[v] = {1, 1, 1};
    HistoryStep step = history_undo();
    EXPECT_EQ(step.touched, TouchGroups | TouchWorking);
    // The whole working shape has to return, not just vertex 5: the overwritten vertices are also
    // back where the first step left them. Pose slots replaced by unrecorded work are treated
    // differently, as the next test shows.
    EXPECT_TRUE(everything() == afterFirst);
    for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.working()[v] = {2, 2, 2};
    step = history_undo();
    EXPECT_EQ(step.touched, TouchWorking);
    EXPECT_TRUE(everything() == start);
    for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.working()[v] = {3, 3, 3};
    // Both steps are redone over a shape that again holds foreign values, and must still end on
    // the recorded result, including the pad of group 2.
    ASSERT_TRUE(history_redo().done);
    ASSERT_TRUE(history_redo().done);
    EXPECT_TRUE(everything() == afterSecond);
}

TEST_F(History, PartsReplacedSinceByUnrecordedWorkAreLeftAlone) {
    load_strip(10);
    history_begin("Deform Poses");
    // Two poses in one entry, so that one can be replaced afterwards while the other stays as
    // recorded.
    history_capture_slot(4);
    history_capture_slot(5);
    g_poses.slot(4)[3].x = 6;
    g_poses.slot(5)[3].x = 7;
    ASSERT_TRUE(history_commit());
    // Poses read from files over pose 4.
    for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.slot(4)[v] = {1, 1, 1};
    // The step still counts as done and reports touched poses, because slot 5 is taken back even
    // though slot 4 is passed over.
    const HistoryStep step = history_undo();
    EXPECT_TRUE(step.done);
    EXPECT_EQ(step.touched, TouchPoses);
    for (int v = 0; v < g_mesh.vertexCount; ++v) EXPECT_TRUE(same(g_poses.slot(4)[v], {1, 1, 1})) << v;
    EXPECT_EQ(g_poses.slot(5)[3].x, g_mesh.neutral[3].x) << "the pose nothing replaced is taken back";
}

TEST_F(History, ClearingForgetsTheOpenChangeToo) {
    load_strip(10);
    history_begin("Store Pose");
    history_capture_slot(7);
    g_poses.slot(7)[0].x = 3;
    ASSERT_TRUE(history_commit());
    history_begin("Translate");
    history_capture_slot(kWorkingSlot);
    // Comes while "Translate" is open, so it has to drop both the finished entry and the captures
    // of the unfinished one.
    history_clear();
    g_poses.working()[0].x = 3;
    // No change is open any more, so the edit made after clearing is not recorded.
    EXPECT_FALSE(history_commit());
    EXPECT_FALSE(history_undo().done);
    EXPECT_EQ(history_bytes(), 0u);
    // Clearing forgets how to undo the edit; the edit itself stays in the pose.
    EXPECT_EQ(g_poses.slot(7)[0].x, 3.0f);
}

TEST_F(History, WithoutAModelNothingIsKept) {
    // The editor's start: storage for 1000 vertices, none of them a model's.
    history_begin("Translate");
    history_capture_slot(kWorkingSlot);
    history_capture_neutral();
    // Both captures were made inside an open change, but with no model vertices there is nothing
    // to compare or keep.
    EXPECT_FALSE(history_commit());
    EXPECT_FALSE(history_undo().done);
}

TEST_F(History, CapturesOutsideAChangeOrOfNothingAreIgnored) {
    load_strip(10);
    history_capture_slot(kWorkingSlot);  // no open change
    g_poses.working()[0].x = 3;
    // The capture came before any history_begin, so the edit after it belongs to no change.
    EXPECT_FALSE(history_commit());
    history_begin("nothing");
    // Indices just outside their ranges: below the first slot, past the last slot, and a track and
    // a group that do not exist. Each must be ignored without reading outside the arrays, which
    // leaves the open change empty.
    history_capture_slot(-1);
    history_capture_slot(kPoseSlots);
    history_capture_track(2);
    history_capture_group(8);
    EXPECT_FALSE(history_commit());
    EXPECT_EQ(history_undo_count(), 0u);
}

}  // namespace
