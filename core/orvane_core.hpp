// Every public header of the logic library.
#pragma once

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/sha256.hpp"
#include "core/foundation/text.hpp"
#include "core/foundation/time.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/activity/trace/snippets.hpp"
#include "core/activity/transcripts/transcript_reading.hpp"
#include "core/activity/transcripts/claude_transcript.hpp"
#include "core/activity/transcripts/tab_title.hpp"
#include "core/activity/transcripts/codex_transcript.hpp"
#include "core/activity/terminal/ansi.hpp"
#include "core/activity/terminal/terminal_output_scanner.hpp"
#include "core/activity/terminal/agent_status_rule.hpp"
