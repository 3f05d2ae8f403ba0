// A fresh case inside a test that goes through a table of them: the layer
// and the saver's globals as the test main starts every case, watchdog on.
#pragma once

void StartFreshCase();
