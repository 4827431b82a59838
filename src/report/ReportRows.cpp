/*
 * Turns runs and slices of a report into JSON text and reads them back. Writing goes from RunJson
 * through SeedResultJson to ShardJson; reading goes through ReadRun, whose Fields readers share
 * one error string that keeps the first failure, an empty string meaning success. The same name
 * tables serve both directions. MergeShards checks each slice's header against the first slice's,
 * each run against its range and slice, and then that nothing is missing, before it hands the runs
 * to AssembleReport.
 */
#include "report/ReportRows.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "platform/store/Files.hpp"

using nlohmann::json;

namespace {

// ShardJson writes this tag and MergeShards wants exactly the same text, so changing it makes
// slices already on disk unreadable.
constexpr const char* kFormat = "rollway report slice 1";

// A value missing from the table is written as "?", which ValueOf does not know. A new enum value
// therefore needs its table entry, or runs that hold it cannot be read back.
template <class E, std::size_t N>
const char* NameOf(E value, const std::pair<E, const char*> (&names)[N]) {
    for (const auto& [v, name] : names) {
        if (v == value) return name;
    }
    return "?";
}

// Leaves `out` as it was when nothing matches. The string check has to come first, because get_ref
// throws on a value of another kind.
template <class E, std::size_t N>
bool ValueOf(const json& j, E& out, const std::pair<E, const char*> (&names)[N]) {
    if (!j.is_string()) return false;
    for (const auto& [v, name] : names) {
        if (j.get_ref<const std::string&>() == name) {
            out = v;
            return true;
        }
    }
    return false;
}

// These words are part of the file format. Rewording one makes rows written with the old word fail
// in ReadRun.
constexpr std::pair<Verdict, const char*> kVerdicts[] = {{Verdict::Passable, "passable"},
                                                         {Verdict::Impossible, "impossible"},
                                                         {Verdict::Unknown, "unknown"}};
constexpr std::pair<Blocker, const char*> kBlockers[] = {{Blocker::None, "none"},
                                                         {Blocker::Wall, "wall"},
                                                         {Blocker::LongGap, "long gap"},
                                                         {Blocker::Overhang, "overhang"},
                                                         {Blocker::LateSight, "late sight"},
                                                         {Blocker::Crowded, "crowded"}};
constexpr std::pair<DeathCause, const char*> kCauses[] = {{DeathCause::None, "none"},
                                                          {DeathCause::Gap, "gap"},
                                                          {DeathCause::Front, "front"},
                                                          {DeathCause::Side, "side"},
                                                          {DeathCause::Sliding, "sliding"}};

// The moves are left out, so a result read back has its verdict, places and node count but an
// empty move list.
json SolveJson(const SolveResult& s) {
    return {{"verdict", NameOf(s.verdict, kVerdicts)},
            {"furthestZ", s.furthestZ},
            {"why", NameOf(s.why, kBlockers)},
            {"whereZ", s.whereZ},
            {"nodes", s.nodes}};
}

// Reads fields, remembering the first that is missing or of the wrong kind.
class Fields {
  public:
    Fields(const json& j, std::string& error) : j_(j), error_(error) {}
    // The pointer leads into the JSON that was passed in and lasts only as long as that does. Null
    // means the failure is already recorded, so callers just skip the field.
    const json* Get(const char* name) {
        if (!j_.is_object()) return Fail("a run is not an object");
        auto it = j_.find(name);
        if (it == j_.end()) return Fail(std::string(name) + " is missing");
        return &*it;
    }
    template <class T>
    void Number(const char* name, T& out) {
        const json* v = Get(name);
        if (!v) return;
        if (!v->is_number()) return void(Fail(std::string(name) + " is not a number"));
        // Floats were written as doubles, so they are read as doubles and narrowed here, which
        // gives back the same float.
        if constexpr (std::is_floating_point_v<T>) {
            out = static_cast<T>(v->get<double>());
        } else {
            out = v->get<T>();
        }
    }
    void Bool(const char* name, bool& out) {
        const json* v = Get(name);
        if (!v) return;
        if (!v->is_boolean()) return void(Fail(std::string(name) + " is not true or false"));
        out = v->get<bool>();
    }
    template <class E, std::size_t N>
    void Name(const char* name, E& out, const std::pair<E, const char*> (&names)[N]) {
        const json* v = Get(name);
        if (v && !ValueOf(*v, out, names)) Fail(std::string(name) + " is not a known value");
    }
    bool ok() const { return error_.empty(); }

  private:
    // Later failures are dropped, so the message names the first field that went wrong. The null
    // return lets Get pass it straight on.
    const json* Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return nullptr;
    }
    const json& j_;
    std::string& error_;
};

