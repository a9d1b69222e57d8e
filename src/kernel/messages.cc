// Messages raised during a payslip. A kind-1 message becomes the payslip's comment, after the
// reports raised so far.
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "kernel/outils_lignes.h"
#include "reference/bulletin.h"
#include "runtime/cle_rubrique.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/vb_error.h"

namespace remuvax {

int16_t Calc::AjouteMessage(const std::string& message, int16_t type, int16_t noBox) {
  if (message.empty()) return 0;
  // No message box on a server: the log keeps what it would have shown.
  if (noBox == 0 && mNoBox != 1) EcritLog(1, "Message : " + message);
  if (type == 1) {
    if (!mBulletin) mBulletin = std::make_shared<clsBulletin>();
    // The comment replaces the one before it; what the load and the passes reported stays in
    // front of it, so that the host still reads why an entry was left out.
    mBulletin->RemplaceCommentaire(message);
  }
  return 0;
}

void Calc::SignaleAuBulletin(const std::string& texte) {
  EcritLog(0, texte);
  AjouteAuxMessages(texte);
}

void Calc::SignaleSaisieNonValorisee(const Variant& rubrique, Currency base, Currency montant) {
  SignaleAuBulletin("Rubrique " + TexteCle(rubrique) + " : la saisie (base " +
                    Variant(base).ToText() + ", montant " + Variant(montant).ToText() +
                    ") n'a pas été valorisée");
}

void Calc::SignaleUneFois(const std::string& cle, const std::string& texte) {
  if (mSignalementsJournalises.insert(cle).second) EcritLog(0, texte);
  if (mSignalementsDits.insert(cle).second) AjouteAuxMessages(texte);
}

void Calc::SignaleFormuleEnEchec(const std::string& formule, const VbError& cause) {
  const std::string rubrique = TexteCle(mNoRubrique);
  const std::string texte =
      "Situation " + std::to_string(mIdSitu) + " : rubrique " + rubrique + " : la formule \"" +
      lignes::TexteCite(formule) + "\" ne peut pas être évaluée (erreur " +
      std::to_string(cause.number()) + " : " + cause.description() + "), elle vaut 0";
  SignaleUneFois("formule " + rubrique, texte);
}

void Calc::Commentaire(Currency rubrique, const std::string& libelle, int16_t cellule) {
  const Currency limite = mRubT4;
  const Currency precedent = CumulMoisPrec(cellule);
  const Currency zero;
  const std::string crlf = "\r\n";
  // The limit is written as the language's Str writes it; the item and the amounts as plain text.
  const std::string v = StrOf(limite);
  const std::string rub = Variant(rubrique).ToText();
  const std::string prec = Variant(precedent).ToText();
  Currency ecart;
  std::string texte;
  if (limite < lignes::Entier(100)) {
    if (precedent == zero) return;
    ecart = ArrondiPair((mMontant - precedent) * lignes::Entier(100) / precedent, 2, false);
    if (ecart < zero) ecart = -ecart;
    texte = "      Diffère de plus de " + v + "%" + crlf + "   (Valeur4 de la rubrique " + rub +
            ")" + crlf + crlf + " du salaire du mois précédent" + crlf + "            " + prec +
            " Euros";
    if (ecart <= limite) ecart = zero;
  } else if (limite < lignes::Entier(1000)) {
    if (precedent == zero) return;
    ecart = ArrondiPair(mMontant - precedent, 2, false);
    if (ecart < zero) ecart = -ecart;
    texte = "   Diffère de plus de " + v + " Euros" + crlf + "   (Valeur4 de la rubrique " + rub +
            ")" + crlf + crlf + " par rapport au salaire du mois" + crlf + "  précédent " + prec +
            " Euros";
    if (ecart <= limite) ecart = zero;
  } else if (mMontant > limite) {
    ecart = limite;
    texte = " est supérieur au plafond de" + v + " Euros " + crlf +
            "  défini en Valeur4 de la rubrique " + rub;
  }
  if (ecart <= zero) return;
  // The employee's number: nothing else fills the engine's own field.
  const std::string matricule = mAgent ? mAgent->mMATRICULE : mMatricule;
  mDetail = "            Matricule " + matricule + crlf + "  Le " + libelle + " de " +
            Variant(mMontant).ToText() + " Euros" + crlf + crlf + texte;
  AjouteMessage(mDetail, 0, 0);
}

}  // namespace remuvax
