// Keeps the check's scratch copies of data sets from outliving the check:
// each copy holds a lock file for as long as a process of the check has
// it open; a signal that ends the check removes the copy; and copies left
// by a check that ended otherwise (killed outright, the power lost) are
// removed by the next one, once no process holds them.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace tb::precheck {

// Takes the lock of the scratch tree at root (kept open, inherited by the
// run the check starts) and removes the tree on SIGINT, SIGTERM or SIGHUP
// before the signal ends the process. False when the lock cannot be made.
bool GuardScratchTree(const std::string& root);
// The tree is removed: the signals end the process as before.
void ReleaseScratchTree();

// The run the check started in the tree (0: none any more): a signal ends it
// first, so that nothing writes in the tree while it is removed.
void GuardScratchRun(pid_t run);
// The signals that remove the tree, for a caller that must hold them back
// while it starts the run.
const sigset_t& ScratchSignals();

// Removes the scratch trees named like ours ("tbinspect-XXXXXX") in
// directory whose lock no process holds.
void RemoveStaleScratchTrees(const std::string& directory);

}  // namespace tb::precheck