// Returns nothing: a failure lands in the shared `error`, which ReadRun looks at once at its end.
void ReadSolve(const json& j, SolveResult& s, std::string& error) {
    Fields f(j, error);
    f.Name("verdict", s.verdict, kVerdicts);
    f.Number("furthestZ", s.furthestZ);
    f.Name("why", s.why, kBlockers);
    f.Number("whereZ", s.whereZ);
    f.Number("nodes", s.nodes);
}

// Reading goes on after a failure, so on false `r` may be partly filled. `error` must be empty on
// entry, since its being empty at the end is what counts as success.
bool ReadRun(const json& j, SeedResult& r, std::string& error) {
    Fields f(j, error);
    f.Number("level", r.level);
    f.Number("seed", r.seed);
    f.Number("length", r.length);
    f.Number("frames", r.frames);
    if (const json* p = f.Get("perfect")) ReadSolve(*p, r.perfect, error);
    if (const json* h = f.Get("human")) ReadSolve(*h, r.human, error);
    if (const json* a = f.Get("attempt")) {
        Fields g(*a, error);
        g.Bool("passed", r.attempt.passed);
        g.Bool("stuck", r.attempt.stuck);
        g.Name("cause", r.attempt.cause, kCauses);
        g.Number("deathZ", r.attempt.deathZ);
        g.Number("frames", r.attempt.frames);
        g.Number("lanesChanged", r.attempt.lanesChanged);
        g.Number("jumps", r.attempt.jumps);
    }
    f.Name("attemptHuman", r.attemptHuman, kVerdicts);
    f.Bool("sameTrack", r.sameTrack);
    if (const json* d = f.Get("difficulty")) {
        Fields g(*d, error);
        g.Number("reaction", r.difficulty.reaction);
        g.Number("density", r.difficulty.density);
    }
    return error.empty();
}

// The keys must match those ReadRun asks for; a key renamed on one side only makes each row fail
// as missing.
json RunJson(const SeedResult& r) {
    const AttemptResult& a = r.attempt;
    // Floats go out as doubles, whose shortest text reads back to the same float.
    return {
        {"level", r.level},
        {"seed", r.seed},
        {"length", r.length},
        {"frames", r.frames},
        {"perfect", SolveJson(r.perfect)},
        {"human", SolveJson(r.human)},
        {"attempt",
         {{"passed", a.passed},
          {"stuck", a.stuck},
          {"cause", NameOf(a.cause, kCauses)},
          {"deathZ", a.deathZ},
          {"frames", a.frames},
          {"lanesChanged", a.lanesChanged},
          {"jumps", a.jumps}}},
        {"attemptHuman", NameOf(r.attemptHuman, kVerdicts)},
        {"sameTrack", r.sameTrack},
        {"difficulty", {{"reaction", r.difficulty.reaction}, {"density", r.difficulty.density}}}};
}

}  // namespace

// dump() without an indent puts no line breaks in the text, which is what keeps a run on one line.
std::string SeedResultJson(const SeedResult& r) {
    return RunJson(r).dump();
}

// Pass an empty `error`: text left from an earlier call would make a good line count as failed.
bool ParseSeedResult(std::string_view line, SeedResult& out, std::string& error) {
    // The last argument turns exceptions off, so bad text comes back as a discarded value instead
    // of a throw.
    json j = json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded()) {
        error = "not JSON";
        return false;
    }
    // Clears what an earlier line left in `out`, so old fields cannot mix with a partly read run.
    out = {};
    return ReadRun(j, out, error);
}

std::string ShardJson(const Report& report) {
    const ReportSettings& s = report.settings;
    // Only the header goes through the JSON library. Its closing brace is then cut off so that the
    // runs can be added by hand, one a line.
    std::string out = json{
        {"format", kFormat},
        {"levels", {s.firstLevel, s.lastLevel}},
        {"seeds", s.seeds},
        {"shard", {s.shard, s.shards}},
        {"seconds",
         report.seconds}}.dump();
    // One run a line, so that a slice reads (and diffs) as rows.
    out.pop_back();
    out += ",\"runs\":[\n";
    for (std::size_t i = 0; i < report.runs.size(); ++i) {
        out += SeedResultJson(report.runs[i]);
        // JSON allows no comma after the last element. With no runs the loop is skipped and the
        // array is simply empty.
        out += i + 1 < report.runs.size() ? ",\n" : "\n";
    }
    out += "]}\n";
    return out;
}

