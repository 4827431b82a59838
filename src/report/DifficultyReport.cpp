/*
 * Measures how hard the tracks of a range of levels are and prints the findings as a text table.
 * For each pair of level and seed, RunPair records a track, solves it with perfect and with human
 * reactions, and lets the autopilot play the same seed. MakeReport picks the pairs of its slice
 * and runs them here or in forked workers, which send each result back as a line of JSON.
 * AssembleReport then sorts the runs, so the order in which workers finish does not show, and
 * folds them into one row per level. FormatReport only reads those rows and runs, so it has to
 * come last.
 */
#include "report/DifficultyReport.hpp"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "report/ReportRows.hpp"

namespace {

// Gives the slot in LevelRow's deaths; FormatReport prints the slots in this order as gap, front,
// side and sliding, so both must change together. A death without a known cause counts as front.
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

// A track without an end wall has length 0, and Count then puts its deaths into the first place.
float TrackLength(const TrackRecord& t) {
    return t.hasEndWall ? t.endWallZ - t.startZ : 0;
}

// Where an attempt died was fair to a player with human reactions: the track its own run laid
// out could be passed with such reactions up to a little past the place.
Verdict AttemptVerdict(const AttemptResult& a, const SolverOptions& base) {
    SolverOptions o = base;
    o.human = true;
    // deathZ is measured from the start of the track and goalZ is not: a start at 5 and a death at
    // 40 give a goal of 48. A passed attempt keeps the goal of the base options.
    if (!a.passed) o.goalZ = a.track.startZ + a.deathZ + 3;
    return SolveTrack(a.track, o).verdict;
}

// The same floor pieces and blocks (where they stand and whether they slide) in both records,
// in front of `limit`.
bool SameLayout(const TrackRecord& a, const TrackRecord& b, float limit) {
    constexpr float kSame = 1e-4f;
    // Floor pieces are compared by z0 alone and sorted first, so the order in which they were
    // recorded does not matter.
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
            // A block without a recorded x has no place to compare and is left out. For the others
            // the first x stands for the block, since a sliding one changes it later.
            if (blk.z0 < limit && !blk.x.empty()) {
                k.push_back({blk.z0, blk.z1, blk.x.front(), blk.sliding});
            }
        }
        // Blocks side by side share z0, so x decides their order; without it the same row could be
        // listed in two ways and seem different.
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

// Adds one result to its level's row. Each attempt ends up as exactly one of passed, stuck or
// dead, and FormatReport relies on this when it gets the number of deaths by subtraction.
void Count(LevelRow& row, const SeedResult& r) {
    ++row.seeds;
    // Inserted in ascending order, because Quantile picks values by their index; the densities
    // below are kept the same way.
    row.reactions.insert(
        std::upper_bound(row.reactions.begin(), row.reactions.end(), r.difficulty.reaction),
        r.difficulty.reaction);
    row.densities.insert(
        std::upper_bound(row.densities.begin(), row.densities.end(), r.difficulty.density),
        r.difficulty.density);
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
        // With ten places, a death at 47 of 200 units is a share of 0.235 and falls into place 2.
        // The clamp keeps a death at or past the end wall in the last place and one before the
        // start in the first.
        const int place = std::clamp(static_cast<int>(share * kPlaces), 0, kPlaces - 1);
        ++row.deathPlaces[static_cast<std::size_t>(place)];
    }
    // Two different bases for the autopilot's score: `fair` judges the track its own run laid out,
    // as far as it got, and `onHuman` judges the whole recorded track.
    if (r.attemptHuman == Verdict::Passable) {
        ++row.fair;
        row.fairPassed += a.passed ? 1 : 0;
    }
    if (r.human.verdict == Verdict::Passable) {
        ++row.onHuman;
        row.onHumanPassed += a.passed ? 1 : 0;
    }
}

// Rounds to the nearest whole percent in integers, halves up: 1 of 8 gives 104 / 8 = 13%. An empty
// base prints a dash, not 0%.
std::string Percent(int part, int whole) {
    if (whole == 0) return "-";
    char b[16];
    std::snprintf(b, sizeof b, "%d%%", (part * 100 + whole / 2) / whole);
    return b;
}

}  // namespace

// Needs values in ascending order. Picks the nearest element without interpolating: of five values
// a q of 0.25 gives index 1, and of four values a q of 0.5 gives 1.5, rounded to index 2. An empty
// list gives 0.
float Quantile(const std::vector<float>& values, float q) {
    if (values.empty()) return 0;
    const auto last = static_cast<float>(values.size() - 1);
    return values[static_cast<std::size_t>(std::lround(std::clamp(q, 0.0f, 1.0f) * last))];
}

