/*
 * Keeps the one Layer, built at first use; renewing destroys the old one, so references from
 * layer() must not outlive it.
 */
#include "platform/layer.h"

#include <memory>

namespace win16 {
namespace {

std::unique_ptr<Layer>& slot() {
  static std::unique_ptr<Layer> layer;
  return layer;
}

}  // namespace

Layer& layer() {
  if (!slot()) slot() = std::make_unique<Layer>();
  return *slot();
}

void RenewLayer() { slot() = std::make_unique<Layer>(); }

guardian::State& guardian::LinkState() { return layer().guardian; }

}  // namespace win16
