#include "platform/backend/backend.h"

#include "platform/backend/headless/headless.h"

namespace win16::backend {
namespace {
std::unique_ptr<Backend>& slot() {
  static std::unique_ptr<Backend> b;
  return b;
}
}  // namespace

Backend& Current() {
  if (!slot()) slot() = std::make_unique<headless::Headless>();
  return *slot();
}

void Select(std::unique_ptr<Backend> backend) { slot() = std::move(backend); }

}  // namespace win16::backend
