#pragma once
// Checks made before a run starts, so a run that could not keep its results says so at once
// and ends with a status, instead of playing to nobody.
#include <optional>
#include <string>

#include "cli/options.hpp"
#include "engine/log.hpp"

namespace cli {

// Whether `path` can be written (created, or appended to) now; `why` says why not. A FIFO
// counts as writable: whoever reads it is there later.
bool CanWriteFile(const std::string& path, std::string& why);
// Whether files can be made in `dir`, or in the nearest folder above it that exists, where
// the missing ones would be made. Creates nothing.
bool CanWriteFolder(const std::string& dir, std::string& why);

// `status`, unless what was written to standard output did not all reach it: then one sentence
// on standard error names where it went, and the run failed (kExitFailed, or `status` if that
// already says a failure).
int OutputWritten(int status);

// `status`, unless the session's last save of the stored preferences failed: its changes are
// lost, one sentence on standard error names the file, and the status is the data folder's
// (kExitDataFolder, or `status` if that already says a failure).
int SessionSaved(int status);

// The least serious log lines to show: Info for --verbose, else TARNWICK_LOG ("info",
// "warning", "error"; `env` may be null). Nothing when neither says; `problem` tells of a
// TARNWICK_LOG that names no level.
std::optional<engine::LogLevel> LogLevelFor(const Options& o, const char* env, std::string& problem);

}  // namespace cli
