// The kernel's share of a payslip's working state: the pay item being processed, the line being
// built, the computed-line count, the cumulative cells and the running totals the line writers
// keep. Every pass reads and writes these through the kernel (LireRUBTab, RazLigne, LigneEcrit and
// the line writers); the resets clear them with their lifetime group (calc_state.h).
//
// Rule for every field of the working-state records (this file, etat_haut.h, report_haut_charges.h,
// etat_charges.h, report_charges_bas.h, etat_bas.h): its comment names the step or routine that
// sets it and those that read it, so a reader can follow a value from where it is made to where it
// is used. A field that only one step uses says so.
#ifndef REMUVAX_DRIVER_ETAT_NOYAU_H_
#define REMUVAX_DRIVER_ETAT_NOYAU_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "driver/capacites.h"
#include "runtime/currency.h"
#include "runtime/tab.h"
#include "runtime/variant.h"

namespace remuvax {

// The pay item being processed. LireRUBTab sets every field below from the catalogue item (rates
// divided by 100), except mNoRubrique, mRubLibVar and mArticleLigne; the fields then stay until the
// next LireRUBTab or a reset. Read by the line writers (LigneEcrit and the writers by kind), the
// method interpreters (which search mRubCodes) and every step that prices the item.
struct RubriqueCourante {
  // Key of the item (a number or a text): set by the step that chooses the item, before LireRUBTab;
  // read by LigneEcrit (the line's item), the error texts and every rule that tests the item.
  Variant mNoRubrique;
  // Label: the catalogue label, or mRubLibVar when set, its "#" mask cut off; read by LigneEcrit
  // (the line's label) and the steps that append to it. Empty for an item the catalogue lacks.
  std::string mRubLibelle;
  // Employee rate TOUV / 100 (after the standing element's 37 override): read by the steps that
  // price the worker side.
  Currency mRubTOUV;
  // Employer rate TPAT / 100 (after the 36 override): read by the steps that price the employer
  // side.
  Currency mRubTPAT;
  // Values 3 and 4 and the provident rate, each / 100: read by the rules (T4 is also the variation
  // limit of Commentaire and the cell-76 ratio of LigneEcrit, which may rewrite it).
  Currency mRubT3;
  Currency mRubT4;
  Currency mRubPREV;
  // Input and print codes as stored: read by the entered-variable steps.
  std::string mRubSAISIE;
  // Input type: first character of SAISIE, or the method "5" to "8" itself; read by the
  // entered-variable dispatch.
  std::string mRubTypeSaisie;
  // Amount type and direction; a leading "H" is stored as "N": read by the writers (sign, "P"/"D")
  // and LigneEcrit (cell 84, article).
  std::string mRubTTYPE;
  // Budget article after the group, validity and wildcard rules: read by the steps that need it.
  std::string mRubArticle;
  // Cumulative cells of the worker amount, the employer amount and the base (0: none): read by
  // LigneEcrit, which clears ZO and ZP; the passes may set them before writing.
  int16_t mRubZO = 0;
  int16_t mRubZP = 0;
  int16_t mRubZB = 0;
  // Contribution fund code, as stored: read by the contribution steps.
  std::string mRubFOUR;
  // Running-total flags, 15 characters ("000000000000000" when blank or by the "+TIT"/"-TIT" rule):
  // read and consumed by MajCumulsLigne.
  std::string mRubBCOT;
  // URSSAF code, as stored: read by the contribution steps.
  std::string mRubURSSAF;
  // Values 6 to 10 as stored (not divided): read by the rules that use them.
  Currency mRubVAL6;
  Currency mRubVAL7;
  Currency mRubVAL8;
  Currency mRubVAL9;
  Currency mRubVAL10;
  // Linked item, 0 when linked to itself or to an item that names a base of its own (then
  // mRubBASEREF): read by the steps that write the linked line.
  int16_t mRubRUBLIE = 0;
  // Base reference: as stored, or "1210", "2201", "2251", "2281", "11092" by the link rule; read by
  // the steps that take the base of another item.
  std::string mRubBASEREF;
  int16_t mRubBASEREFNEG = 0;  // as stored; read with mRubBASEREF
  // Method texts, upper-cased and trimmed (METHODE emptied when it is an input type "5" to "8"):
  // read by the formula and keyword methods.
  std::string mRubMETHODE;
  std::string mRubMETHODE2;
  // The item's method text, METHODE & " " & METHODE2 upper-cased and trimmed: searched by every
  // method interpreter and writer ("-UC", "COMM", "IMP", "MOIS=", "+TIT" ...); "MOIS=" empties it.
  std::string mRubCodes;
  // Position code, keyword, sort code and observation, as stored: read by the writers (POSRUB "B",
  // "W"), the keyword methods (OBS2) and the line queries.
  std::string mRubPOSRUB;
  // Rounding mask: "" on entry, then ORDRE, then the label's "#" run; read by ArrondiSelonMasque.
  std::string mRubORDRE;
  std::string mRubMOTCLE;
  std::string mRubTRIERUB;
  int16_t mRubNUMEDIT = 0;  // edition number, as stored
  std::string mRubOBS2;
  // Label that replaces the catalogue's: set by the step that prices the item before LireRUBTab,
  // cleared by RazLigne; read by LireRUBTab.
  std::string mRubLibVar;
  // Article of the line being written: set by LigneEcrit from the article slot; read by
  // FonctionWrite_5; cleared by RazLigne.
  std::string mArticleLigne;
  // Hours cell, 14 for an "H" item, else 0: read and cleared by LigneEcrit.
  int16_t mRubZHeures = 0;
  // Rank of the item's 8-character slot in mArticleTaxe (2 when it has no article of 3 characters):
  // read and adjusted by LigneEcrit and the writers.
  int16_t mRangArticleTaxe = 0;
};

// The payslip line being built: set by the step that prices the current item, cleared by RazLigne;
// read by LigneEcrit and the line writers, which store it in the computed-line table.
struct LigneEnCours {
  Currency mBase;
  double mTaux = 0;
  Currency mMontant;
  // Multipliers of the worker amount at writing (1 or -1): set to 1 by RazLigne and the resets, to
  // -1 by MajCumulsLigne from the item's TTYPE and to 1 by the keyword "TAUX"; read by LigneEcrit.
  Currency mCoefMontant = Currency::FromRaw(Currency::kScale);
  int16_t mSigneMontant = 1;
  Currency mMontantPat;
  Currency mBasePat;
  Currency mTauxPat;
  double mDtDebut = 0;
  double mDtFin = 0;
  double mDtDebutRegul = 0;
  double mDtFinRegul = 0;
  int16_t mTopPeriode = 0;
  int32_t mLigneDivers = 0;
  // Function and cost-centre texts of an entered variable's line: set by the lower pass's take-back
  // of the entered variables; cleared by the contributions pass's line resets. No writer stores
  // them in the computed line.
  std::string mLigneTexte1;
  std::string mLigneTexte2;
  // Detail text of a message: set by Commentaire and MethodeLG; the back pay (CalculRappelSFT,
  // CalculRappelPoints) adds its month lines to it. Posted by the same.
  std::string mDetail;
  Currency mValMethodeR;
  int16_t mTopPlafonne = 0;
  Currency mMontantSigne;
  // 1 (or 2) when the line's amount belongs to the strike total: set by the step that prices the
  // line; read and cleared by EcritLigne, read by EcritLignePatronale (1: prorate the line).
  int16_t mModeProrata = 0;
  // Reference amount of the day and hour fractions: set by MethodeLG ("/30", "/60" ...); read by
  // EcritLigneJoursHeures.
  Currency mMontantRef;
  // Days paid at another index: amount, days and index of that part of the month. Set by the
  // previous-index lines of the upper pass; read by EcritLigne (label, companion line through
  // LibelleJoursIndice) and LigneEcrit (base and rate), cleared by EcritLigne and
  // LibelleJoursIndice.
  Currency mArgJoursIndice0;
  Currency mArgJoursIndice1;
  Currency mArgJoursIndice2;
};

// One pay item's stored lines of the year's earlier payslips, as the formulas name them (R_AN_,
// R_PR_, B_AN_, B_PR_, P_AN_, P_PR_): read once per payslip and item by the formula binding.
struct HistoriqueRubrique {
  bool lu = false;           // false: the query failed; the six variables stay undefined
  Currency montantOuvAnnee;  // R_AN_: worker amounts of the year, the current period left out
  Currency montantOuvPrec;   // R_PR_: worker amount of the previous period
  Currency baseAnnee;        // B_AN_: worker base, or employer base when the worker base is 0
  Currency basePrec;         // B_PR_
  Currency montantPatAnnee;  // P_AN_: employer amounts
  Currency montantPatPrec;   // P_PR_
};

// The computed-line count, the cumulative cells and the running totals.
struct EtatNoyau {
  // Set by FonctionWrite_5 (through LigneEcrit); read by the line queries, the payslip record and
  // the accessors. Lines 1..mNbLignes of the computed-line table are this payslip's.
  int16_t mNbLignes = 0;
  // Cumulative cell k = column C(400 + k). Set by LigneEcrit at the cells the item names and by the
  // passes' own adjustments; read by every later step, CalculTotauxT4, the payslip record.
  Tab<Currency, kDerniereCellule> mCumul{};
  // Working totals 1..15: set by LigneEcrit (flags of mRubBCOT) and by the steps that fill a total
  // directly (upper pass, status 9: total 3); read by the steps that price on them.
  Tab<Currency, 15> mTotauxTravail{};
  // Running totals of the worker and employer amounts of all lines written so far: set by
  // LigneEcrit; read by the upper pass (steps O, S, the grouped line) and the lower pass (net pay).
  Currency mTotalMontantOuv;
  Currency mTotalMontantPat;
  // Kind-3 lines on cells 27 and 28: set by LigneEcrit; read by the lower pass's taxable split.
  Currency mTotalCotis27;
  Currency mTotalCotis28;
  // Year-to-date totals 1 to 14 (hours, social-security and capped bases, gross pay, cell 204,
  // benefits in kind, employer charges), this month and with the year before it: set by
  // CalculTotauxT4 at the end of the lower pass; no step reads them back yet.
  Tab<Currency, 14> mCumulsAnnee{};
  // Employer rate of item 111 when it carries an employer amount: set by Stocke_T4Charges; read by
  // the contributions pass's employer-share groups.
  Currency mTauxPatT4;
  // 1 once item 1461 took cells 46 and 67: set by Stocke_T4Charges and the entered-method
  // interpreters; read by the contributions pass's CSG group.
  int16_t mTopRub1461 = 0;
  // Hours balances of this month (acquired, used, entered balance), for the rest hours (A: items
  // 1914, 1963, 1964), the reduced-time hours (B: 1965, 1966, 1916) and the training rights (1917,
  // 1967): set by the lower pass's take-back of the entered variables (mCumulPlafA1 also by
  // MajCumulsLigne); read by CotisPlafonneeA, CotisPlafonneeB and CalcEcartCumuls. An entered
  // balance whose text starts with 999 resets the balance.
  Currency mCumulPlafA2;
  Currency mCumulPlafA3;
  Currency mCumulPlafB1;
  Currency mCumulPlafB2;
  Currency mCumulPlafB3;
  Currency mCumulEcart;
  Currency mCumulEcart2;
  // Hours entered for items 1209 and 1210 (weekly or monthly): set by the entered-method
  // interpreters and the contributions pass's intake; converted to monthly hours by CalcHS_Hebdo;
  // read by the contributions pass's hours items and the lower pass's exemption lines 1209, 1210.
  Currency mValRub1209;
  Currency mValRub1210;
  // Hourly minimum wage, value 1 of catalogue item 1: set by the options of the fixed pay items;
  // read by CalcHS_Hebdo (hours of item 1210), the reductions, the formula variables and the lower
  // pass's item 1210 line (its hourly value).
  Currency mCoefOption;
  // Formula of the current item after its spacing is normalised: set by the formula binding; read
  // by the formula methods.
  std::string mFormule;
  // Pass digit of the standing element being processed: set by the standing-element method table;
  // read by the keyword methods (which rely on the value an earlier step left).
  int16_t mPassageRub = 0;
  // Method number (characters 2-3 of the element's code): set by the standing-element method
  // table; read by the element's method.
  int16_t mSousCode = 0;
  // 1 when a base code of the first group matched: set and cleared by the base codes of the
  // contributions pass; read by the same routine and the step that writes the element's line.
  int16_t mTopCodeBase = 0;

