// The reads of one payslip of the batch that the floor (through the engine's connection) and the
// reference (through the client libraries) share, their "?" in the order of their comments.
#ifndef REMUVAX_BENCH_PAYSLIP_READS_H_
#define REMUVAX_BENCH_PAYSLIP_READS_H_

namespace remuvax::bench {

// Batch, period: the batch's cancel flag and the period's closed flag.
inline constexpr char kAnnulation[] =
    "SELECT B.ANNULER, P.FERME FROM QIRGPBATCH B, QIRGPERIOD P WHERE B.ID = ? AND P.ID = ?";
// Period, period, situation: the situation with its person and whether its pay state exists.
inline constexpr char kSituation[] =
    "SELECT S.*, P.NOM AS NOM, P.ID AS IDPERS_TROUVE,"
    " (SELECT COUNT(*) FROM QIRXETATPAIE E WHERE E.IDSITU = S.ID AND E.IDPERIODE = ?) AS NB_ETAT_PAIE,"
    " (SELECT MAX(E.ETAT) FROM QIRXETATPAIE E WHERE E.IDSITU = S.ID AND E.IDPERIODE = ?) AS ETAT_PAIE"
    " FROM QIRGPSITU S LEFT JOIN QIRGPERS P ON S.IDPERS = P.ID WHERE S.ID = ?";
// Situation, period, month 0, previous period: the cumulative rows.
inline constexpr char kCumuls[] =
    "SELECT * FROM QIRGPCUMUL WHERE IDSITU = ? AND IDPERIODE IN (?, ?, ?)";
// Situation, year, month before: the sickness allowances paid with the month.
inline constexpr char kIndemnites[] =
    "SELECT REFERENCE, IDIJTYPE, VERSEMENTDEB, VERSEMENTFIN, MONTANT, TYP.LIBELLE, TYP.CLERUBPUBLIC,"
    " TYP.CLERUBPRIVE, TYP.CLERUBPAS FROM QIRGPIJ IJ JOIN QIRGPIJDETAIL DET ON DET.IDIJ = IJ.ID"
    " JOIN QIRGPIJTYPE TYP ON TYP.ID = DET.IDIJTYPE WHERE IJ.IDSITU = ? AND IJ.ANNEEPAIE = ?"
    " AND IJ.MOISPAIE = ? ORDER BY REFERENCE, IDIJTYPE";
// Situation: the person's withholding rates.
inline constexpr char kPrelevement[] =
    "SELECT P.* FROM QIRGPPASPERS P JOIN QIRGPSITU S ON P.IDPERS = S.IDPERS WHERE S.ID = ?";
// Period, situation, period, situation, situation, period, situation: the last ids in use by the
// other payslips and the count of the engine's comments of this one, in one read; each last id read
// backwards along its table's key, which stops at the first other payslip's row.
inline constexpr char kIds[] =
    "SELECT (SELECT ID FROM QIRGPLIGNES WHERE IDPERIODE = ? AND IDSITU <> ? ORDER BY ID DESC LIMIT 1),"
    " (SELECT ID FROM QIRGPCUMUL WHERE IDPERIODE = ? AND IDSITU <> ? ORDER BY ID DESC LIMIT 1),"
    " (SELECT ID FROM QIRXETATSUIVI WHERE NOT (IDSITU = ? AND IDPERIODE = ?) ORDER BY ID DESC LIMIT 1),"
    " (SELECT COUNT(*) FROM QIRGPPACOM WHERE IDSITU = ? AND MOTEUR = '1')";

}  // namespace remuvax::bench

#endif  // REMUVAX_BENCH_PAYSLIP_READS_H_
