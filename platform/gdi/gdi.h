// Internal: GDI as a whole, for the layer's reset between tests.
#pragma once

namespace win16::gdi {

// No contexts, and no objects but the stock ones. Realized fonts stay cached:
// they are the same for every test.
void Reset();

}  // namespace win16::gdi
