#pragma once
// The page's tidy requests carried out: plan, run (with its record and
// report) and undo. Requests are taken one at a time.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "organizer/move_file.h"
#include "organizer/org_classes.h"
#include "organizer/org_plan.h"
#include "platform/clock.h"

namespace ostrel {

// Everything a request needs, resolved on the main loop before it starts.
struct TidyRequest {
    std::string op;
    std::vector<OrgScope> scopes;
    std::optional<std::filesystem::path> workspace;
    std::optional<std::filesystem::path> organizer;
    // This computer's id: its runs' records carry it, and undo takes only
    // those (and the records from before records carried one).
    std::string machine;
};

// Moves one file; none on success, else the reason.
using OrgMover = std::function<std::optional<std::string>(const std::string& from, const std::string& to)>;

// The answer for the page: {"kind": "plan"|"run"|"undo", ...}, or {} for any other operation.
Json orgAnswer(const TidyRequest& request, const Clock& clock, const OrgMover& move = orgMoveFile);

// Carries out a plan: every move, the record kept current while it goes,
// the report; answers as a "run". Nothing moves that the record could not
// list first: without an organizer folder, or when the record cannot be
// written, the run stops there and its answer's "error" says why.
Json orgCarryOut(const OrgPlan& plan, const std::optional<std::filesystem::path>& organizer, const Clock& clock,
                 const OrgMover& move = orgMoveFile, const std::string& machine = "");

// The local minute of the run, "2024-03-09-1405", which names its record and report.
std::string orgStamp(std::chrono::system_clock::time_point now);

}  // namespace ostrel
