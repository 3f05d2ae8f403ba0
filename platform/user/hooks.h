// Internal: the hook chain's reset for tests.
#pragma once

namespace win16::hooks {
void Reset();
}
