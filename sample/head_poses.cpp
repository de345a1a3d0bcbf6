// The fifty poses of the sample head: a small set of smooth "muscle" deformers (jaw,
// mouth corners, lips, brows, lids, cheeks, nose, tongue) driven by one table of
// amounts per pose. Every deformer is a falloff region or a rotation, so every pose is
// smooth and keeps the topology. Depends on head_geom.h only.
//
// Sides: "left" and "right" in pose names are as seen on the screen, facing the head
// (so "left" moves the character's right side), which is how the pad is laid out.
#include <algorithm>
#include <cmath>

#include "sample/head_geom.h"

namespace sample {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Amounts of every deformer; [0] is the screen-left side (x < 0 in the modelling
// frame, the character's right), [1] the screen-right side.
struct Act {
    double jaw = 0;            // opening, degrees (negative clenches)
    double jawSide = 0;        // sideways shift of the chin, cm (+ = screen right)
    double cornerUp[2] = {0, 0}, cornerOut[2] = {0, 0}, cornerBack[2] = {0, 0};
    double pucker = 0;         // lips forward and narrow
    double funnel = 0;         // lips forward and rounded open
    double lipsPart = 0;       // lips apart at the middle without the jaw, cm
    double upperLipUp[2] = {0, 0};
    double lowerLipDown = 0;
    double press = 0, rollIn = 0, pout = 0;
    double lowerLipTuck = 0;   // lower lip up and back under the upper teeth (F, V)
    double browInnerUp[2] = {0, 0}, browOuterUp[2] = {0, 0}, browIn[2] = {0, 0};
    double lidUpper[2] = {0, 0};  // 1 closes the upper lid, negative opens it wide
    double lidLower[2] = {0, 0};  // 1 raises the lower lid to the meeting line
    double cheekRaise[2] = {0, 0}, cheekPuff[2] = {0, 0};
    double cheekSuck = 0;
    double sneer[2] = {0, 0};
    double noseWrinkle = 0, nostrilFlare = 0;
    double mouthShift = 0;     // cm, + = screen right
    double masseter = 0;
    double tongueUp = 0, tongueOut = 0, tongueBack = 0, tongueDown = 0;  // cm
};

// Screen side index of a modelling-frame x: screen right is the character's left (x > 0).
inline int side_of(double x) { return x > 0 ? 1 : 0; }
inline double sgn(int k) { return k ? 1.0 : -1.0; }

P3 rot_x(P3 q, double a) {  // rotation about the x axis; positive turns +z toward +y
    return {q.x, q.y * std::cos(a) + q.z * std::sin(a), q.z * std::cos(a) - q.y * std::sin(a)};
}
P3 rot_y(P3 q, double a) {
    return {q.x * std::cos(a) + q.z * std::sin(a), q.y, q.z * std::cos(a) - q.x * std::sin(a)};
}

double jaw_weight(const P3& p, const VTag& t, const Landmarks& lm) {
    double aaz = std::fabs(std::atan2(p.x, p.z)) * 180.0 / kPi;
    double g = smooth(12, 70, aaz);
    double yb = lm.mouthY + g * (lm.hinge.y + 0.4 - lm.mouthY);
    double w = smooth(yb + 0.6 + 0.4 * g, yb - 1.2 - 0.6 * g, p.y);
    w *= 1.0 - smooth(80, 105, aaz);
    w *= 1.0 - smooth(-11.2, -13.8, p.y);
    double as = std::fabs(t.mouthS);
    if (t.mouthSide < 0 && as <= 1.0)
        w = std::max(w, (1 - 0.55 * as * as) * (1 - smooth(1.0, 2.6, t.lipT)));
    if (t.mouthSide > 0) w *= 1 - (1 - smooth(0.6, 1.15, as)) * (1 - smooth(2.0, 4.0, t.lipT));
    return w;
}

// Offsets of the soft tissue (everything but the jaw and lid rotations) for a skin
// vertex; bag vertices take a share of their lip vertex's offset.
P3 skin_offset(const P3& p, const VTag& t, const Landmarks& lm, const Act& a) {
    P3 d;
    const double ym = lm.mouthY, mhw = lm.mouthHalfWidth;
    const double as = std::fabs(t.mouthS);
    const double dy = p.y - ym;
    const bool front = p.z > 2.5;
    if (!front) return d;
    // Lip band: the lips and the skin right around them.
    double wl = (1 - smooth(1.0, 3.2, t.lipT)) * (1 - smooth(1.0, 1.5, as));
    double mouthArea = gauss((p.x / 3.0) * (p.x / 3.0) + (dy / 2.1) * (dy / 2.1), 1.0);
    double centre = std::max(0.0, 1 - t.mouthS * t.mouthS);
    bool upper = t.mouthSide > 0 || (t.mouthSide == 0 && dy > 0);
    bool lower = t.mouthSide < 0 || (t.mouthSide == 0 && dy < 0);

    // Mouth corners, one side each: the corner region and the lips along to the middle.
    for (int k = 0; k < 2; ++k) {
        if (a.cornerUp[k] == 0 && a.cornerOut[k] == 0 && a.cornerBack[k] == 0) continue;
        double sx = sgn(k);
        P3 c = {sx * mhw, ym, 0};
        double dd = (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) * 1.3;
        double wc = gauss(dd, 1.45);
        double along = as <= 1.2 ? std::pow(clamp01((t.mouthS * sx + 1) / 2), 1.6) : 0.0;
        double w = std::max(wc, along * wl);
        d = d + P3{sx * a.cornerOut[k], a.cornerUp[k], -a.cornerBack[k]} * w;
    }
    // Pucker: lips forward, narrower and gathered toward the middle.
    if (a.pucker != 0) {
        double w = std::max(wl, 0.5 * mouthArea);
        d.x += -p.x * 0.42 * a.pucker * w;
        d.y += -dy * 0.25 * a.pucker * wl;
        d.z += 0.75 * a.pucker * wl * (0.75 + 0.25 * centre) + 0.25 * a.pucker * mouthArea;
    }
    // Funnel: lips forward and rounded apart.
    if (a.funnel != 0) {
        double open = std::pow(centre, 0.6) * (1 - smooth(0.3, 2.2, t.lipT));
        d.z += 0.45 * a.funnel * wl;
        d.x += -p.x * 0.18 * a.funnel * wl;
        d.y += (upper ? 0.3 : (lower ? -0.3 : 0.0)) * a.funnel * open;
    }
    if (a.lipsPart != 0 && as <= 1.0) {
        double open = std::pow(centre, 0.7) * (1 - smooth(0.4, 2.6, t.lipT));
        d.y += (upper ? 0.5 : (lower ? -0.5 : 0.0)) * a.lipsPart * open;
        d.z += -0.05 * a.lipsPart * open;
    }
    for (int k = 0; k < 2; ++k) {
        if (a.upperLipUp[k] == 0 || !upper) continue;
        double sx = sgn(k);
        double w = gauss((p.x - sx * 0.9) * (p.x - sx * 0.9) / 1.6 + (dy - 0.5) * (dy - 0.5), 1.0) *
                   (as <= 1.15 ? 1.0 : gauss((as - 1.15) * (as - 1.15), 0.4));
        d.y += 0.4 * a.upperLipUp[k] * w;
        d.z += 0.1 * a.upperLipUp[k] * w;
    }
    if (a.lowerLipDown != 0 && lower) {
        double w = std::pow(centre, 0.6) * (1 - smooth(0.6, 2.6, t.lipT)) * (as <= 1 ? 1.0 : 0.0);
        d.y += -0.45 * a.lowerLipDown * w;
        d.z += 0.18 * a.lowerLipDown * w;
    }
    if (a.press != 0) {
        d.y += -dy * 0.5 * a.press * wl;
        d.z += -0.12 * a.press * wl;
    }
    if (a.rollIn != 0) {
        double w = (1 - smooth(0.0, 1.6, t.lipT)) * (1 - smooth(0.9, 1.2, as));
        d.y += -dy * 0.55 * a.rollIn * w;
        d.z += -0.42 * a.rollIn * w;
    }
    if (a.pout != 0) {
        double w = (1 - smooth(0.2, 2.2, t.lipT)) * (1 - smooth(0.9, 1.3, as));
        d.z += 0.5 * a.pout * w;
        d.y += (upper ? 0.12 : (lower ? -0.2 : 0.0)) * a.pout * w * centre;
    }
    if (a.lowerLipTuck != 0 && lower) {
        double w = (1 - smooth(0.0, 2.2, t.lipT)) * (1 - smooth(0.95, 1.25, as)) * (0.55 + 0.45 * centre);
        d.y += 0.08 * a.lowerLipTuck * w;
        d.z += -0.78 * a.lowerLipTuck * w;
    }
    if (a.mouthShift != 0) d.x += a.mouthShift * std::max(mouthArea, wl);

    // Brows and forehead.
    for (int k = 0; k < 2; ++k) {
        double sx = sgn(k);
        if (p.x * sx < -0.6) continue;
        double up = a.browInnerUp[k], out = a.browOuterUp[k], in = a.browIn[k];
        if (up == 0 && out == 0 && in == 0) continue;
        double ax = std::max(0.0, p.x * sx);
        double u = clamp01((ax - 0.9) / 3.6);
        double wIn = std::pow(1 - u, 1.2), wOut = std::pow(u, 1.2);
        double mid = p.x * sx < 0 ? smooth(-0.6, 0.0, p.x * sx) * 0.5 : (ax < 0.5 ? 0.5 + ax : 1.0);
        double vm = smooth(0.85, 1.7, p.y) * (1 - 0.65 * smooth(2.6, 6.0, p.y)) * (1 - smooth(5.0, 6.4, ax));
        vm *= std::min(1.0, mid);
        double lidFollow = smooth(0.55, 1.6, p.y) * (1 - smooth(0.85, 1.7, p.y)) * 0.45;  // upper lid skin
        double w = vm + lidFollow * (1 - smooth(5.0, 6.4, ax));
        d.y += w * (wIn * up + wOut * out);
        d.x += -sx * w * wIn * in;
        d.z += w * wIn * 0.12 * (in - std::max(0.0, -up));
    }
    // Cheeks.
    for (int k = 0; k < 2; ++k) {
        double sx = sgn(k);
        if (a.cheekRaise[k] != 0) {
            double w = gauss((p.x - sx * 3.2) * (p.x - sx * 3.2) + (p.y + 1.9) * (p.y + 1.9) * 1.3, 1.5);
            d.y += 0.5 * a.cheekRaise[k] * w;
            d.z += 0.3 * a.cheekRaise[k] * w;
        }
        if (a.cheekPuff[k] != 0) {
            double w = gauss((p.x - sx * 3.3) * (p.x - sx * 3.3) + (p.y - ym + 0.3) * (p.y - ym + 0.3), 1.7);
            d = d + P3{sx * 1.05, 0, 0.6} * (a.cheekPuff[k] * w);
        }
    }
    if (a.cheekSuck != 0) {
        for (int k = 0; k < 2; ++k) {
            double sx = sgn(k);
            double w = gauss((p.x - sx * 3.4) * (p.x - sx * 3.4) + (p.y - ym + 0.6) * (p.y - ym + 0.6), 1.4);
            d = d + P3{-sx * 0.5, 0, -0.3} * (a.cheekSuck * w);
        }
    }
    // Nose and sneer.
    for (int k = 0; k < 2; ++k) {
        double sx = sgn(k);
        double sn = a.sneer[k] + 0.5 * a.noseWrinkle;
        if (sn != 0) {
            double wAla = gauss((p.x - sx * 1.1) * (p.x - sx * 1.1) + (p.y + 3.3) * (p.y + 3.3), 0.9);
            double wLip = upper ? gauss((p.x - sx * 1.0) * (p.x - sx * 1.0) + (dy - 0.7) * (dy - 0.7), 0.95) : 0.0;
            double wFold = gauss((p.x - sx * 2.0) * (p.x - sx * 2.0) + (p.y + 4.0) * (p.y + 4.0), 1.1);
            double wLid = gauss((p.x - sx * 2.6) * (p.x - sx * 2.6) + (p.y + 1.2) * (p.y + 1.2), 0.9);
            d.y += sn * (0.3 * wAla + 0.42 * wLip + 0.22 * wFold + 0.12 * wLid);
            d.z += sn * (0.08 * wFold + 0.05 * wLip);
            d.x += sn * sx * 0.06 * wAla;
        }
        if (a.nostrilFlare != 0) {
            double w = gauss((p.x - sx * 1.05) * (p.x - sx * 1.05) + (p.y + 3.35) * (p.y + 3.35), 0.6);
            d.x += sx * 0.2 * a.nostrilFlare * w;
            d.y += 0.04 * a.nostrilFlare * w;
        }
    }
    if (a.noseWrinkle != 0) {
        double w = gauss(p.x * p.x + (p.y + 0.6) * (p.y + 0.6), 1.1);
        d.y += 0.18 * a.noseWrinkle * w;
        d.z += -0.08 * a.noseWrinkle * w;
    }
    if (a.masseter != 0)
        for (int k = 0; k < 2; ++k) {
            double sx = sgn(k);
            double w = gauss((p.x - sx * 5.0) * (p.x - sx * 5.0) + (p.y + 5.6) * (p.y + 5.6), 1.3);
            d.x += sx * 0.22 * a.masseter * w;
        }
    return d;
}

P3 tongue_offset(const VTag& t, const Act& a) {
    P3 d;
    double z = t.local.z;  // -1 back .. 1 tip
    double front = std::pow(smooth(-0.2, 1.0, z), 1.4);
    d.y += a.tongueUp * front;
    d.z += 0.15 * a.tongueUp * front;
    d.z += a.tongueOut * smooth(-0.8, 0.6, z);
    d.y += 0.15 * a.tongueOut * front;
    d.x += -t.local.x * 0.2 * a.tongueOut * front;  // a narrower tip when it comes out
    d.y += a.tongueBack * gauss((z + 0.35) * (z + 0.35), 0.5);
    d.y += -a.tongueDown * (0.5 + 0.5 * front);
    return d;
}

P3 lid_rotate(P3 p, const VTag& t, const Landmarks& lm, const Act& a, double cheekLift) {
    if (t.lidSide == 0 || t.lidW <= 0) return p;
    int k = t.side > 0 ? 1 : 0;  // eye index in the landmarks: [1] is x > 0
    int s = side_of(t.side);     // screen side: x > 0 is screen right
    P3 E = lm.eye[k];
    double ang = 0;
    if (t.lidSide > 0) {
        double u = a.lidUpper[s];
        ang = u >= 0 ? t.lidCloseU * u : -u * 0.3;
    } else {
        double l = a.lidLower[s] + cheekLift;
        ang = l >= 0 ? t.lidCloseL * l : l * 0.15;
    }
    ang *= t.lidW;
    return E + rot_x(p - E, ang);
}

Act pose_act(int k) {
    Act a;
    const int L = 0, R = 1;  // screen left, screen right
    auto both = [](double (&v)[2], double x) { v[0] = v[1] = x; };
    switch (k) {
    // Brows: raise, sad, angry, squeeze.
    case 1: both(a.browInnerUp, 0.75); both(a.browOuterUp, 0.7); both(a.lidUpper, -0.25); break;
    case 2: both(a.browInnerUp, 0.8); both(a.browOuterUp, -0.2); both(a.browIn, 0.15); break;
    case 3: both(a.browInnerUp, -0.55); both(a.browOuterUp, 0.25); both(a.browIn, 0.35); both(a.lidUpper, 0.15); break;
    case 4: both(a.browInnerUp, -0.35); both(a.browOuterUp, -0.3); both(a.browIn, 0.42); both(a.lidLower, 0.3); break;
    // Mouth corners: smile, wide, frown, pucker.
    case 5: both(a.cornerUp, 0.8); both(a.cornerOut, 0.45); both(a.cornerBack, 0.35); both(a.cheekRaise, 0.9); a.lipsPart = 0.12; break;
    case 6: both(a.cornerOut, 0.75); both(a.cornerBack, 0.35); a.press = 0.2; break;
    case 7: both(a.cornerUp, -0.55); both(a.cornerOut, 0.1); a.lowerLipDown = -0.25; a.pout = 0.15; break;
    case 8: a.pucker = 1.0; break;
    // Jaw: open, open left, open right, clench.
    case 9: a.jaw = 13; break;
    case 10: a.jaw = 10; a.jawSide = -0.8; break;
    case 11: a.jaw = 10; a.jawSide = 0.8; break;
    case 12: a.jaw = -1.2; a.press = 0.45; a.masseter = 1.0; both(a.cornerOut, 0.2); both(a.cornerUp, -0.1); break;
    // Lids: wide, blink, squint, sleepy.
    case 13: both(a.lidUpper, -1.0); both(a.lidLower, -0.6); both(a.browInnerUp, 0.2); both(a.browOuterUp, 0.2); break;
    case 14: both(a.lidUpper, 1.0); both(a.lidLower, 1.0); break;
    case 15: both(a.lidUpper, 0.35); both(a.lidLower, 0.8); both(a.cheekRaise, 0.5); break;
    case 16: both(a.lidUpper, 0.6); both(a.browOuterUp, -0.1); break;
    // Cheeks: raise, puff, suck, puff one side.
    case 17: both(a.cheekRaise, 1.0); both(a.lidLower, 0.2); both(a.cornerUp, 0.15); break;
    case 18: both(a.cheekPuff, 1.0); a.press = 0.3; a.pout = 0.2; break;
    case 19: a.cheekSuck = 1.0; a.pucker = 0.35; break;
    case 20: a.cheekPuff[R] = 1.1; a.press = 0.2; a.mouthShift = -0.15; break;
    // Sneer: left, right, nose wrinkle, nostril flare.
    case 21: a.sneer[R] = 1.0; a.cornerUp[R] = 0.1; break;
    case 22: a.sneer[L] = 1.0; a.cornerUp[L] = 0.1; break;
    case 23: a.noseWrinkle = 1.0; both(a.browInnerUp, -0.25); both(a.browIn, 0.15); both(a.lidLower, 0.3); break;
    case 24: a.nostrilFlare = 1.0; a.noseWrinkle = 0.15; break;
    // Lips: press, roll in, pout, bare teeth.
    case 25: a.press = 1.0; both(a.cornerBack, 0.1); break;
    case 26: a.rollIn = 1.0; a.press = 0.2; break;
    case 27: a.pout = 1.0; a.lowerLipDown = 0.3; break;
    case 28: both(a.upperLipUp, 0.9); a.lowerLipDown = 0.9; both(a.cornerOut, 0.45); both(a.cornerBack, 0.25); a.jaw = -0.5; break;
    // Asymmetries: smirk right, smirk left, mouth right, mouth left.
    case 29: a.cornerUp[R] = 0.6; a.cornerOut[R] = 0.3; a.cornerBack[R] = 0.3; a.cheekRaise[R] = 0.5; a.browOuterUp[R] = 0.25; break;
    case 30: a.cornerUp[L] = 0.6; a.cornerOut[L] = 0.3; a.cornerBack[L] = 0.3; a.cheekRaise[L] = 0.5; a.browOuterUp[L] = 0.25; break;
    case 31: a.mouthShift = 0.75; a.jawSide = 0.2; break;
    case 32: a.mouthShift = -0.75; a.jawSide = -0.2; break;
    // Mouth shapes.
    case 33: a.jaw = 12; a.lipsPart = 0.25; both(a.upperLipUp, 0.35); a.tongueDown = 0.1; break;                 // AH
    case 34: a.jaw = 8.5; a.lipsPart = 0.35; both(a.cornerOut, 0.4); both(a.cornerBack, 0.2); both(a.upperLipUp, 0.35); break;  // A
    case 35: a.pucker = 1.0; a.funnel = 0.5; a.jaw = 3.5; break;                                                 // OO/W
    case 36: a.jaw = 9; a.funnel = 0.85; a.pucker = 0.45; break;                                                 // OH
    case 37: a.jaw = 2.5; a.lipsPart = 0.45; both(a.cornerOut, 0.75); both(a.cornerUp, 0.15); both(a.cornerBack, 0.3); both(a.upperLipUp, 0.2); a.tongueUp = 0.5; break;  // EE/YY
    case 38: a.jaw = 4; a.lipsPart = 0.35; both(a.cornerOut, 0.3); a.tongueUp = 1.45; a.tongueOut = 0.2; break;  // TT
    case 39: a.jaw = 5; a.lipsPart = 0.3; a.tongueOut = 1.35; a.tongueUp = 0.95; both(a.cornerOut, 0.1); break;   // TH
    case 40: a.jaw = 1.0; a.lipsPart = 0.5; both(a.cornerOut, 0.5); both(a.cornerBack, 0.25); both(a.upperLipUp, 0.15); break;  // SS
    case 41: a.jaw = 6; a.lipsPart = 0.25; a.pout = 0.35; a.tongueBack = 0.8; both(a.cornerOut, -0.1); break;  // KK/JJ
    case 42: a.jaw = 4; a.pucker = 0.45; a.funnel = 0.45; both(a.upperLipUp, 0.3); a.tongueUp = 0.4; break;    // RR
    case 43: a.press = 0.6; a.rollIn = 0.25; break;                                                              // MM
    case 44: a.jaw = 6; a.lipsPart = 0.15; a.tongueUp = 1.55; a.tongueOut = 0.15; break;                         // NN
    case 45: a.jaw = 23; a.lipsPart = 0.3; both(a.upperLipUp, 0.45); both(a.cornerOut, 0.25); a.tongueDown = 0.2; both(a.browInnerUp, 0.3); both(a.browOuterUp, 0.3); break;  // BIG AH
    case 46: a.jaw = 2.0; a.lowerLipTuck = 1.0; both(a.upperLipUp, 0.75); both(a.cornerOut, 0.2); break;        // VV/FF
    case 47: a.press = 1.0; a.rollIn = 0.55; a.pout = 0.2; both(a.cheekPuff, 0.25); break;                       // PP/BB
    case 48: a.jaw = 6.5; a.lipsPart = 0.3; both(a.cornerOut, 0.45); both(a.cornerBack, 0.15); both(a.upperLipUp, 0.3); break;  // EH/A
    case 49: a.jaw = 7.5; a.lipsPart = 0.15; a.tongueUp = 2.05; both(a.cornerOut, 0.1); break;                   // LL
    case 50: both(a.cornerUp, 0.55); both(a.cornerOut, 0.3); both(a.cornerBack, 0.25); both(a.cheekRaise, 0.5); a.press = 0.2; break;  // Spare: soft closed smile
    default: break;
    }
    return a;
}

const PoseInfo kPoses[kPoseTotal] = {
    {"brows raise", "brows"}, {"brows sad", "brows"}, {"brows angry", "brows"}, {"brows squeeze", "brows"},
    {"smile", "mouth corners"}, {"wide", "mouth corners"}, {"frown", "mouth corners"}, {"pucker", "mouth corners"},
    {"jaw open", "jaw"}, {"jaw open left", "jaw"}, {"jaw open right", "jaw"}, {"jaw clench", "jaw"},
    {"lids wide", "lids"}, {"blink", "lids"}, {"squint", "lids"}, {"sleepy", "lids"},
    {"cheeks raise", "cheeks"}, {"cheeks puff", "cheeks"}, {"cheeks suck", "cheeks"}, {"cheek puff right", "cheeks"},
    {"sneer right", "sneer"}, {"sneer left", "sneer"}, {"nose wrinkle", "sneer"}, {"nostril flare", "sneer"},
    {"lips press", "lips"}, {"lips roll in", "lips"}, {"lips pout", "lips"}, {"bare teeth", "lips"},
    {"smirk right", "asymmetry"}, {"smirk left", "asymmetry"}, {"mouth right", "asymmetry"}, {"mouth left", "asymmetry"},
    {"AH", "phoneme"}, {"A", "phoneme"}, {"OO/W", "phoneme"}, {"OH", "phoneme"}, {"EE/YY", "phoneme"},
    {"TT", "phoneme"}, {"TH", "phoneme"}, {"SS", "phoneme"}, {"KK/JJ", "phoneme"}, {"RR", "phoneme"},
    {"MM", "phoneme"}, {"NN", "phoneme"}, {"BIG AH", "phoneme"}, {"VV/FF", "phoneme"}, {"PP/BB", "phoneme"},
    {"EH/A", "phoneme"}, {"LL", "phoneme"}, {"Spare (soft closed smile)", "phoneme"}};

}  // namespace

const PoseInfo& pose_info(int k) { return kPoses[std::clamp(k, 1, kPoseTotal) - 1]; }

std::vector<P3> make_pose(const HeadMesh& head, int k) {
    const Act a = pose_act(k);
    const Landmarks& lm = head.lm;
    const size_t n = head.p.size();
    std::vector<P3> out(n);
    // Soft-tissue offsets of the skin first: bag and lid-tube vertices follow their
    // opening's vertex.
    std::vector<P3> off(n);
    for (size_t v = 0; v < n; ++v)
        if (head.tag[v].part == Skin) off[v] = skin_offset(head.p[v], head.tag[v], lm, a);
    const double jawA = a.jaw * kPi / 180.0;
    const double cheekLift[2] = {0.3 * a.cheekRaise[0], 0.3 * a.cheekRaise[1]};
    for (size_t v = 0; v < n; ++v) {
        const VTag& t = head.tag[v];
        P3 p = head.p[v];
        double wJaw = 0;
        switch (t.part) {
        case Skin:
            p = p + off[v];
            wJaw = jaw_weight(head.p[v], t, lm);
            p = lid_rotate(p, t, lm, a, cheekLift[side_of(head.p[v].x)]);
            break;
        case MouthBag: {
            static const double follow[] = {0, 1.0, 0.85, 0.4, 0.15, 0.05, 0, 0, 0, 0, 0};
            p = p + off[t.loopVertex] * follow[std::min(t.ring, 10)];
            if (t.ring <= 2) wJaw = jaw_weight(head.p[t.loopVertex], head.tag[t.loopVertex], lm);
            else {
                double c = std::sqrt(std::max(0.0, 1 - t.mouthS * t.mouthS));
                double sa = t.mouthSide > 0 ? c : (t.mouthSide < 0 ? -c : 0.0);
                wJaw = smooth(0.3, -0.4, sa);
            }
            break;
        }
        case LidTube:
            p = p + off[t.loopVertex];
            p = lid_rotate(p, t, lm, a, cheekLift[side_of(head.p[v].x)]);
            break;
        case Eyeball:
        case TeethUpper:
            break;
        case TeethLower:
            wJaw = 1;
            break;
        case Tongue:
            p = p + tongue_offset(t, a);
            wJaw = 1;
            break;
        }
        if (wJaw > 0 && (a.jaw != 0 || a.jawSide != 0)) {
            P3 q = rot_x(p - lm.hinge, -jawA * wJaw);
            // Sideways: a small turn about the vertical axis through the hinge plus a shift.
            q = rot_y(q, a.jawSide * 0.04 * wJaw);
            q.x += a.jawSide * wJaw;
            p = lm.hinge + q;
        }
        out[v] = p;
    }
    return out;
}

}  // namespace sample
