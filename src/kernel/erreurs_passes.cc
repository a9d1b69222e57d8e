// The two error modes of the passes, written once. The upper pass keeps going after a failing
// statement group (its payslip is still worth showing, the message says what went wrong), except
// after a failed database statement, which fails the payslip; the two later passes stop at their
// first error and return their code, so the payslip is not stored.
#include <memory>
#include <string>
#include <utility>

#include "driver/calc.h"
#include "reference/bulletin.h"
#include "runtime/engine_context.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

constexpr const char* kCrlf = "\r\n";

// The item as the message shows it: the number with its leading blank, or a text key as it is.
std::string RubriqueDuMessage(const Variant& rubrique) {
  if (rubrique.IsString() && !rubrique.IsNumeric()) return rubrique.string_value();
  return StrOf(rubrique.ToDouble());
}

}  // namespace

std::string Calc::TexteErreurPasse(const char* passe, const std::string& description) const {
  return std::string("Erreur ") + passe + " " + kCrlf + "Rubrique" +
         RubriqueDuMessage(mNoRubrique) + kCrlf + " Fonction " + mNomProcedure + kCrlf +
         description;
}

bool Calc::ReprendSurErreur(const char* etape, const std::function<void()>& groupe) {
  std::string nomAvant = mNomProcedure;
  try {
    groupe();
    return true;
  } catch (const VbError& err) {
    const std::string texte = TexteErreurPasse("Calcule_Haut", err.description());
    // The failed procedure was named; the pass goes on under the name it had before the group.
    mNomProcedure = std::move(nomAvant);
    Context().last_error = texte;
    EcritLog(0, std::string("Calcule_Haut étape ") + etape + " : " + texte);
    AjouteAuxMessages(texte);
    // A failed statement is not a group's error the payslip can go on without: what it read would
    // stand for "nothing". Logged, it then fails the payslip.
    if (EchecRequete(err)) throw;
    return false;
  }
}

void Calc::AjouteAuxMessages(const std::string& texte) {
  AjouteMessage(texte, 0, 0);
  // The engine never shows a message box, so the message above alone would reach nobody: the
  // payslip's comment keeps it too, and a later comment of kind 1 does not replace it.
  if (!mBulletin) mBulletin = std::make_shared<clsBulletin>();
  mBulletin->AjouteSignalement(texte);
}

int16_t Calc::ArreteSurErreur(const char* passe, int16_t code_erreur,
                              const std::function<void()>& chaine) {
  // An error outside every named procedure names the pass, not a step of the pass before it.
  mNomProcedure = passe;
  try {
    chaine();
    return 0;
  } catch (const VbError& err) {
    const std::string texte = TexteErreurPasse(passe, err.description());
    Context().last_error = texte;
    EcritLog(0, texte);
    return code_erreur;
  }
}

}  // namespace remuvax
