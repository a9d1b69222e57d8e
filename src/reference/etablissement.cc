#include "reference/etablissement.h"

#include <exception>
#include <string>
#include <string_view>

#include "reference/pas_taux_neutre.h"
#include "runtime/db/colonnes.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/variant.h"

namespace remuvax {
namespace {

constexpr std::string_view kSimulationMarker = "ENTREPRISE_SIMULATION=";

// The number at the start of a column's text, NULL reading as 0.
double LeadingNumber(const RowSet& rs, const char* column) {
  return Val(getRsCol(rs, column, "0").ToText());
}

int16_t ToInteger(double value) { return Variant(value).ToInteger(); }

}  // namespace

bool Etablissement::LoadEtablissement(BaseDonnees& pDatabase, int16_t pId) {
  RowSet rs;
  if (!TrapVbError("ETABLISSEMENT LoadEtablissement", [&] {
        rs = LoaderQuery(
            pDatabase,
            std::string(
                "SELECT IDENTREPRISE, RS, SIRET, TAXE_SAL, IND_FONCTION, IND_CCOUT, RES_DIVERS ") +
                " FROM QIRGPETAB" + " WHERE ID = " + std::to_string(pId),
            "LoadEtablissement :", kShortQueryTimeout);
      })) {
    IdEtab = -1;
    return false;
  }
  if (rs.AtEnd()) {
    IdEtab = -1;
    EcritLog(0, "Erreur au chargement de l'établissement : " + std::to_string(pId) +
                    ", établissement inexistant");
    return false;
  }
  IdEtab = pId;
  std::string res_divers;
  SkipOnError([&] { IDENTREPRISE = getRsCol(rs, "IDENTREPRISE", int16_t{-1}).ToInteger(); });
  SkipOnError([&] { RSEtab = getRsCol(rs, "RS", "").ToText(); });
  SkipOnError([&] { SIRETEtab = getRsCol(rs, "SIRET", "").ToText(); });
  NOMEN = "M14";
  SkipOnError([&] { TAXE_SAL = ToInteger(LeadingNumber(rs, "TAXE_SAL")); });
  SkipOnError([&] { IND_FONCTION = LeadingNumber(rs, "IND_FONCTION") != 0; });
  SkipOnError([&] { IND_CCOUT = LeadingNumber(rs, "IND_CCOUT") != 0; });
  SkipOnError([&] { res_divers = getRsCol(rs, "RES_DIVERS", "").ToText(); });
  // An establishment of the common enterprise computes, for a simulation, with the pay items and
  // settings of the enterprise named after the marker.
  if (IDENTREPRISE == 0 && res_divers.starts_with(kSimulationMarker)) {
    SkipOnError([&] {
      IDENTREPRISE = ToInteger(Val(TrimSpaces(ReplaceAll(res_divers, kSimulationMarker, ""))));
    });
  }
  const bool ok = LoadEntreprise(pDatabase, IDENTREPRISE);
  // A half-loaded establishment must not pass for the loaded one.
  if (!ok) IdEtab = -1;
  return ok;
}

bool Etablissement::LoadEntreprise(BaseDonnees& pDatabase, int16_t pIdEntreprise) {
  RowSet rs;
  if (!TrapVbError("ETABLISSEMENT LoadEntreprise", [&] {
        rs = LoaderQuery(pDatabase,
                         std::string("SELECT * ") + " FROM QIRGPENTREPRISE" +
                             " WHERE ID = " + std::to_string(pIdEntreprise),
                         "LoadEntreprise :", kShortQueryTimeout);
      })) {
    return false;
  }
  if (rs.AtEnd()) {
    EcritLog(0, "Erreur au chargement de l'entreprise : " + std::to_string(pIdEntreprise) +
                    ", entreprise inexistante");
    return false;
  }
  // Older schemas lack the withholding settings: an enterprise without them withholds nothing.
  const ColonnesLues colonnes(*pDatabase.mCnx(), rs, "QIRGPENTREPRISE");
  if (!TrapVbError("ETABLISSEMENT LoadEntreprise", [&] {
        const char* nom = colonnes.Lue("ENTREPRISENAME");
        SkipOnError([&] { EntrepriseName = getRsCol(rs, nom, "").ToText(); });
      })) {
    return false;
  }
  Pas = 0;
  if (const char* colonne = colonnes.Lue("PAS")) {
    SkipOnError([&] { Pas = getRsCol(rs, colonne, int16_t{0}).ToInteger(); });
  }
  if (const char* colonne = colonnes.Lue("PASTYPETAUX")) {
    SkipOnError([&] { PasTypeTaux = getRsCol(rs, colonne, "13").ToText(); });
  }
  if (Pas > 0) {
    // Without its neutral scale an employee without a rate of his own would be withheld nothing:
    // the scale's failure (its line logged) fails the enterprise.
    PasTauxNeutreCol = std::make_shared<clsPasTauxNeutreCol>();
    if (!PasTauxNeutreCol->LoadPasTauxNeutre(pDatabase)) return false;
  }
  return true;
}

}  // namespace remuvax