// Both end levels count: levels 3 to 5 with 20 seeds make 60 pairs. A reversed range or a negative
// seed count gives 0. The first step is widened to 64 bits so that a wide range cannot overflow an
// int.
std::int64_t ReportPairCount(const ReportSettings& s) {
    const std::int64_t levels =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(s.lastLevel) - s.firstLevel + 1);
    return levels * std::max(0, s.seeds);
}

// Level 7 with k = 12 gets seed 7012. Seeds of neighbouring levels stay apart for k from 1 to
// 1000; k = 1001 at level 7 would give 8001, the seed of level 8 with k = 1.
SeedResult RunPair(const GameContent& content, const ReportSettings& s, int level, int k) {
    SeedResult r;
    r.level = level;
    // Seeds of their own per level: levels that share a tuning record would otherwise be the
    // same tracks.
    r.seed = static_cast<std::uint64_t>(level) * 1000 + static_cast<std::uint64_t>(k);
    TrackRecord track = RecordTrack(content, level, r.seed);
    r.length = TrackLength(track);
    r.frames += track.frames;
    SolverOptions perfect = s.solver;
    perfect.human = false;
    r.perfect = SolveTrack(track, perfect);
    // Human reactions are tried only where perfect ones pass. Otherwise the perfect result is
    // copied, so the human verdict is never Passable on a track that the perfect one did not pass.
    if (r.perfect.verdict == Verdict::Passable) {
        SolverOptions human = s.solver;
        human.human = true;
        r.human = SolveTrack(track, human);
    } else {
        r.human = r.perfect;
    }
    r.difficulty = MeasureDifficulty(track, r.perfect, r.human, s.solver);
    // Same level and seed, but the run records a track of its own, so the verdict on the attempt
    // and the layout check below work on that record and not on `track`.
    r.attempt = PlayAutopilotAttempt(content, level, r.seed);
    r.frames += r.attempt.track.frames;
    r.attemptHuman = AttemptVerdict(r.attempt, s.solver);
    // Blocks that came into sight may not have shown whether they slide yet: compare what lies
    // a little short of where the attempt ended.
    const float reached = r.attempt.passed ? r.length : r.attempt.deathZ;
    r.sameTrack = SameLayout(track, r.attempt.track, track.startZ + reached - 2);
    // The report keeps every result, so the bulky recordings go as soon as they are used.
    // AttemptVerdict and SameLayout read this track and must stay above.
    r.attempt.track = {};
    r.perfect.moves.clear();
    r.human.moves.clear();
    return r;
}

// Builds rows and the frame total anew from the runs, so it can be called again after runs have
// been added.
void AssembleReport(Report& report) {
    std::sort(report.runs.begin(), report.runs.end(), [](const SeedResult& a, const SeedResult& b) {
        return a.level != b.level ? a.level < b.level : a.seed < b.seed;
    });
    report.rows.clear();
    report.frames = 0;
    for (const SeedResult& r : report.runs) {
        // A change of level opens a new row, which gives one row per level only because the runs
        // are sorted by level. A level without runs gets no row.
        if (report.rows.empty() || report.rows.back().level != r.level) {
            report.rows.push_back({});
            report.rows.back().level = r.level;
        }
        Count(report.rows.back(), r);
        report.frames += r.frames;
    }
}

