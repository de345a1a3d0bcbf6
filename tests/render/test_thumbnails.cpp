// Pose pictures: each button shows its own pose, the cached picture is reused until the
// poses are refreshed, it is put back on exactly the pixels it was grabbed from at any
// window size, and fetch and store show the pose in the view and re-render the picture.
// Last, the sample head with its take, saved as a screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/menus.h"
#include "editor/screen.h"
#include "mesh/mesh.h"
#include "platform/test_backend.h"
#include "render/draw.h"
#include "render/picture_mesh.h"
#include "render/thumbnails.h"
#include "render/viewport.h"
#include "tests/editor/driver.h"

namespace {

constexpr int kBandPixels = 70 * 27;       // about the pixels of the picture band at 1:1

using Thumbnails = PanelTest;

// Button k without its lowest rows: at small window sizes the fixed-size label text of
// the group box below reaches into them, and it is drawn into one buffer only.
std::vector<unsigned char> button_above_labels(GlBuffer b, int k) {
    std::vector<unsigned char> p = button_pixels(b, k);
    const size_t skip = static_cast<size_t>(button_width_px(k)) * 3 * 4;
    p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(std::min(skip, p.size())));
    return p;
}

int ground(GlBuffer b, int k) {
    return picture_band_count(b, k, kViewBackground);
}

void click_arrow(int k, bool store) {
    const PoseButton& b = g_pose_panel.poses[static_cast<size_t>(k)];
    driver::click(static_cast<int>(b.x0) + (store ? 55 : 18), static_cast<int>(b.y1) - 8);
}

TEST_F(Thumbnails, EachButtonShowsItsOwnPoseInBothBuffers) {
    load_width_fixture("thumbnails_own_pose");
    save_shot("width_fixture_front");
    // Narrower poses leave more of the picture's ground free.
    int previous = kBandPixels + 100;
    for (int k : {2, 10, 20, 30, 40, 50}) {
        SCOPED_TRACE("pose " + std::to_string(k));
        const int g = ground(BufferFront, k);
        EXPECT_LT(g, previous - 50);
        EXPECT_GT(g, 0);
        previous = g;
    }
    for (int k = 1; k <= 50; ++k) {
        EXPECT_LT(ground(BufferFront, k), kBandPixels - 40) << "pose " << k << " shows no model";
        EXPECT_EQ(pixel_difference(button_pixels(BufferFront, k), button_pixels(BufferBack, k), button_width_px(k)), "") << "pose " << k;
        EXPECT_GT(g_thumbnails.slots[k].width, 0) << "pose " << k;
    }
    EXPECT_EQ(g_thumbnails.slots[0].width, 0) << "slot 0 has no button";
}

TEST_F(Thumbnails, CachedPictureStaysUntilThePosesAreRefreshed) {
    load_width_fixture("thumbnails_cache");
    const int narrow = ground(BufferFront, 10), wide = ground(BufferFront, 50);
    ASSERT_GT(narrow, wide + 200);
    std::copy_n(g_poses.slot(50), g_poses.vertexCount, g_poses.slot(10));
    redraw_screen_full();
    EXPECT_EQ(ground(BufferFront, 10), narrow) << "a panel draw rendered the pose again";
    EXPECT_EQ(ground(BufferBack, 10), narrow);
    driver::choose(MenuView, 0);   // "refresh poses"
    for (GlBuffer b : {BufferFront, BufferBack}) EXPECT_NEAR(ground(b, 10), wide, 40) << "buffer " << b;
}

TEST_F(Thumbnails, BlitPutsThePictureBackOnTheGrabbedPixelsAtAnyWindowSize) {
    const struct {
        int w, h;
    } sizes[] = {{1304, 1020}, {800, 600}, {1296, 1020}, {1000, 700}, {1500, 1100}, {640, 480}};
    load_width_fixture("thumbnails_sizes");
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        test_post_resize(s.w, s.h);
        driver::pump();
        ASSERT_EQ(g_screen.width, s.w);
        ASSERT_EQ(g_screen.height, s.h);
        // One full redraw with the marker set: the first buffer holds the rendered
        // pictures, the second only the blitted copies.
        g_app.resizeMarker = 1;
        redraw_screen_full();
        for (int k = 1; k <= 50; ++k) {
            EXPECT_EQ(pixel_difference(button_above_labels(BufferFront, k), button_above_labels(BufferBack, k), button_width_px(k)),
                      "")
                << "pose " << k;
            const Thumbnail& t = g_thumbnails.slots[k];
            EXPECT_EQ(t.width, static_cast<int>(75.0 * s.w / 1296)) << "pose " << k;
            EXPECT_EQ(t.height, static_cast<int>(75.0 * s.h / 1020)) << "pose " << k;
        }
        const std::vector<unsigned char> rendered = driver::read_rgb(BufferFront);
        redraw_screen_full();
        EXPECT_EQ(pixel_difference(driver::read_rgb(BufferFront), rendered, s.w), "") << "the blitted screen differs from the rendered one";
    }
}

