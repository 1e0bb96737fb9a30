// Every public header of the logic library.
#pragma once

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/sha256.hpp"
#include "core/foundation/text.hpp"
#include "core/foundation/time.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/activity/trace/snippets.hpp"
#include "core/activity/terminal/approval_policy.hpp"
#include "core/activity/limits/reset_date.hpp"
#include "core/activity/limits/rate_limit_block.hpp"
#include "core/activity/limits/terminal_limits.hpp"
#include "core/activity/limits/auto_resume.hpp"
#include "core/activity/limits/transcript_limits.hpp"
