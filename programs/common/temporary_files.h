// The temporary copies of outputs (written beside their target, renamed over
// it once complete), known to the process so that a signal that ends it
// leaves none of them behind.
#pragma once

#include <string>

namespace propsim_tools {

// Creates and opens a new file from `pattern`, whose last six characters
// are XXXXXX (replaced in place, as mkostemp does), and keeps its name for
// removal. The descriptor, or -1 with errno set.
int create_temporary_file(std::string& pattern);

// The file has been renamed into place: it is no longer removed.
void forget_temporary_file(const std::string& path);

// Removes the file now, and forgets it.
void remove_temporary_file(const std::string& path);

// From now on SIGTERM, SIGINT and SIGHUP remove every temporary file and
// then end the process as the signal would by default (its status says
// which signal). The signals are blocked in this thread, and so in every
// thread started after it, and taken by a thread of their own: call it
// before any other thread starts.
void remove_temporary_files_on_signals();

}  // namespace propsim_tools