TEST_F(Thumbnails, StoreRendersThePictureAgainAndFetchBringsTheShapeBack) {
    load_width_fixture("thumbnails_store_fetch");
    const std::vector<Vec3> neutral = working_shape();
    const int wide = ground(BufferFront, 50);
    ASSERT_GT(ground(BufferFront, 3), wide + 300);

    click_arrow(3, true);
    EXPECT_TRUE(same_shape(pose_slot(3), neutral));
    for (GlBuffer b : {BufferFront, BufferBack}) EXPECT_NEAR(ground(b, 3), wide, 40) << "buffer " << b;

    const auto view_ground = [](GlBuffer b) {
        return driver::count_colour(b, kMainViewBox.left + 2, kMainViewBox.bottom + 2, kMainViewBox.right - 2,
                                kMainViewBox.top - 2, kViewBackground);
    };
    const int viewWide = view_ground(BufferFront);
    click_arrow(1, false);
    EXPECT_TRUE(same_shape(working_shape(), pose_slot(1)));
    for (GlBuffer b : {BufferFront, BufferBack}) EXPECT_GT(view_ground(b), viewWide + 1000) << "the view kept the old shape";

    click_arrow(3, false);
    EXPECT_TRUE(same_shape(working_shape(), neutral));
    for (GlBuffer b : {BufferFront, BufferBack}) EXPECT_NEAR(view_ground(b), viewWide, 200) << "buffer " << b;
}

TEST_F(Thumbnails, SampleHeadShowsFiftyPosePicturesAndTheTakesKeys) {
    const std::string folder = sample_folder();
    get_model(folder + "/head.obj");
    get_poses(folder + "/poses/head.0001.obj");
    ASSERT_GT(g_poses.vertexCount, 1000) << "the sample head was not loaded from " << folder;
    const std::string scene = std::string(PARLIMO_SOURCE_DIR) + "/data/sample/take1.scene";
    get_scene(scene);
    ASSERT_TRUE(track_has_keys(0)) << scene << " brought no keys";
    int keyed = 0;
    for (int f = 30; f <= kLastKeyFrame && !keyed; ++f)
        if (g_scene.tracks[0][static_cast<size_t>(f)] >= 0) keyed = f;
    ASSERT_GT(keyed, 0);
    g_scene.currentFrame = keyed;
    rebuild_key_lists();
    redraw_screen_partial();
    for (int k = 1; k <= 50; ++k) {
        EXPECT_LT(ground(BufferFront, k), kBandPixels - 100) << "pose " << k << " shows no head";
        EXPECT_EQ(pixel_difference(button_pixels(BufferFront, k), button_pixels(BufferBack, k), button_width_px(k)), "") << "pose " << k;
    }
    EXPECT_GT(driver::count_colour(BufferFront, 515, 145, 529, 155, kKeyBox), 0) << "no mark at the current frame";
    save_shot("sample_head_panels");
}

// Pixels of `a` with no pixel of `b` within `reach` pixels (either way) that is within
// `levels` in each colour: pictures `reach` pixels apart show none.
int pixels_without_match(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width, int reach,
                         int levels) {
    const int height = static_cast<int>(a.size() / 3) / width;
    int unmatched = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &a[3 * static_cast<size_t>(y * width + x)];
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= width || v >= height) continue;
                    const unsigned char* q = &b[3 * static_cast<size_t>(v * width + u)];
                    found = std::abs(p[0] - q[0]) <= levels && std::abs(p[1] - q[1]) <= levels && std::abs(p[2] - q[2]) <= levels;
                }
            unmatched += !found;
        }
    return unmatched;
}

void load_sample_head() {
    const std::string folder = sample_folder();
    get_model(folder + "/head.obj");
    get_poses(folder + "/poses/head.0001.obj");
    ASSERT_GT(g_poses.vertexCount, 1000) << "the sample head was not loaded from " << folder;
}

