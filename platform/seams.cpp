/*
 * Holds the installed seams as a borrowed pointer, null until Install.
 */
#include "platform/seams.h"

namespace win16::seams {
namespace {

Seams* g_seams = nullptr;

}  // namespace

Seams* Current() { return g_seams; }
void Install(Seams* seams) { g_seams = seams; }

}  // namespace win16::seams
