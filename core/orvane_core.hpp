// Every public header of the logic library.
#pragma once

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/sha256.hpp"
#include "core/foundation/text.hpp"
#include "core/foundation/time.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/activity/trace/snippets.hpp"
#include "core/foundation/raw_value.hpp"
#include "core/activity/trace/tool_category.hpp"
#include "core/activity/trace/tool_trace.hpp"
#include "core/activity/trace/trace_summary.hpp"
#include "core/activity/trace/sensitive_touches.hpp"