namespace {

// The pairs of this slice, each as its index among all pairs.
std::vector<std::int64_t> SlicePairs(const ReportSettings& s) {
    std::vector<std::int64_t> pairs;
    const std::int64_t total = ReportPairCount(s);
    const int shards = std::max(1, s.shards);
    // Shards count from 1: shard 2 of 3 with eight pairs takes 1, 4 and 7. Together the shards
    // cover each pair once. A shard below 1 would begin at a negative index.
    for (std::int64_t p = s.shard - 1; p < total; p += shards) pairs.push_back(p);
    return pairs;
}

// Turns the flat index back into level and seed number: from level 3 with 20 seeds, index 45 is
// level 5, k = 6. The division needs seeds above 0, which holds for indexes from SlicePairs, as it
// yields none otherwise.
void RunPairAt(const GameContent& content, const ReportSettings& s, std::int64_t p,
               SeedResult& out) {
    const int level = s.firstLevel + static_cast<int>(p / s.seeds);
    const int k = 1 + static_cast<int>(p % s.seeds);
    out = RunPair(content, s, level, k);
}

// A pipe may take only part of the text, so this goes on from where the last write stopped. A
// write cut short by a signal is tried again; one that takes nothing counts as a failure, or the
// loop could spin for ever.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Runs the pairs in `jobs` child processes, each sending its results back a line at a time.
void RunInWorkers(const GameContent& content, const ReportSettings& s,
                  const std::vector<std::int64_t>& pairs, int jobs, Report& report,
                  const std::function<void(std::int64_t, std::int64_t)>& progress) {
    // `fd` is the reading end of the worker's pipe, -1 once closed or if never opened; `pending`
    // holds the start of a line whose end has not arrived yet.
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        std::string pending;
    };
    std::vector<Worker> workers(static_cast<std::size_t>(jobs));
    // Taken before the fork, so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = ::getpid();
    for (int j = 0; j < jobs; ++j) {
        int fds[2];
        // A failure here or at the fork stops only the starting of more workers. Those already
        // running are still read and waited for below.
        if (::pipe(fds) != 0) {
            report.error = std::string("cannot make a pipe: ") + std::strerror(errno);
            break;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            report.error = std::string("cannot start a worker: ") + std::strerror(errno);
            ::close(fds[0]);
            ::close(fds[1]);
            break;
        }
        if (pid == 0) {
            // A worker outlives no report: it goes when the process that started it does.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have ended between the fork and the call above, and then no signal
            // would come.
            if (::getppid() != parent) ::_exit(4);
            ::close(fds[0]);
            // The child inherits the reading ends of the earlier workers' pipes. If it kept them,
            // those workers could go on writing into pipes that the parent has already closed.
            for (const Worker& w : workers) {
                if (w.fd >= 0) ::close(w.fd);
            }
            // Every job-th pair: neighbouring levels cost about the same, so the load evens out.
            for (std::size_t i = static_cast<std::size_t>(j); i < pairs.size();
                 i += static_cast<std::size_t>(jobs)) {
                SeedResult r;
                RunPairAt(content, s, pairs[i], r);
                if (!WriteAll(fds[1], SeedResultJson(r) + "\n")) ::_exit(3);
            }
            ::close(fds[1]);
            // Skips the parent's exit handlers and buffered output, which are not the worker's.
            ::_exit(0);
        }
        ::close(fds[1]);
        // The parent keeps only the reading end: a read reports the end of the data only once no
        // process holds the writing end, and later children must not inherit it.
        workers[static_cast<std::size_t>(j)] = {pid, fds[0], {}};
    }
    const auto total = static_cast<std::int64_t>(pairs.size());
    std::vector<pollfd> polls;
    char buffer[1 << 16];
    for (;;) {
        polls.clear();
        for (const Worker& w : workers) {
            if (w.fd >= 0) polls.push_back({w.fd, POLLIN, 0});
        }
        // Every pipe has been closed, so no more results can come.
        if (polls.empty()) break;
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            report.error = std::string("cannot wait for the workers: ") + std::strerror(errno);
            break;
        }
        for (Worker& w : workers) {
            if (w.fd < 0) continue;
            auto it = std::find_if(polls.begin(), polls.end(),
                                   [&](const pollfd& p) { return p.fd == w.fd; });
            // Any event leads to a read, a hang-up too, since it is the read that finds the
            // remaining data and then the end.
            if (it == polls.end() || it->revents == 0) continue;
            const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the worker has closed its end. A read error is treated alike; the exit
            // status and the final count below show whether something is lacking.
            if (n <= 0) {
                ::close(w.fd);
                w.fd = -1;
                continue;
            }
            w.pending.append(buffer, static_cast<std::size_t>(n));
            // A read can stop in the middle of a line or bring several. Complete lines are parsed
            // one after another, and the rest is kept in `pending` for the next read.
            std::size_t from = 0;
            for (std::size_t nl; (nl = w.pending.find('\n', from)) != std::string::npos;
                 from = nl + 1) {
                SeedResult r;
                std::string error;
                if (!ParseSeedResult(std::string_view(w.pending).substr(from, nl - from), r,
                                     error)) {
                    // Only the first error is kept, and reading goes on, so that no worker is left
                    // blocked on a full pipe.
                    if (report.error.empty()) report.error = "a worker's result: " + error;
                    continue;
                }
                report.runs.push_back(std::move(r));
                if (progress) progress(static_cast<std::int64_t>(report.runs.size()), total);
            }
            w.pending.erase(0, from);
        }
    }
    for (Worker& w : workers) {
        // Pipes are still open here if the poll failed. They must be closed before the wait: a
        // worker blocked on a full pipe would never end, while with no reader its write fails.
        if (w.fd >= 0) ::close(w.fd);
        if (w.pid <= 0) continue;
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        // An earlier message wins, since a failed worker is often only its consequence.
        if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0) && report.error.empty()) {
            report.error =
                WIFSIGNALED(status)
                    ? "a worker was stopped by signal " + std::to_string(WTERMSIG(status))
                    : "a worker failed with status " + std::to_string(WEXITSTATUS(status));
        }
    }
    // Catches results that went missing although every worker ended with status 0.
    if (report.error.empty() && static_cast<std::int64_t>(report.runs.size()) != total) {
        report.error = "the workers sent " + std::to_string(report.runs.size()) + " of " +
                       std::to_string(total) + " results";
    }
}

}  // namespace

