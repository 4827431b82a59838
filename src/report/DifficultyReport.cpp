#include "report/DifficultyReport.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

int CauseIndex(DeathCause c) {
    switch (c) {
        case DeathCause::Gap:
            return 0;
        case DeathCause::Front:
            return 1;
        case DeathCause::Side:
            return 2;
        case DeathCause::Sliding:
            return 3;
        case DeathCause::None:
            break;
    }
    return 1;
}

float TrackLength(const TrackRecord& t) {
    return t.hasEndWall ? t.endWallZ - t.startZ : 0;
}

// Where an attempt died was fair to a player with human reactions: the track its own run laid
// out could be passed with such reactions up to a little past the place.
Verdict AttemptVerdict(const AttemptResult& a, const SolverOptions& base) {
    SolverOptions o = base;
    o.human = true;
    if (!a.passed) o.goalZ = a.track.startZ + a.deathZ + 3;
    return SolveTrack(a.track, o).verdict;
}

// The same floor pieces and blocks (where they stand and whether they slide) in both records,
// in front of `limit`.
bool SameLayout(const TrackRecord& a, const TrackRecord& b, float limit) {
    constexpr float kSame = 1e-4f;
    auto floors = [&](const TrackRecord& t) {
        std::vector<float> z;
        for (const TrackRecord::Floor& f : t.floors) {
            if (f.z0 < limit) z.push_back(f.z0);
        }
        std::sort(z.begin(), z.end());
        return z;
    };
    struct Key {
        float z0, z1, x;
        bool sliding;
    };
    auto blocks = [&](const TrackRecord& t) {
        std::vector<Key> k;
        for (const TrackRecord::Block& blk : t.blocks) {
            if (blk.z0 < limit && !blk.x.empty()) {
                k.push_back({blk.z0, blk.z1, blk.x.front(), blk.sliding});
            }
        }
        std::sort(k.begin(), k.end(), [](const Key& p, const Key& q) {
            return p.z0 != q.z0 ? p.z0 < q.z0 : p.x < q.x;
        });
        return k;
    };
    const std::vector<float> fa = floors(a), fb = floors(b);
    if (fa.size() != fb.size()) return false;
    for (std::size_t i = 0; i < fa.size(); ++i) {
        if (std::fabs(fa[i] - fb[i]) > kSame) return false;
    }
    const std::vector<Key> ka = blocks(a), kb = blocks(b);
    if (ka.size() != kb.size()) return false;
    for (std::size_t i = 0; i < ka.size(); ++i) {
        if (std::fabs(ka[i].z0 - kb[i].z0) > kSame || std::fabs(ka[i].z1 - kb[i].z1) > kSame ||
            std::fabs(ka[i].x - kb[i].x) > kSame || ka[i].sliding != kb[i].sliding) {
            return false;
        }
    }
    return true;
}

void Count(LevelRow& row, const SeedResult& r) {
    ++row.seeds;
    row.sameTrack += r.sameTrack ? 1 : 0;
    switch (r.perfect.verdict) {
        case Verdict::Passable:
            ++row.perfect;
            break;
        case Verdict::Impossible:
            ++row.impossible;
            break;
        case Verdict::Unknown:
            ++row.unknown;
            break;
    }
    if (r.human.verdict == Verdict::Passable) ++row.human;
    const AttemptResult& a = r.attempt;
    if (a.passed) {
        ++row.passed;
    } else if (a.stuck) {
        ++row.stuck;
    } else {
        ++row.deaths[static_cast<std::size_t>(CauseIndex(a.cause))];
        const float share = r.length > 0 ? a.deathZ / r.length : 0;
        const int place = std::clamp(static_cast<int>(share * kPlaces), 0, kPlaces - 1);
        ++row.deathPlaces[static_cast<std::size_t>(place)];
    }
    if (r.attemptHuman == Verdict::Passable) {
        ++row.fair;
        row.fairPassed += a.passed ? 1 : 0;
    }
    if (r.human.verdict == Verdict::Passable) {
        ++row.onHuman;
        row.onHumanPassed += a.passed ? 1 : 0;
    }
}

std::string Percent(int part, int whole) {
    if (whole == 0) return "-";
    char b[16];
    std::snprintf(b, sizeof b, "%d%%", (part * 100 + whole / 2) / whole);
    return b;
}

}  // namespace

