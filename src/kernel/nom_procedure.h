// The running procedure's name in mNomProcedure, for the time the procedure runs.
#ifndef REMUVAX_KERNEL_NOM_PROCEDURE_H_
#define REMUVAX_KERNEL_NOM_PROCEDURE_H_

#include <exception>
#include <string>
#include <utility>

namespace remuvax {

// Stores a procedure's name on entry, so that an error raised inside it names it. When the
// procedure returns, the caller's name is back: a pass's error text then names the step or
// procedure that failed, never a helper that had already returned (the item reader's article-group
// lookup, run for every item read, would otherwise be named by every later error). While an error
// unwinds, the innermost name stays for the pass's error text.
class NomProcedure {
 public:
  NomProcedure(std::string& champ, const char* nom)
      : champ_(champ), appelant_(std::move(champ)), erreurs_(std::uncaught_exceptions()) {
    champ_ = nom;
  }
  ~NomProcedure() {
    if (std::uncaught_exceptions() == erreurs_) champ_ = std::move(appelant_);
  }
  NomProcedure(const NomProcedure&) = delete;
  NomProcedure& operator=(const NomProcedure&) = delete;

 private:
  std::string& champ_;
  std::string appelant_;
  int erreurs_;
};

}  // namespace remuvax

#endif  // REMUVAX_KERNEL_NOM_PROCEDURE_H_
