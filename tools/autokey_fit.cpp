// The fit of an alignment to its sound, against the phones recognised without the text.
#include "tools/autokey_fit.h"

#include <algorithm>

namespace {

double overlap(const ScoredSpan& a, const ScoredSpan& b) {
    return std::max(0.0, std::min(a.end, b.end) - std::max(a.start, b.start));
}

}  // namespace

SoundFit fit_to_free_phones(const std::vector<ScoredSpan>& aligned, const std::vector<ScoredSpan>& freePhones) {
    SoundFit fit;
    std::vector<double> shortfalls;
    for (const ScoredSpan& a : aligned) {
        if (a.pause) continue;
        // The free phones' score over the sound's time, each weighed by its share of it.
        double covered = 0.0, score = 0.0;
        for (const ScoredSpan& f : freePhones) {
            const double o = overlap(a, f);
            covered += o;
            score += o * f.score;
        }
        if (covered > 0.0) shortfalls.push_back(score / covered - a.score);
    }
    if (!shortfalls.empty()) {
        std::sort(shortfalls.begin(), shortfalls.end());
        const size_t n = shortfalls.size();
        fit.shortfall = n % 2 ? shortfalls[n / 2] : (shortfalls[n / 2 - 1] + shortfalls[n / 2]) / 2;
        fit.hasSounds = true;
    }
    double speech = 0.0, asPause = 0.0;
    for (const ScoredSpan& f : freePhones) {
        if (f.pause) continue;
        speech += f.end - f.start;
        for (const ScoredSpan& a : aligned)
            if (a.pause) asPause += overlap(a, f);
    }
    fit.speechAsPause = speech > 0.0 ? asPause / speech : 0.0;
    return fit;
}

bool fits_the_sound(const SoundFit& fit) {
    return fit.hasSounds && fit.shortfall <= kMostShortfall && fit.speechAsPause <= kMostSpeechAsPause;
}
