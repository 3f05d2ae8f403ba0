// Internal: the start-up's care of descriptors 0 to 2.
#pragma once

namespace win16::crt {

// Opens each of standard input, output and error that is closed on
// /dev/null, so that the next file the program opens (a run's lock file)
// cannot take its number and receive what is written to it. Call first,
// before anything opens a file.
void OpenClosedStandardDescriptors();

}  // namespace win16::crt
