// A sculpting session through the recorded edits: drags with each tool, "undo", a pose
// stored, the neutral edited, deformed into the poses and the poses stabilised; then
// every step taken back and made again, each state compared byte for byte.
#include "tools_fixture.h"

#include <functional>

#include "tools/edits.h"
#include "tools/history.h"

namespace {

// Runs a whole sculpting session through the commands that record themselves in the history,
// keeping a snapshot of all restorable bytes after each step. The steps build on each other, so
// their order is part of the test: the selection made first serves every drag, and its anchor
// serves the stabilising at the end. Walking back and forth through the history must then meet
// each snapshot again. The history is global, so it is emptied before and after each test.
class Edits : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        history_clear();
        g_sculpt = SculptState{};
        load_strip(30);
        // Gives the poses depths from 0 to 0.30 that differ between poses and between vertices:
        // pose 3, vertex 10 gets 0.03 * (13 % 11) = 0.06.
        for (int p = 1; p <= kPoseCount; ++p)
            for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.slot(p)[v].z = 0.03f * static_cast<float>((p + v) % 11);
    }
    void TearDown() override {
        history_clear();
        CoreTest::TearDown();
    }
};

// Moves in two parts, half way and then all the way, yet must end up as one history entry, since
// the session expects as many entries as steps.
void drag(int tool, int dx, int dy) {
    select_tool(tool);
    SculptView view = plain_view();
    view.minCorner = {0, -2, 0};
    begin_recorded_drag(300, 300);
    tool_drag_to(view, 300 + dx / 2, 300 + dy / 2);
    tool_drag_to(view, 300 + dx, 300 + dy);
    end_recorded_drag(view);
}

TEST_F(Edits, ASessionIsUndoneAndRedoneByteForByte) {
    select_in_circle(plain_view(), kCentreX + 163.25f * 3, kCentreY, kUnitRadius * 4);
    // Checked at once because the last step stabilises the poses on this anchor.
    ASSERT_EQ(g_sculpt.anchor, 6);
    struct Step {
        const char* label;
        std::function<void()> run;
    } steps[] = {
        {"Translate", [] { drag(SculptTranslate, 40, -25); }},
        {"Inflate", [] { drag(SculptInflate, 90, 0); }},
        {"sharpen/smooth", [] { drag(SculptSharpenSmooth, -120, 0); }},
        {"undo", [] { undo_tool_command(); }},
        {"Store Pose", [] { store_pose_command(7); }},
        {"To Neutral", [] { drag(SculptToNeutral, 60, 0); }},
        {"Edit Neutral", [] { edit_neutral_command(); }},
        {"Translate", [] { drag(SculptTranslate, 0, 80); }},
        {"Deform Poses", [] { deform_poses_command(); }},
        {"Translate", [] { drag(SculptTranslate, 30, 30); }},
        {"Replace Neutral", [] { replace_neutral_command(); }},
        {"stabilize poses", [] { ASSERT_TRUE(stabilize_poses_command(g_sculpt.anchor)); }},
    };
    // states[i] is the state before step i and states[i + 1] the one after it, so there is one
    // more state than there are steps.
    std::vector<std::string> states{everything()};
    for (const Step& s : steps) {
        s.run();
        states.push_back(everything());
        // A step without effect leaves no entry, and from there on labels and states would no
        // longer line up with the history.
        ASSERT_NE(states.back(), states[states.size() - 2]) << s.label << " changed nothing";
    }
    ASSERT_EQ(history_undo_count(), std::size(steps));
    // The test comes before the decrement, so the unsigned index runs from 11 down to 0 and stops
    // without wrapping round.
    for (size_t i = std::size(steps); i-- > 0;) {
        const HistoryStep step = history_undo();
        ASSERT_TRUE(step.done);
        EXPECT_EQ(step.label, steps[i].label);
        EXPECT_TRUE(everything() == states[i]) << "after undoing step " << i << ", " << steps[i].label;
    }
    for (size_t i = 0; i < std::size(steps); ++i) {
        ASSERT_TRUE(history_redo().done);
        EXPECT_TRUE(everything() == states[i + 1]) << "after redoing step " << i << ", " << steps[i].label;
    }
}

// All commands run in a row with one count at the end, so a single stray entry from one of them
// fails the test.
TEST_F(Edits, CommandsThatChangeNothingLeaveNoEntry) {
    edit_neutral_command();          // the working shape is the neutral already
    deform_poses_command();          // right after Edit Neutral
    replace_neutral_command();
    EXPECT_FALSE(stabilize_poses_command(-1));
    drag(SculptTranslate, 50, 50);     // nothing selected
    undo_tool_command();
    EXPECT_EQ(history_undo_count(), 0u);
}

}  // namespace
