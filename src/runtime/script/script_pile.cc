#include "runtime/script/script_pile.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

namespace remuvax {
namespace {

struct BornesPile {
  bool lues = false;
  bool connues = false;
  uintptr_t bas = 0;  // lowest address of the stack, which grows downwards
  size_t reserve = kReservePileScript;
};

thread_local BornesPile t_bornes;

void LitBornes(BornesPile& b) {
  b.lues = true;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* adresse = nullptr;
  size_t taille = 0;
  if (pthread_attr_getstack(&attr, &adresse, &taille) == 0 && taille > 0) {
    b.bas = reinterpret_cast<uintptr_t>(adresse);
    // A thread with a very small stack keeps a quarter of it.
    b.reserve = std::min(kReservePileScript, taille / 4);
    b.connues = true;
  }
  pthread_attr_destroy(&attr);
}

}  // namespace

bool PileScriptPresquePleine() {
  BornesPile& b = t_bornes;
  if (!b.lues) LitBornes(b);
  if (!b.connues) return false;
  // The frame address is the machine stack's even under the address sanitizer, whose fake stack
  // holds only the locals whose address is taken.
  auto ici = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return ici < b.bas + b.reserve;
}

}  // namespace remuvax
