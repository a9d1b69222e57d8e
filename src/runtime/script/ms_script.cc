#include "runtime/script/ms_script.h"

#include <memory>
#include <string>

#include "runtime/engine_context.h"
#include "runtime/script/script_engine.h"
#include "runtime/utils_number.h"
#include "runtime/vb_error.h"

namespace remuvax {

// Each block is its lines joined by CR LF, trailing blanks included, no CR LF after the last line.
const std::string_view kBlocIIF =
    "Public Function IIF(expr, truePart, falsePart) \r\n"
    "IF expr Then \r\n"
    "   IIF = truePart  \r\n"
    "ELSE \r\n"
    "   IIF = falsePart \r\n"
    "END IF \r\n"
    "End Function";

const std::string_view kBlocSalaireIndiciaire =
    "Public Function SalaireIndiciaire(nbpoints, indice100) \r\n"
    " SalaireIndiciaire = round(INDICE100 * nbpoints / 100, 2)\r\n"
    " SalaireIndiciaire = SalaireIndiciaire / 0.12\r\n"
    " SalaireIndiciaire = Int(SalaireIndiciaire) / 100\r\n"
    "End Function";

namespace {

// The value the statement's number text has: a literal is unsigned, so its kind (16-bit integer,
// 32-bit integer or double) follows the magnitude, and a minus sign negates it (-32768 is a 32-bit
// integer). A double is the one nearest to the amount.
Variant LiteralOf(Currency montant) {
  int64_t raw = montant.raw();
  if (raw % Currency::kScale == 0) {
    int64_t whole = raw / Currency::kScale;
    int64_t magnitude = whole < 0 ? -whole : whole;
    if (magnitude <= INT16_MAX) return Variant(static_cast<int16_t>(whole));
    if (magnitude <= INT32_MAX) return Variant(static_cast<int32_t>(whole));
  }
  return Variant(montant.ToDouble());
}

}  // namespace

ScriptEngine& MoteurScript() {
  std::shared_ptr<ScriptEngine>& engine = Context().script;
  if (!engine) engine = std::make_shared<ScriptEngine>();
  return *engine;
}

void InitScript() {
  MoteurScript().SetLanguage("VBScript");
  AjouteFonctionsScript();
}

void AjouteFonctionsScript() {
  ScriptEngine& engine = MoteurScript();
  engine.AddCode(kBlocIIF);
  engine.AddCode(kBlocSalaireIndiciaire);
}

void ScriptAffecte(std::string_view nom, Currency montant) {
  // Binding the value directly gives the variable what the statement nom= <text> would, without
  // parsing one statement text per variable and amount.
  MoteurScript().SetVariable(nom, LiteralOf(montant));
}

Currency ScriptEval(std::string_view expression, int32_t decimales) {
  std::optional<VbError> echec;
  return ScriptEval(expression, decimales, echec);
}

Currency ScriptEval(std::string_view expression, int32_t decimales, std::optional<VbError>& echec) {
  echec.reset();
  try {
    // Arrondi refuses a value that is not a number (error 5), and the amount refuses one out of
    // range (error 6): both end as 0, as does a hostile text, which the interpreter's limits stop
    // with an error of its own (string or stack space).
    return Currency::FromDouble(Arrondi(MoteurScript().Eval(expression), decimales));
  } catch (const VbError& e) {
    echec = e;
    return Currency();
  }
}

Currency ScriptEvalMontant(std::string_view expression) { return ScriptEval(expression, 2); }

std::string TexteAffectation(Currency montant) {
  std::string text = montant.ToString();
  if (montant.raw() >= 0) text.insert(text.begin(), ' ');
  return text;
}

}  // namespace remuvax
