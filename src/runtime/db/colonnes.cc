#include "runtime/db/colonnes.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/db/schema.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// Columns that later versions of the schema added and that the loaders test for before reading:
// the enterprise's withholding settings and the situation's link to the situation a declaration
// was made from.
constexpr ColonneFacultative kFacultatives[] = {
    {"QIRGPENTREPRISE", "PAS", "0"},
    {"QIRGPENTREPRISE", "PASTYPETAUX", "13"},
    {"QIRGPSITU", "IDSITUINIT", "0"},
    {"QIRGPSITU", "IDSITUINIT_TYPE", "0"},
};

const ColonneFacultative* Facultative(std::string_view table, std::string_view colonne) {
  for (const ColonneFacultative& c : kFacultatives) {
    if (EqualsNoCase(c.table, table) && EqualsNoCase(c.colonne, colonne)) return &c;
  }
  return nullptr;
}

bool Identifiant(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

// The column an answer says is unknown, as the statement wrote it ("A.RUB"), or "".
std::string ColonneInconnue(const std::string& message) {
  for (std::string_view marque : {"no such column: ", "has no column named ", "Unknown column '"}) {
    size_t debut = message.find(marque);
    if (debut == std::string::npos) continue;
    debut += marque.size();
    size_t fin = debut;
    while (fin < message.size() && Identifiant(message[fin])) ++fin;
    return message.substr(debut, fin - debut);
  }
  return "";
}

// The statement's words (names, keywords, aliases) in upper case, in order.
std::vector<std::string> Mots(std::string_view sql) {
  std::vector<std::string> mots;
  size_t i = 0;
  while (i < sql.size()) {
    if (!Identifiant(sql[i]) || sql[i] == '.') {
      ++i;
      continue;
    }
    size_t fin = i;
    while (fin < sql.size() && Identifiant(sql[fin]) && sql[fin] != '.') ++fin;
    mots.push_back(UpperCase(sql.substr(i, fin - i)));
    i = fin;
  }
  return mots;
}

// "colonne T1.C ou T2.C absente du schéma de la base de données".
std::string TexteColonnesAbsentes(const std::vector<std::string>& tables,
                                  std::string_view colonne) {
  std::string texte = "colonne ";
  for (size_t i = 0; i < tables.size(); ++i) {
    if (i > 0) texte += " ou ";
    texte += tables[i];
    texte += '.';
    texte += colonne;
  }
  texte += " absente du schéma de la base de données";
  return texte;
}

}  // namespace

std::span<const ColonneFacultative> ColonnesFacultatives() { return kFacultatives; }

std::string TexteColonneAbsente(std::string_view table, std::string_view colonne) {
  return TexteColonnesAbsentes({std::string(table)}, colonne);
}

std::string ColonneAbsenteDeReponse(const OdbcError& reponse, std::string_view sql) {
  const std::string nom = ColonneInconnue(reponse.message);
  if (nom.empty()) return "";
  const size_t point = nom.rfind('.');
  const std::string colonne = UpperCase(point == std::string::npos ? nom : nom.substr(point + 1));
  const std::string prefixe = point == std::string::npos ? "" : UpperCase(nom.substr(0, point));
  const std::vector<std::string> mots = Mots(sql);
  std::vector<std::string> tables;
  for (size_t i = 0; i < mots.size(); ++i) {
    const TableDef* def = FindTable(mots[i]);
    if (def == nullptr || def->FindColumn(colonne) == nullptr) continue;
    // A qualified column belongs to the table of that name or alias ("T A", "T AS A").
    if (!prefixe.empty()) {
      const bool alias = (i + 1 < mots.size() && mots[i + 1] == prefixe) ||
                         (i + 2 < mots.size() && mots[i + 1] == "AS" && mots[i + 2] == prefixe);
      if (def->name == prefixe || alias) return TexteColonneAbsente(def->name, colonne);
    }
    if (std::find(tables.begin(), tables.end(), def->name) == tables.end()) {
      tables.push_back(def->name);
    }
  }
  if (tables.empty()) return "";
  return TexteColonnesAbsentes(tables, colonne);
}

ColonnesLues::ColonnesLues(Connection& connexion, const RowSet& rs, std::string_view table)
    : connexion_(connexion), table_(UpperCase(table)) {
  const std::string cle = "colonnes absentes " + table_;
  auto& faits = connexion.session_facts();
  auto it = faits.find(cle);
  if (it == faits.end()) {
    std::vector<std::string> absentes;
    if (const TableDef* def = FindTable(table_)) {
      for (const ColumnDef& c : def->columns) {
        if (rs.ColumnIndex(c.name)) continue;
        absentes.push_back(c.name);
        // Not an error, an older schema: written whatever the trace level, without the error mark.
        if (const ColonneFacultative* f = Facultative(table_, c.name)) {
          EcritLog(1,
                   "Colonne facultative " + table_ + "." + c.name +
                       " absente de la base : valeur prise " + f->valeur,
                   true);
        }
      }
    }
    it = faits.emplace(cle, std::move(absentes)).first;
  }
  absentes_ = it->second;
}

bool ColonnesLues::Absente(std::string_view colonne) const {
  return std::any_of(absentes_.begin(), absentes_.end(),
                     [&](const std::string& c) { return EqualsNoCase(c, colonne); });
}

const char* ColonnesLues::Lue(const char* colonne) const {
  if (!Absente(colonne)) return colonne;
  if (Facultative(table_, colonne) != nullptr) return nullptr;
  std::string texte = TexteColonneAbsente(table_, UpperCase(colonne));
  texte[0] = 'C';
  throw connexion_.EchecConstate(OdbcError{"42S22", 0, texte}, "colonnes de " + table_);
}

}  // namespace remuvax
