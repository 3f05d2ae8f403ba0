// What a protected run on Wayland and its guardian (marvisto-wguard) say to
// each other over a SOCK_SEQPACKET socket pair: one fixed-size message a
// packet, a keymap's descriptor passed beside its message. The guardian
// holds the compositor's input inhibitor and a black overlay on every
// output; the compositor gives it every key and pointer event, which it
// hands on as they came (evdev codes, the compositor's own keymap and
// modifiers), so the run's keyboard code is the same with or without it.
// The guardian's end reads end-of-file when the run's process is gone,
// however it went; a run that ended normally says Ended first. No system
// header here: the platform's own socket names must not meet the system's.
#pragma once

#include <cstdint>

namespace marvisto::wguard {

enum class Kind : uint32_t {
  // Guardian to run.
  Keymap = 1,     // a: its size; the keymap's descriptor comes with it
  Key = 2,        // a: evdev code, b: 1 pressed, 0 let go
  Modifiers = 3,  // a: depressed, b: latched, c: locked, d: group
  Repeat = 4,     // a: keys a second, b: delay in ms
  KeysGone = 5,   // the keyboard left (no key is held any more)
  Pointer = 6,    // a: the output's registry name, b, c: x, y on it
  Button = 7,     // a: evdev button code, b: 1 pressed, 0 let go
  // Run to guardian.
  Shown = 16,     // a surface of the run shows for the first time: go beneath it again
  Ended = 17,     // the run ended normally (its window is gone): uncover, end as it does
};

struct Message {
  Kind kind{};
  uint32_t a = 0, b = 0, c = 0, d = 0;
};

// The run's end of the link, in the environment of a run the guardian starts.
inline constexpr const char* kLinkVariable = "MARVISTO_WAYLAND_LINK";
// The stored (scrambled) password the run started with, as the settings
// file held it then: every saver the guardian starts takes it from here, so
// a password written into the file during the lock opens nothing.
inline constexpr const char* kPasswordVariable = "MARVISTO_WAYLAND_PASSWORD";
// The guardian's program name, short enough for the process name (15
// characters), so `pkill -x` finds it.
inline constexpr const char* kProgram = "marvisto-wguard";

// Sends `m`, with `fd` beside it when it is not -1. False when the other
// end is gone or the socket is full (a run that does not read its input
// loses it; the guardian never waits for it).
bool Send(int link, const Message& m, int fd = -1);

enum class Got { Message, Nothing, Gone };

// Takes one message without waiting; `*fd` is the descriptor that came
// with it, or -1 (and is closed by the caller).
Got Receive(int link, Message* m, int* fd);

}  // namespace marvisto::wguard
