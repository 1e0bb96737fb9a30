// Detection of the agent tools from one login shell: the probe script, the
// splitting of its output into lines, and the transitions that its lines, its
// end and the installs make to the tools' states. The shell is run by the
// application; here is only what it runs and what its output means.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/agent_tool.hpp"

namespace orvane::ToolProbe {

// Every tool's binary in table order, then "npm", joined with blanks.
[[nodiscard]] std::string nameList();

// Seven lines: a presence line for each name, one after the other, then the
// first line of each tool's --version from parallel subshells (npm is never
// asked), and `wait` until they all end. No line break after the last.
[[nodiscard]] std::string script();

// Splits output into lines on the byte "\n" before any decoding, so a chunk
// ending inside a character or a line loses nothing; the piece after the
// last line break waits for the next chunk. A line that is not UTF-8 is
// dropped.
class LineSplitter {
public:
    [[nodiscard]] std::vector<std::string> feed(std::string_view chunk);

private:
    std::string rest_;
};

// What detection knows; a tool without an entry has never been probed.
struct Detection {
    std::map<std::string, ToolState, std::less<>> states;
    std::optional<bool> npmAvailable;  // absent before and during a probe until its npm line
    bool operator==(const Detection&) const = default;
};

// Which of the two fields a step wrote.
struct Change {
    bool states = false;
    bool npm = false;
    bool operator==(const Change&) const = default;
};

// A probe starts: npm unknown again; a tool never probed is checking, one
// with a state keeps showing it.
Change start(Detection& detection);

// One complete output line: "OV::<binary>::present|missing|version::<text>"
// or "OV::npm::<present|missing>"; anything else changes nothing.
Change applyLine(Detection& detection, std::string_view line);

// The probe ended: tools still checking are missing, npm unknown is false.
Change finish(Detection& detection);

// The shell did not start: as finish, and npm is false in any case.
Change fail(Detection& detection);

// An install starts unless one of the tool runs: false when it does.
[[nodiscard]] bool beginInstall(Detection& detection, std::string_view toolID);

// The install read-back in one login shell: the tool's presence and version
// lines when its executable is on the PATH (a version that never comes
// leaves it present), else its missing line. Start-up files may
// print anything around it, so only a probe line of the tool counts.
[[nodiscard]] std::string readBackScript(const AgentTool& tool);

struct ReadBack {
    bool found = false;
    std::string version;  // the --version line as printed, untrimmed
    bool operator==(const ReadBack&) const = default;
};
// The last probe line of the tool in the output; none: not found.
[[nodiscard]] ReadBack parseReadBack(const AgentTool& tool, std::string_view output);

// The install read-back's answer, whatever the state holds by then: the
// executable's `command -v` status and, when it was found, what its
// --version printed.
void applyReadBack(Detection& detection, std::string_view toolID, bool found, std::string_view versionOutput);

}  // namespace orvane::ToolProbe
