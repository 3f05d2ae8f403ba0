// Internal: the layer's state, in one struct with one owner. A module keeps
// its part here, declared in its own internal header, and reaches it through
// layer(); a new Layer is the layer as a new process has it.
#pragma once

#include "platform/crt/crt.h"
#include "platform/crt/guardian_link.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_block.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/profile_failure.h"
#include "platform/user/controls/state.h"
#include "platform/user/dialog.h"
#include "platform/user/focus.h"
#include "platform/user/help.h"
#include "platform/user/hooks.h"
#include "platform/user/input.h"
#include "platform/user/loop.h"
#include "platform/user/menu.h"
#include "platform/user/registered.h"
#include "platform/user/scale.h"
#include "platform/user/timers.h"
#include "platform/user/windows.h"
#include "platform/winsock/winsock_internal.h"

namespace win16 {

struct Layer {
  memory::Heap memory;
  profile::WriteFailure profileWrite;
  crt::State crt;
  guardian::State guardian;
  scale::State scale;
  windows::Table windows;
  focus::State focus;
  input::State input;
  timers::State timers;
  loop::State loop;
  hooks::State hooks;
  menu::State menu;
  registered::State registered;
  dialog::State dialog;
  help::State help;
  controls::State controls;
  gdi::objects::Table gdiObjects;
  gdi::dc::Table dcs;
  gdi::text::BlockCache textBlocks;
  winsock::State winsock;
};

Layer& layer();
// Replaces the layer with a new one; the old one's sockets and links close.
void RenewLayer();

}  // namespace win16
