// One keystroke in the skills search: 1,000 skills (names, descriptions with
// accents, 20 groups) filtered and grouped for queries of growing length;
// and the folding of the whole list, which runs once per reload.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/agents/skill_filter.hpp"

namespace {

using namespace orvane;

std::vector<InstalledSkill> makeSkills() {
    std::vector<InstalledSkill> skills;
    for (int i = 0; i < 1000; ++i) {
        const std::string path = "/home/u/.claude/skills/skill-" + std::to_string(i);
        // Skills 0 to 399 share one group, 400 to 499 another, and the last 500 spread by
        // remainder over 18 plugin groups: skill 500 lands in plugin-14.
        const std::string group = i < 400 ? "Perso" : i < 500 ? "Projet" : "plugin-" + std::to_string(i % 18);
        // Each name holds the two-byte degree sign, and every seventh, 143 in all, an accented
        // word too.
        skills.push_back({path, "Skill n\xC2\xB0" + std::to_string(i) + (i % 7 == 0 ? " r\xC3\xA9sum\xC3\xA9" : " deploy"),
                          "Does task number " + std::to_string(i) +
                              " when the user asks for it, with caf\xC3\xA9 and na\xC3\xAFve text to fold.",
                          path, group});
    }
    return skills;
}

// Built on the first call and then shared, so the index and the grouping work from the same list.
const std::vector<InstalledSkill>& skills() {
    static const std::vector<InstalledSkill> list = makeSkills();
    return list;
}

void BM_SkillFilterKeystroke(benchmark::State& state) {
    // Folding is done before the loop, so the timed part is matching and grouping alone.
    const SkillFilter::Index index(skills(), "fr");
    const std::string queries[] = {"r", "R\xC3\xA9", "R\xC3\xA9sum", "TASK 99", "no such skill at all"};
    const std::string& query = queries[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        const auto passing = index.matches(query);
        auto groups = SkillFilter::groups(skills(), passing);
        benchmark::DoNotOptimize(groups);
    }
}
// One run for each query: the range includes both ends, and an argument above 4 would read past
// the five queries.
BENCHMARK(BM_SkillFilterKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_SkillFilterIndex(benchmark::State& state) {
    for (auto _ : state) {
        SkillFilter::Index index(skills(), "fr");
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_SkillFilterIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