Report MakeReport(const GameContent& content, const ReportSettings& s,
                  const std::function<void(int, int)>& progress) {
    const auto start = std::chrono::steady_clock::now();
    Report report;
    const int levels = std::max(0, s.lastLevel - s.firstLevel + 1);
    const int total = levels * s.seeds;
    for (int level = s.firstLevel; level <= s.lastLevel; ++level) {
        LevelRow row;
        row.level = level;
        for (int k = 1; k <= s.seeds; ++k) {
            SeedResult r;
            r.level = level;
            // Seeds of their own per level: levels that share a tuning record would otherwise
            // be the same tracks.
            r.seed = static_cast<std::uint64_t>(level) * 1000 + static_cast<std::uint64_t>(k);
            TrackRecord track = RecordTrack(content, level, r.seed);
            r.length = TrackLength(track);
            report.frames += track.frames;
            SolverOptions perfect = s.solver;
            perfect.human = false;
            r.perfect = SolveTrack(track, perfect);
            if (r.perfect.verdict == Verdict::Passable) {
                SolverOptions human = s.solver;
                human.human = true;
                r.human = SolveTrack(track, human);
            } else {
                r.human = r.perfect;
            }
            r.attempt = PlayAutopilotAttempt(content, level, r.seed);
            report.frames += r.attempt.track.frames;
            r.attemptHuman = AttemptVerdict(r.attempt, s.solver);
            // Blocks that came into sight may not have shown whether they slide yet: compare
            // what lies a little short of where the attempt ended.
            const float reached = r.attempt.passed ? r.length : r.attempt.deathZ;
            r.sameTrack = SameLayout(track, r.attempt.track, track.startZ + reached - 2);
            r.attempt.track = {};
            r.perfect.moves.clear();
            r.human.moves.clear();
            Count(row, r);
            report.runs.push_back(std::move(r));
            if (progress) progress(static_cast<int>(report.runs.size()), total);
        }
        report.rows.push_back(row);
    }
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

std::string FormatReport(const Report& report) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%5s %5s %7s %6s %6s %7s %9s %9s %5s %5s %5s %7s %6s\n",
                  "level", "seeds", "perfect", "human", "impos.", "unknown", "autopilot",
                  "on-human", "gap", "front", "side", "sliding", "worst");
    out += line;
    LevelRow all;
    for (const LevelRow& r : report.rows) {
        int worst = 0;
        for (int p = 1; p < kPlaces; ++p) {
            if (r.deathPlaces[static_cast<std::size_t>(p)] >
                r.deathPlaces[static_cast<std::size_t>(worst)])
                worst = p;
        }
        const bool died = r.seeds - r.passed - r.stuck > 0;
        char place[16] = "-";
        if (died) std::snprintf(place, sizeof place, "%d-%d%%", worst * 10, worst * 10 + 10);
        std::snprintf(line, sizeof line, "%5d %5d %7s %6s %6d %7d %9s %9s %5d %5d %5d %7d %6s\n",
                      r.level, r.seeds, Percent(r.perfect, r.seeds).c_str(),
                      Percent(r.human, r.seeds).c_str(), r.impossible, r.unknown,
                      Percent(r.passed, r.seeds).c_str(),
                      Percent(r.onHumanPassed, r.onHuman).c_str(), r.deaths[0], r.deaths[1],
                      r.deaths[2], r.deaths[3], place);
        out += line;
        all.seeds += r.seeds;
        all.perfect += r.perfect;
        all.human += r.human;
        all.impossible += r.impossible;
        all.unknown += r.unknown;
        all.passed += r.passed;
        all.onHuman += r.onHuman;
        all.onHumanPassed += r.onHumanPassed;
        all.fair += r.fair;
        all.fairPassed += r.fairPassed;
        all.sameTrack += r.sameTrack;
        for (int c = 0; c < kDeathCauses; ++c) {
            all.deaths[static_cast<std::size_t>(c)] += r.deaths[static_cast<std::size_t>(c)];
        }
    }
    std::snprintf(line, sizeof line, "%5s %5d %7s %6s %6d %7d %9s %9s %5d %5d %5d %7d\n", "all",
                  all.seeds, Percent(all.perfect, all.seeds).c_str(),
                  Percent(all.human, all.seeds).c_str(), all.impossible, all.unknown,
                  Percent(all.passed, all.seeds).c_str(),
                  Percent(all.onHumanPassed, all.onHuman).c_str(), all.deaths[0], all.deaths[1],
                  all.deaths[2], all.deaths[3]);
    out += line;
    std::snprintf(line, sizeof line,
                  "autopilot on attempts whose own track a human could pass: %d of %d (%s)\n",
                  all.fairPassed, all.fair, Percent(all.fairPassed, all.fair).c_str());
    out += line;
    std::snprintf(line, sizeof line,
                  "autopilot attempts that met the recorded track as far as they got: %d of %d\n",
                  all.sameTrack, all.seeds);
    out += line;
    for (const SeedResult& r : report.runs) {
        if (r.perfect.verdict != Verdict::Impossible) continue;
        std::snprintf(
            line, sizeof line, "impossible: level %d seed %llu at %.1f of %.1f units: %.*s\n",
            r.level, static_cast<unsigned long long>(r.seed), r.perfect.whereZ, r.length,
            static_cast<int>(ToString(r.perfect.why).size()), ToString(r.perfect.why).data());
        out += line;
    }
    for (const SeedResult& r : report.runs) {
        if (r.perfect.verdict != Verdict::Passable || r.human.verdict != Verdict::Impossible)
            continue;
        std::snprintf(line, sizeof line,
                      "not for human reactions: level %d seed %llu at %.1f units: %.*s\n", r.level,
                      static_cast<unsigned long long>(r.seed), r.human.whereZ,
                      static_cast<int>(ToString(r.human.why).size()), ToString(r.human.why).data());
        out += line;
    }
    return out;
}
