#pragma once
// A name for this computer that Ostrel may write into a shared folder.
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel {

// 16 hex digits, the same on every run of this computer and different on
// every other. The system's machine id must not leave the machine (anyone
// who sees it can tell the computer's other traces apart), so what is shown
// is a keyed hash of it, as systemd's app-specific ids are: the id is the
// key, Ostrel's own constant the message, and the id cannot be had back.
// The first of `sources` that holds an id is used; without one, a random id
// is made once and kept in `fallback`.
std::string appMachineId(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& fallback);

}  // namespace ostrel
