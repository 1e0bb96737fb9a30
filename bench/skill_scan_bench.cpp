// The skills scan the configuration panel runs each time it is shown: 1,000
// skill folders (700 of the user's, 300 in plugin versions), warm in the page
// cache, each SKILL.md opened, its header parsed, the list sorted.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/agents/skill_scan.hpp"

namespace {

namespace fs = std::filesystem;

struct Home {
    Home() {
        std::string pattern = (fs::temp_directory_path() / "skills-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = fs::canonical(pattern).string();
        auto skill = [](const std::string& folder, int i) {
            fs::create_directories(folder);
            std::ofstream(folder + "/SKILL.md")
                << "---\nname: Skill " << i << "\ndescription: Does task number " << i
                << " when the user asks for it.\nlicense: MIT\n---\n\n# Skill\n\n"
                << std::string(1500, 'x') << "\n";
        };
        for (int i = 0; i < 700; ++i) skill(root + "/.claude/skills/skill-" + std::to_string(i), i);
        for (int p = 0; p < 10; ++p)
            for (int v = 0; v < 3; ++v)
                for (int i = 0; i < 10; ++i)
                    skill(root + "/.claude/plugins/cache/market/plugin-" + std::to_string(p) + "/1." +
                              std::to_string(v) + ".0/skills/s" + std::to_string(i),
                          700 + p * 30 + v * 10 + i);
    }
    ~Home() { fs::remove_all(root); }
    std::string root;
};

void ScanOf1000SkillFolders(benchmark::State& state) {
    Home home;
    if (orvane::SkillScan::scanSkills(home.root, std::nullopt).size() != 1000) state.SkipWithError("not 1,000 skills");
    for (auto _ : state) benchmark::DoNotOptimize(orvane::SkillScan::scanSkills(home.root, std::nullopt));
}
BENCHMARK(ScanOf1000SkillFolders)->Unit(benchmark::kMillisecond);

}  // namespace
