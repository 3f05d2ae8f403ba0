/*
 * Prepares WINMAIN's arguments, runs it, and afterwards reports a properly ended run to the
 * guardian.
 */
#include "platform/crt/start.h"

#include <string>

#include "platform/crt/guardian_link.h"
#include "platform/user/loop.h"

namespace win16::crt {

CommandLine CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  // 127 characters and the terminator fill the 128-byte text exactly.
  if (tail.size() > 127) tail.resize(127);
  CommandLine line;
  lstrcpyn(line.text, tail.c_str(), sizeof line.text);
  return line;
}

INT EnterWinMain(LPSTR cmdLine, bool anotherRun) {
  const INT code = WINMAIN(kInstance, anotherRun ? kPreviousInstance : 0, cmdLine, SW_SHOWNORMAL);
  // The delivered quit decides this, not the exit code.
  if (loop::QuitDelivered()) guardian::Ended();
  return code;
}

}  // namespace win16::crt
