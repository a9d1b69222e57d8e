// The script host of the payroll computation: the formula engine of this thread, the two script
// functions every formula may call (IIF and SalaireIndiciaire), variable binding and the evaluation
// of formulas to amounts.
#ifndef REMUVAX_RUNTIME_SCRIPT_MS_SCRIPT_H_
#define REMUVAX_RUNTIME_SCRIPT_MS_SCRIPT_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/currency.h"
#include "runtime/vb_error.h"

namespace remuvax {

class ScriptEngine;

// The two blocks of code added by AjouteFonctionsScript, exactly as they are given to the engine.
extern const std::string_view kBlocIIF;
extern const std::string_view kBlocSalaireIndiciaire;

// This thread's engine, created on first use without language or functions.
ScriptEngine& MoteurScript();

// Creates the engine if needed, selects "VBScript" (which discards every variable and added
// function of a previous computation; parsed texts stay cached) and adds the two functions. Raises
// the engine's errors.
void InitScript();

// Adds the IIF block, then the SalaireIndiciaire block. Raises the engine's errors.
void AjouteFonctionsScript();

// Defines the script variable `nom` with the amount, as the statement nom= <amount> would: whole
// amounts become the language's integers, others the double nearest to the amount. Raises the
// engine's errors (a name that is not a variable name, no language selected).
void ScriptAffecte(std::string_view nom, Currency montant);

// The value of the expression rounded half away from zero to `decimales` decimals, as an amount;
// 0 on any failure (syntax, unknown function, run-time error, result not a number, overflow, no
// language selected). Never raises.
Currency ScriptEval(std::string_view expression, int32_t decimales);

// ScriptEval that also hands back, in `echec`, the error that made the evaluation give 0 (left
// empty when it succeeded), so a caller can report a formula the interpreter refused.
Currency ScriptEval(std::string_view expression, int32_t decimales, std::optional<VbError>& echec);

// ScriptEval with 2 decimals.
Currency ScriptEvalMontant(std::string_view expression);

// The text the statement form of ScriptAffecte puts after "=": point decimal, no trailing zeros, a
// leading blank for zero and positive amounts (" 5623.23", "-12.5", " 0").
std::string TexteAffectation(Currency montant);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_SCRIPT_MS_SCRIPT_H_
