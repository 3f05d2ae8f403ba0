// The one header the saver code includes: our own 16-bit Windows and Windows
// Sockets interface, shaped like the platform the program was written for.
// Each module declares its part in its own folder; this header gathers them.
//
// Everything lives in namespace win16 and is pulled into the global namespace
// at the end, so saver code reads as it would on the platform. Names that the C
// library also has (rand, atoi, time, socket, send ...) therefore must not be
// mixed with <cstdlib> or <sys/socket.h> in one translation unit of saver code.
#pragma once

#include "platform/types.h"        // integer types, handles, POINT, RECT, MSG
#include "platform/kernel/api.h"   // memory, strings, profile files, resources
#include "platform/user/api.h"     // windows, messages, timers, input, dialogs
#include "platform/gdi/api.h"      // drawing contexts, objects, fonts, text
#include "platform/winsock/api.h"  // Windows Sockets 1.1
#include "platform/crt/api.h"      // the run-time library and WINMAIN

using namespace win16;  // NOLINT(google-global-names-in-headers): the saver code is written against these names
