// Every public header of the logic library.
#pragma once

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/sha256.hpp"
#include "core/foundation/text.hpp"
#include "core/foundation/time.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/activity/trace/snippets.hpp"
#include "core/foundation/internet_date.hpp"
#include "core/activity/usage/quota_window.hpp"
#include "core/activity/usage/claude_quota.hpp"
#include "core/activity/usage/codex_quota.hpp"
#include "core/activity/usage/cost_records.hpp"
#include "core/activity/usage/agent_cost.hpp"
#include "core/activity/usage/codex_picker.hpp"
