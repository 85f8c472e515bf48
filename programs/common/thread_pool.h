// Work on several threads at once: a pass calls a function for every index
// on a number of threads, which a program may keep from one pass to the next.
#pragma once

#include <cstddef>
#include <functional>

namespace propsim_tools {

// Called after each piece of work ends with the number done so far and the
// total; calls never overlap.
using progress_report = std::function<void(std::size_t done, std::size_t total)>;

// Calls work(i) for every i below `count`, `threads` at a time, starting
// them in rising order. With a `window`, none starts more than that many
// places past the first one not finished, so that whatever waits on the
// ones before it stays bounded; 0 sets no bound. An exception in any call
// stops new ones from starting and is rethrown here, after every thread has
// stopped.
void for_each_in_parallel(std::size_t count, unsigned threads, std::size_t window,
                          const std::function<void(std::size_t)>& work,
                          const progress_report& progress);

// From now on, the threads of one parallel pass wait for the next instead of
// ending, until the process ends: starting and joining a pass's threads costs
// as much as a small pass's work, and a batch makes two passes (its files and
// runs, then the summary's last tables). For a program of this project, which
// lives for one command; a library in a host's process leaves it off, so that
// no thread of its own outlives a call (a host that forks would hand its
// child threads the child does not have).
void keep_threads_between_passes();

// Where threads are kept: starts those a pass on `threads` threads uses, in
// the background, for a caller that has work of its own to do before the
// pass (starting fourteen threads one after another takes about 1 ms).
void start_kept_threads(unsigned threads);

// The number of threads to use when none is asked for: one per core.
unsigned default_thread_count();

}  // namespace propsim_tools
