#include "sample/head_geom.h"
namespace sample {
const PoseInfo& pose_info(int k) { static PoseInfo p{"x","x"}; (void)k; return p; }
std::vector<P3> make_pose(const HeadMesh& head, int k) { (void)k; return head.p; }
}