// The pictures drawn again with models above `reduceAbove` vertices reduced.
void pictures_reduced_above(int reduceAbove) {
    g_picture_mesh.reduceAbove = reduceAbove;
    redraw_pose_pictures();
}

class ReducedPictures : public PanelTest {
protected:
    void TearDown() override { g_picture_mesh.reduceAbove = PictureMesh{}.reduceAbove; }
};

// The pictures of a dense model come from the reduced copy. On the sample head (its
// reduction forced) every pixel of a reduced picture has one of the same colour, to a
// few levels, at most two pixels away in the picture of the whole head, and the other
// way round, but for a few pixels along the outline.
TEST_F(ReducedPictures, AreThoseOfTheWholeModelWithinTwoPixels) {
    load_sample_head();
    pictures_reduced_above(1 << 30);
    ASSERT_FALSE(g_picture_mesh.reduced);
    const int poses[] = {1, 6, 17, 30, 33, 35, 45, 47, 50};
    std::vector<std::vector<unsigned char>> whole;
    std::vector<int> wholeGround;
    for (int k : poses) {
        whole.push_back(button_pixels(BufferFront, k));
        wholeGround.push_back(ground(BufferFront, k));
    }
    pictures_reduced_above(0);
    ASSERT_TRUE(g_picture_mesh.reduced);
    const size_t kept = g_picture_mesh.keep.size();
    EXPECT_LT(kept, static_cast<size_t>(g_poses.vertexCount) * 3 / 4);
    std::printf("sample head: %zu of %d vertices, %zu triangles in the pictures' copy\n", kept, g_poses.vertexCount,
                g_picture_mesh.triangles.size() / 3);
    EXPECT_GT(kept, 1000u) << "a picture this size shows more than so few vertices";
    for (size_t i = 0; i < std::size(poses); ++i) {
        const int k = poses[i];
        SCOPED_TRACE("pose " + std::to_string(k));
        const std::vector<unsigned char> reduced = button_pixels(BufferFront, k);
        const int w = button_width_px(k);
        const int all = static_cast<int>(reduced.size() / 3);
        EXPECT_NE(pixel_difference(reduced, whole[i], w), "") << "the picture was not drawn again from the copy";
        EXPECT_LE(pixels_without_match(reduced, whole[i], w, 2, 12), all / 100);
        EXPECT_LE(pixels_without_match(whole[i], reduced, w, 2, 12), all / 100);
        EXPECT_NEAR(ground(BufferFront, k), wholeGround[i], kBandPixels / 50) << "the outline moved";
    }
}

// Only a picture whose pose changed is drawn again: a cached picture painted over by the
// test stays on its button until its own pose changes.
TEST_F(ReducedPictures, OnlyAChangedPoseIsDrawnAgain) {
    load_sample_head();
    pictures_reduced_above(0);
    const std::vector<unsigned char> before3 = button_pixels(BufferFront, 3);
    Thumbnail& five = g_thumbnails.slots[5];
    ASSERT_GT(five.width, 0);
    std::fill(five.pixels.begin(), five.pixels.end(), static_cast<unsigned char>(7));
    Vec3* pose3 = g_poses.slot(3);
    for (int v = 0; v < g_poses.vertexCount; ++v) pose3[v].x *= 0.5f;
    redraw_pose_pictures();
    EXPECT_NE(pixel_difference(button_pixels(BufferFront, 3), before3, button_width_px(3)), "") << "pose 3 changed";
    EXPECT_GT(driver::count_colour(BufferFront, static_cast<int>(g_pose_panel.poses[5].x0) + 5,
                               static_cast<int>(g_pose_panel.poses[5].y0) + 20, static_cast<int>(g_pose_panel.poses[5].x0) + 70,
                               static_cast<int>(g_pose_panel.poses[5].y0) + 50, Rgb{7, 7, 7}),
              100)
        << "pose 5 did not change, yet its picture was drawn again";
    Vec3* pose5 = g_poses.slot(5);
    pose5[g_picture_mesh.keep[0]].y += 0.25f;
    redraw_pose_pictures();
    EXPECT_EQ(driver::count_colour(BufferFront, static_cast<int>(g_pose_panel.poses[5].x0) + 5,
                               static_cast<int>(g_pose_panel.poses[5].y0) + 20, static_cast<int>(g_pose_panel.poses[5].x0) + 70,
                               static_cast<int>(g_pose_panel.poses[5].y0) + 50, Rgb{7, 7, 7}),
              0)
        << "pose 5 changed, yet its old picture stayed";
}

}  // namespace