  // Fields the line writers keep.
  // Strike deductions so far (script variable GREVE): set by EcritLigne (lines with mModeProrata),
  // ProrataLigne, MajCumulsLigne (BCOT position 2 "A") and LibelleJoursIndice; read by the formula
  // binding and the lower pass.
  Currency mMontantGreve;
  // Amounts of the prorated lines before proration: set by ProrataLigne (mode 1); read by the lower
  // pass.
  Currency mMontantGreveBrut;
  // Days or hours of the full month and the part not paid: set by the steps that prepare a
  // prorated line; read by ProrataLigne.
  Currency mProrataTotal;
  Currency mProrataDeduit;
  // Amounts and bases of the hours lines of family 1109 (BCOT position 6 "2"): set by
  // MajCumulsLigne (the hours replaced by entered ones in the lower pass's overtime reduction);
  // read by the 1109 lines of the later passes.
  Currency mMontant1109;
  Currency mHeures1109;
  // Rest hours acquired this month ("REPOS" items): set by MajCumulsLigne; read by CotisPlafonneeA.
  Currency mCumulPlafA1;
  // Amounts of the items whose keyword is "IND" (script variable IND): set by MajCumulsLigne; read
  // by the formula binding.
  Currency mCumulMotCleIND;
  // Amounts of items 135 to 139: set by MajCumulsLigne; read by the contributions pass.
  Currency mCumul135a139;
  // Amounts of the items beginning with 29: set by EcritLigne; read by the lower pass.
  Currency mCumulEcritLigne1;
  // Pay month ("01".."12") of the option "MOIS=": set by EcritLigne and the formula methods; read
  // by the same.
  std::string mMoisCourant;
  // Scratch position of the last placeholder search: set by MethodeLG, the formula methods and the
  // back pay's detail template.
  int16_t mPosRecherche = 0;
  // Entered value of the element or variable being applied: set by the standing-element method
  // table and the code methods; read by MethodeLG ("TAUXBASE") and the element's method.
  Currency mValeurSaisie;
  // METHODE of catalogue item 10; "NON" switches keyword and formula methods off. Set by the
  // options of the fixed pay items; read by MethodeLG and the formula methods.
  std::string mMethodeRub10;
  // Value of index 100 of the month and its previous value (catalogue item 6, values 1 and 2): set
  // by the options of the fixed pay items (the first also by CalcRub110, entered item 6); read by
  // SalaireIndiciaire and the index steps.
  Currency mValeurIndice100;
  Currency mParRub6c;
  // Last yearly index amount of the standard mode: set by SalaireIndiciaire; read by the payslip
  // texts.
  Currency mTraitementAnnuel;
  // Day and hour counts of the companion line of pay item 3619, and the days deducted on the item
  // itself: set by the options of the fixed pay items (cleared) and the pre-calculation of the
  // entered variables; read by EcritLigneJoursHeures.
  Currency mNbJoursLigne;
  Currency mNbHeuresLigne;
  Currency mNbJoursLigne2;
  // Item 1898 amount for status-3 employees: set by the standing-element methods; cleared by
  // EcritLigne when the option "MOIS=" drops a line; read by the lower pass.
  Currency mValRub1898;
  // Scratch amount: the full-time index salary of Ind_Residence100 (and the employer share of the
  // "+E" code method), the position of the next ";" of Type_URSSAF's clause list, cleared by the
  // upper pass's method 35, the exchange of the family-supplement back pay's two numbers (0 after
  // it); read by the caller right after.
  Currency mTempCy1;

  // Fields the formulas read.
  // 1 when the method text carried the marker ">0": set by CalcScriptInit (which cuts the marker
  // out of mRubCodes); read and cleared by Methode_R ("BASE" and "MONTANT": a negative result is
  // 0).
  int16_t mTopPositif = 0;
  // Value of the script variable MO (the base a "TAUX" or "TP" formula prices): set by the steps
  // that call Methode_R; read by CalcScriptInit and Methode_R, which clears it.
  Currency mValeurMO;
  // Stored lines of the year per item key, read on the first formula of the payslip that names the
  // item: set and read by the formula binding (CalcScriptInit); both resets empty it.
  std::map<std::string, HistoriqueRubrique> mHistoriqueFormules;
  // The reports of SignaleUneFois that the messages of this run of the passes already hold; both
  // resets empty it, as each run builds its payslip record anew.
  std::set<std::string> mSignalementsDits;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_NOYAU_H_