Report MakeReport(const GameContent& content, const ReportSettings& s,
                  const std::function<void(std::int64_t, std::int64_t)>& progress) {
    const auto start = std::chrono::steady_clock::now();
    Report report;
    report.settings = s;
    const std::vector<std::int64_t> pairs = SlicePairs(s);
    const auto total = static_cast<std::int64_t>(pairs.size());
    // Never more jobs than pairs: 8 jobs for 3 pairs become 3. With no pairs the upper bound is
    // still 1, because clamp needs it no lower than the lower one, and the loop below simply does
    // nothing.
    const int jobs =
        static_cast<int>(std::clamp<std::int64_t>(s.jobs, 1, std::max<std::int64_t>(total, 1)));
    if (jobs > 1) {
        RunInWorkers(content, s, pairs, jobs, report, progress);
    } else {
        for (const std::int64_t p : pairs) {
            SeedResult r;
            RunPairAt(content, s, p, r);
            report.runs.push_back(std::move(r));
            if (progress) progress(static_cast<std::int64_t>(report.runs.size()), total);
        }
    }
    // Runs after a failure too, so the rows then cover only the results that arrived; report.error
    // tells the caller.
    AssembleReport(report);
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

std::string FormatReport(const Report& report) {
    std::string out;
    char line[256];
    // The widths here match those of the row and total formats below; a changed column has to
    // change in all of them.
    std::snprintf(line, sizeof line,
                  "%5s %5s %7s %6s %6s %7s %9s %9s %5s %5s %5s %7s %6s %5s %9s %5s %6s\n", "level",
                  "seeds", "perfect", "human", "impos.", "unknown", "autopilot", "on-human", "gap",
                  "front", "side", "sliding", "worst", "react", "spread", "moves", "design");
    out += line;
    LevelRow all;
    for (const LevelRow& r : report.rows) {
        int worst = 0;
        for (int p = 1; p < kPlaces; ++p) {
            // Strictly greater, so of places with equally many deaths the one nearest the start is
            // shown.
            if (r.deathPlaces[static_cast<std::size_t>(p)] >
                r.deathPlaces[static_cast<std::size_t>(worst)])
                worst = p;
        }
        // Without a death `worst` would still be 0 and print as 0-10%, so a dash stands there
        // instead.
        const bool died = r.seeds - r.passed - r.stuck > 0;
        char place[16] = "-";
        // Each place is shown as a tenth of the track: place 3 prints 30-40%. This fits only while
        // kPlaces is 10.
        if (died) std::snprintf(place, sizeof place, "%d-%d%%", worst * 10, worst * 10 + 10);
        char design[16] = "-";
        // A negative value means that the level has no designed figure.
        if (r.designed >= 0) std::snprintf(design, sizeof design, "%.1f", r.designed);
        char spread[24];
        // The spread is the middle half of the reactions, from the lower to the upper quartile;
        // the median stands in the column before it.
        std::snprintf(spread, sizeof spread, "%.2f-%.2f", Quantile(r.reactions, 0.25f),
                      Quantile(r.reactions, 0.75f));
        std::snprintf(line, sizeof line,
                      "%5d %5d %7s %6s %6d %7d %9s %9s %5d %5d %5d %7d %6s %5.2f %9s %5.1f %6s\n",
                      r.level, r.seeds, Percent(r.perfect, r.seeds).c_str(),
                      Percent(r.human, r.seeds).c_str(), r.impossible, r.unknown,
                      Percent(r.passed, r.seeds).c_str(),
                      Percent(r.onHumanPassed, r.onHuman).c_str(), r.deaths[0], r.deaths[1],
                      r.deaths[2], r.deaths[3], place, Quantile(r.reactions, 0.5f), spread,
                      Quantile(r.densities, 0.5f), design);
        out += line;
        // Counts are summed, so the percentages of the last row weigh every seed alike and are not
        // an average of the levels.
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
    // Ends after the deaths: place, reactions and densities are not gathered over levels, so those
    // columns stay empty.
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
        // The reason is printed with its length, so it needs no terminating zero.
        std::snprintf(
            line, sizeof line, "impossible: level %d seed %llu at %.1f of %.1f units: %.*s\n",
            r.level, static_cast<unsigned long long>(r.seed), r.perfect.whereZ, r.length,
            static_cast<int>(ToString(r.perfect.why).size()), ToString(r.perfect.why).data());
        out += line;
    }
    for (const SeedResult& r : report.runs) {
        // Lists only tracks proved impossible for human reactions. Those that fail perfect ones
        // too are in the list above, and an Unknown verdict appears in neither.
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