// Clears `report` first and fills it as files are read, so after a false return it may hold part
// of the runs and must not be used as a report.
bool MergeShards(const std::vector<std::filesystem::path>& files, Report& report,
                 std::string& error) {
    report = {};
    std::set<int> seen;
    std::set<std::pair<int, std::uint64_t>> pairs;
    bool first = true;
    for (const std::filesystem::path& file : files) {
        std::vector<std::uint8_t> bytes;
        if (!platform::ReadFileBytes(file, bytes, error)) return false;
        json j = json::parse(bytes.begin(), bytes.end(), nullptr, false);
        auto fail = [&](const std::string& why) {
            error = file.string() + ": " + why;
            return false;
        };
        if (j.is_discarded() || !j.is_object()) return fail("not JSON");
        if (j.value("format", "") != kFormat) return fail("not a slice of the report");
        // A missing key becomes null, which fails the kind checks below, so one message covers
        // both missing and malformed headers.
        const json levels = j.value("levels", json()), shard = j.value("shard", json());
        const json seeds = j.value("seeds", json()), runs = j.value("runs", json());
        auto ints = [](const json& v) {
            return v.is_array() && v.size() == 2 && v[0].is_number_integer() &&
                   v[1].is_number_integer();
        };
        if (!ints(levels) || !ints(shard) || !seeds.is_number_integer() || !runs.is_array()) {
            return fail("levels, seeds, shard or runs missing");
        }
        ReportSettings s;
        s.firstLevel = levels[0].get<int>();
        s.lastLevel = levels[1].get<int>();
        s.seeds = seeds.get<int>();
        s.shard = shard[0].get<int>();
        s.shards = shard[1].get<int>();
        // These bounds come before any arithmetic on the header: at least one slice, for instance,
        // keeps the remainder below from dividing by zero.
        if (s.firstLevel < 1 || s.lastLevel < s.firstLevel || s.lastLevel > kMaxReportLevel ||
            s.seeds < 1 || s.seeds > kMaxReportSeeds || s.shards < 1 || s.shard < 1 ||
            s.shard > s.shards) {
            return fail("its range or slice is out of bounds");
        }
        ReportSettings& whole = report.settings;
        // The first file sets the range the others must share. The slice number is left out of the
        // comparison, as it differs from file to file.
        if (first) {
            whole = s;
            first = false;
        } else if (s.firstLevel != whole.firstLevel || s.lastLevel != whole.lastLevel ||
                   s.seeds != whole.seeds || s.shards != whole.shards) {
            return fail("belongs to another report (levels, seeds or number of slices differ)");
        }
        if (!seen.insert(s.shard).second) {
            return fail("slice " + std::to_string(s.shard) + " is there twice");
        }
        // Slices count as run side by side, so the longest time is kept, not the sum: 40 s and 55
        // s merge to 55 s.
        report.seconds = std::max(report.seconds, j.value("seconds", 0.0));
        for (const json& run : runs) {
            SeedResult r;
            std::string why;
            if (!ReadRun(run, r, why)) return fail(why);
            // A seed is its level times 1000 plus its number within the level: level 3, seed 3007
            // gives k = 7. A seed below level times 1000 wraps round to a huge k, which the upper
            // bound rejects.
            const std::uint64_t k = r.seed - static_cast<std::uint64_t>(r.level) * 1000;
            if (r.level < s.firstLevel || r.level > s.lastLevel || k < 1 ||
                k > static_cast<std::uint64_t>(s.seeds)) {
                return fail("a run outside its range (level " + std::to_string(r.level) +
                            ", seed " + std::to_string(r.seed) + ")");
            }
            // The run's place, from 0, when pairs are listed level by level. With first level 1
            // and 10 seeds, level 3 and k = 7 give 2 * 10 + 7 - 1 = 26; of 4 slices that is
            // remainder 2, so slice 3. The product is taken in 64 bits so it cannot overflow an
            // int.
            const std::int64_t p = static_cast<std::int64_t>(r.level - s.firstLevel) * s.seeds +
                                   static_cast<std::int64_t>(k) - 1;
            if (p % s.shards != s.shard - 1) {
                return fail("level " + std::to_string(r.level) + " seed " + std::to_string(r.seed) +
                            " belongs to another slice");
            }
            // A pair belongs to one slice and a slice is accepted once, so a repeat found here
            // lies within a single file.
            if (!pairs.insert({r.level, r.seed}).second) {
                return fail("level " + std::to_string(r.level) + " seed " + std::to_string(r.seed) +
                            " is there twice");
            }
            report.runs.push_back(std::move(r));
        }
    }
    if (first) {
        error = "no slices given";
        return false;
    }
    // Done before the count below so that the message can name the missing slice.
    for (int i = 1; i <= report.settings.shards; ++i) {
        if (!seen.count(i)) {
            error = "slice " + std::to_string(i) + " of " + std::to_string(report.settings.shards) +
                    " is missing";
            return false;
        }
    }
    // The pairs are distinct and within range, so an equal count means that no run is missing.
    if (static_cast<std::int64_t>(pairs.size()) != ReportPairCount(report.settings)) {
        error = "the slices hold " + std::to_string(pairs.size()) + " of the " +
                std::to_string(ReportPairCount(report.settings)) + " runs";
        return false;
    }
    // The merged report stands as slice 1 of 1, like a single run's. This must wait until the
    // checks above have used the real number of slices.
    report.settings.shard = report.settings.shards = 1;
    AssembleReport(report);
    return true;
}
