// Internal: the generated client code of the protocols the backend speaks.
#pragma once

#include "wlr-input-inhibitor-unstable-v1-client.h"
#include "xdg-shell-client.h"
// The layer-shell header names a parameter `namespace`, which C++ reserves.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client.h"
#undef namespace
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
