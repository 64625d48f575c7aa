#pragma once
// The names Ostrel shares with its users and their other tools: files in the
// workspace folder, keys of the settings files, and how the tidy's records
// name the workspace. Other programs and earlier versions of Ostrel read and
// write them by these names, so they stay as they are whatever the code
// calls the things they name.

namespace ostrel::stored {

// In the workspace folder, relative to it.
inline constexpr const char* kDashboard = "dashboards/command-center.html";
inline constexpr const char* kWorkspaceNotes = "CLAUDE.md";
inline constexpr const char* kTaskInbox = "TASK-INBOX.md";
inline constexpr const char* kTimeLog = "00_ADMIN/time-tracking/corvant-hq-time-log.json";
// Ostrel's own corner of the workspace: its journals, and the tidy's records
// and reports beside the sweeps other tools leave.
inline constexpr const char* kOstrelFolder = "00_ADMIN/ostrel";
inline constexpr const char* kOrganizerFolder = "00_ADMIN/ostrel/organizer";
inline constexpr const char* kSweepPrefix = "inbox-sweep-";

// Keys of the user's choices (defaults.json).
inline constexpr const char* kWorkspaceFolderChoice = "claudeFolder";
inline constexpr const char* kLastSweepSeen = "lastSweepSeen";
// Keys of the application information (info.json).
inline constexpr const char* kPageFileInfo = "TavikWebFile";
inline constexpr const char* kWorkspaceFolderInfo = "TavikClaudeFolder";

// The workspace as the tidy's move records and reports name it.
inline constexpr const char* kWorkspaceLabel = "CLAUDE workspace";
inline constexpr const char* kWorkspaceMovePrefix = "CLAUDE/";
// The tidy's workspace scope as pages before "workspace" name it: a page
// file from an earlier version may still send it.
inline constexpr const char* kEarlierWorkspaceScope = "claude";

}  // namespace ostrel::stored
