// What the engine stored of a payslip, as comparable text, for tests that compare what engines
// store with what one engine stores alone.
#ifndef REMUVAX_TESTS_DRIVER_BULLETINS_STOCKES_H_
#define REMUVAX_TESTS_DRIVER_BULLETINS_STOCKES_H_

#include <algorithm>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/employer.h"
#include "runtime/db/odbc.h"
#include "runtime/text.h"

namespace remuvax::testing {

namespace employer = fixtures::employer;

// The rows of `table` that `where` selects, as sorted text, without the columns `sans`: the stored
// ids differ from one run to the next, and the order rows come back in is not theirs. A row is one
// line "TABLE|COL=value|...", or with `par_cellule` one line per column after the key columns
// `cle`, "TABLE|KEY=k|COL=value", so that a difference names the cell.
inline std::string Lignes(Connection& cnx, const std::string& table, const std::string& where,
                          const std::vector<std::string>& sans,
                          const std::vector<std::string>& cle = {}, bool par_cellule = false) {
  RowSet rs = Command(&cnx, "SELECT * FROM " + table + " WHERE " + where).Query();
  auto dans = [](const std::vector<std::string>& cols, const std::string& col) {
    return std::find(cols.begin(), cols.end(), col) != cols.end();
  };
  std::vector<std::string> lignes;
  for (; !rs.AtEnd(); rs.Next()) {
    std::string tete = table + "|";
    std::string ligne;
    for (size_t c = 0; c < rs.column_count(); ++c) {
      const std::string col = UpperCase(rs.column(c).name);
      if (dans(sans, col)) continue;
      const Variant& v = rs.Get(c);
      const std::string cellule = col + "=" + (v.IsNull() ? "NULL" : v.ToInvariantText()) + "|";
      if (dans(cle, col)) {
        tete += cellule;
      } else if (par_cellule) {
        lignes.push_back(tete + cellule);
      } else {
        ligne += cellule;
      }
    }
    if (!par_cellule) lignes.push_back(tete + ligne);
  }
  std::sort(lignes.begin(), lignes.end());
  std::string out;
  for (const std::string& l : lignes) out += l + "\n";
  return out;
}

// Everything the engine stores of a situation's June payslip, as comparable text: its lines, its
// totals of June and of the year to date (the month-0 row) cell by cell, its pay state, its
// follow-up rows and the engine's comment lines; every column but the row ids.
inline std::string Bulletin(Connection& cnx, int situ) {
  const std::string s = "IDSITU = " + std::to_string(situ);
  const std::string juin = std::to_string(employer::kOpenPeriod);
  const std::string mois0 = std::to_string(employer::kMonth0Period);
  return Lignes(cnx, "QIRGPLIGNES", s + " AND IDPERIODE = " + juin, {"ID"}) +
         Lignes(cnx, "QIRGPCUMUL", s + " AND IDPERIODE IN (" + juin + ", " + mois0 + ")", {"ID"},
                {"IDPERIODE", "IDSITU"}, true) +
         Lignes(cnx, "QIRXETATPAIE", s + " AND IDPERIODE = " + juin, {}) +
         Lignes(cnx, "QIRXETATSUIVI", s + " AND IDPERIODE = " + juin, {"ID"}) +
         Lignes(cnx, "QIRGPPACOM", s + " AND MOTEUR = '1'", {"ID"});
}

// Bulletin without the pay state, for a payslip that failed (it may record its state "failed"),
// the tables in the order of their names, so that Ecarts compares sorted texts.
inline std::string BulletinSansEtat(Connection& cnx, int situ) {
  const std::string s = "IDSITU = " + std::to_string(situ);
  const std::string juin = std::to_string(employer::kOpenPeriod);
  const std::string mois0 = std::to_string(employer::kMonth0Period);
  return Lignes(cnx, "QIRGPCUMUL", s + " AND IDPERIODE IN (" + juin + ", " + mois0 + ")", {"ID"},
                {"IDPERIODE", "IDSITU"}, true) +
         Lignes(cnx, "QIRGPLIGNES", s + " AND IDPERIODE = " + juin, {"ID"}) +
         Lignes(cnx, "QIRGPPACOM", s + " AND MOTEUR = '1'", {"ID"}) +
         Lignes(cnx, "QIRXETATSUIVI", s + " AND IDPERIODE = " + juin, {"ID"});
}

inline std::map<int, std::string> Bulletins(Connection& cnx, const std::vector<int>& situations) {
  std::map<int, std::string> out;
  for (int situ : situations) out[situ] = Bulletin(cnx, situ);
  return out;
}

// The lines of one text that the other lacks: "- " the reference's, "+ " the stored payslip's.
inline std::string Ecarts(const std::string& stocke, const std::string& reference) {
  auto lignes = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;  // sorted already
  };
  const std::vector<std::string> a = lignes(reference);
  const std::vector<std::string> b = lignes(stocke);
  std::vector<std::string> moins, plus;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(moins));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(plus));
  std::string out;
  for (const std::string& l : moins) out += "- " + l + "\n";
  for (const std::string& l : plus) out += "+ " + l + "\n";
  return out;
}

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_DRIVER_BULLETINS_STOCKES_H_
