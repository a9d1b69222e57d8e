/*
 * Gives each thread its own EngineContext, created on that thread's first call.
 */
#include "runtime/engine_context.h"

namespace remuvax {

EngineContext& Context() {
  thread_local EngineContext context;
  return context;
}

}  // namespace remuvax
