// Every public header of the logic library.
#pragma once

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/sha256.hpp"
#include "core/foundation/text.hpp"
#include "core/foundation/time.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/activity/trace/snippets.hpp"
#include "core/activity/weekly/shipped_file_stats.hpp"
#include "core/activity/weekly/shipped_scan.hpp"
#include "core/activity/weekly/shipped_git.hpp"
#include "core/activity/weekly/shipped_report.hpp"
#include "core/activity/weekly/shipped_week.hpp"
#include "core/activity/weekly/shipped_persona.hpp"
