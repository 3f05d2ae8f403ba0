// Internal: a protected run's side of its guardian (guardian/), the small
// separate program that keeps the display covered and grabbed if the run's
// process dies, and starts a new run. The start-up starts the guardian, or
// adopts the one that started this run; the user layer hands the grabs
// over before the saver window first shows; a normal end lets it go.
#pragma once

#include <string>
#include <vector>

namespace win16::guardian {

// Takes over the guardian that started this run (its link is named in
// MARVISTO_GUARDIAN_FD, which is then cleared). True when there is one.
bool Adopt();

// Starts `program` to watch this run: it is handed its end of the link,
// the lock's descriptors `lockFds` (which it keeps and hands on to the runs
// it starts) and `saver`, the program it starts them with. False, with a
// word on stderr, when it cannot be started.
bool Start(const std::string& program, const std::string& saver, const std::vector<int>& lockFds);

// Waits up to `waitMs` until the guardian this run started says every
// monitor is covered, so the saver's windows are mapped above its cover.
void WaitCovered(int waitMs);

// Right after the saver window first showed: the guardian puts its cover
// directly beneath it (a window manager may have stacked the saver below
// the cover) and lets go of the grabs it holds since a run died, parking
// the focus on its cover, and says so (waited for up to `waitMs`). True
// when that happened now, and the saver is to take the grabs; once per
// run, and never without a guardian.
bool SaverShown(int waitMs = 2000);

// The run ended normally (its window is gone): the guardian uncovers and ends.
void Ended();

// This run has a guardian.
bool Linked();

// The link to this run's guardian; a new one is a new process's, and the
// old one's end closes with it.
struct State {
  int link = -1;
  bool started = false;     // by this run, which waits for its cover
  bool handedOver = false;  // the grabs were asked for
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State();
};
// This run's (kept in the layer, platform/layer.h; its owner sits apart
// from this file, which speaks POSIX sockets beside the layer's own).
State& LinkState();

}  // namespace win16::guardian
