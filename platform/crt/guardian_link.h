// Internal: a protected run's side of its guardian (guardian/), the small
// separate program that is the run's lock: it covers the display and holds
// the keyboard and pointer grabs for the whole run, passes input on, and
// starts a new run when one dies. The start-up makes its own process the
// guardian (its parent execs it, the child goes on as the saver), or adopts
// the guardian that started this run; the user layer says when the saver
// window shows; a normal end lets it go.
#pragma once

#include <string>
#include <vector>

namespace win16::guardian {

// Takes over the guardian that started this run (its link is named in
// MARVISTO_GUARDIAN_FD, which is then cleared) and reads from it the stored
// password that the run is protected with, into `password`. True when
// there is one and it said so; a link that says nothing is dropped.
bool Adopt(std::string* password);

// Forks. The parent becomes `program`, the guardian, with the same process
// id (so the caller's process is the lock), handed its end of the link, the
// lock's descriptors `lockFds` (which it keeps and hands on to the runs it
// starts), `saver`, the program it starts them with, and `password` through
// the link. Returns in the child only, true, linked; false, with a word on
// stderr and no child, when that cannot be done (the run must not start).
bool BecomeGuardian(const std::string& program, const std::string& saver, const std::vector<int>& lockFds,
                    const std::string& password);

// Waits up to `waitMs` until the guardian says every monitor is covered and
// the grabs are asked for. False when it did not, or is gone.
bool WaitCovered(int waitMs);

// The saver window showed: the guardian puts its cover directly beneath
// it (a window manager may have stacked the saver below the cover). Once
// per run, and never without a guardian.
void SaverShown();

// The run ended normally (its window is gone): the guardian gives the focus
// back, uncovers and ends with this process's status.
void Ended();

// This run has a guardian, and the link's descriptor (-1 without).
bool Linked();
int LinkFd();

// The link to this run's guardian; a new one is a new process's, and the
// old one's end closes with it.
struct State {
  int link = -1;
  bool shown = false;  // the guardian was told the saver window shows
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State();
};
// This run's (kept in the layer, platform/layer.h; its owner sits apart
// from this file, which speaks POSIX sockets beside the layer's own).
State& LinkState();

}  // namespace win16::guardian
