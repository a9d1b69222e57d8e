// Labels of the cumulative cells, as the payslip and the trace show them.
#include "driver/calc.h"

namespace remuvax {

namespace {

// Cells 2 to 203, in order.
constexpr const char* kLibellesT4[] = {
    "Droits Congés (Jours)",                                    // 2
    "Congés Payés en cours",                                    // 3
    "Base CSG ",                                                // 4
    "Nombre de Jours d’absence",                                // 5
    "Cumul Jours d’absence",                                    // 6
    "dont CSG déductible",                                      // 7
    "Retenue CSG",                                              // 8
    "Plafond URSSAF",                                           // 9
    "Salaire Brut",                                             // 10
    "Salaire Indiciaire",                                       // 11
    "Base SS Totalité R G",                                     // 12
    "Base SS Totalité Titulaires",                              // 13
    "Nombre d’Heures de présence",                              // 14
    "Base SS Plafonnée Tit.",                                   // 15
    "Base SS Plafonnée R G",                                    // 16
    "Retenues Absences",                                        // 17
    "Indemnité de Résidence",                                   // 18
    "Supplément Familial",                                      // 19
    "Base CNRACL",                                              // 20
    "Base IRCANTEC Tr.A",                                       // 21
    "Base IRCANTEC Tr.B",                                       // 22
    "Validation Ouvrier",                                       // 23
    "Net Payé",                                                 // 24
    "Validation Patronal",                                      // 25
    "Régularisations",                                          // 26
    "Indemnités+Primes Imposable",                              // 27
    "Indem+Primes Non Imposable",                               // 28
    "1ère Mutuelle",                                            // 29
    "2ième Mutuelle",                                           // 30
    "Salaire Imposable",                                        // 31
    "Avantages en Nature",                                      // 32
    "Montant Heures Supplémentaires",                           // 33
    "Montant Heures de Dimanche",                               // 34
    "Montant Heures de Nuit",                                   // 35
    "Base SOLIDARITE",                                          // 36
    "Congés Payés",                                             // 37
    "Préfon",                                                   // 38
    "Nombre d’heures Supplémentaires",                          // 39
    "Nombre d’heures de Dimanche",                              // 40
    "Nombre d’heures de Nuit",                                  // 41
    "Prêts",                                                    // 42
    "Retenue 1% Solidarité",                                    // 43
    "Retenues SS/Totalité",                                     // 44
    "Retenues SS/Plafond",                                      // 45
    "Retenue CNRACL",                                           // 46
    "Retenue IRCANTEC Tr. A",                                   // 47
    "Retenue IRCANTEC Tr. B",                                   // 48
    "Total retenues",                                           // 49
    "Acomptes",                                                 // 50
    "Retenues diverses",                                        // 51
    "Retenues diverses",                                        // 52
    "Prestations Familiales",                                   // 53
    "Retenues diverses",                                        // 54
    "Retenues SS CPA",                                          // 55
    "Base RAFP",                                                // 56
    "RAFP Ouvrier",                                             // 57
    "RAFP Patronal",                                            // 58
    "Base Surcotisation CNRACL",                                // 59
    "Part Ouvrière surcotisée",                                 // 60
    "Part patronale SS/Totalité",                               // 61
    "Part patronale SS/Plafond",                                // 62
    "Accidents Travail",                                        // 63
    "Allocations familiales",                                   // 64
    "FNAL",                                                     // 65
    "Allocation Transport",                                     // 66
    "Part patronale CNRACL",                                    // 67
    "Part patronale ATIACL",                                    // 68
    "Part patronale IRCANTEC Tr A",                             // 69
    "Part patronale IRCANTEC Tr B",                             // 70
    "Fonds Compensation",                                       // 71
    "Base spéciale mutuelle",                                   // 72
    "Indemnités Journalières SS Nettes",                        // 73
    "Indemnités Journalières SS Brutes",                        // 74
    "Heures travaillées AT",                                    // 75
    "Base CRD",                                                 // 76
    "CRD 401",                                                  // 77
    "Jours congés payés pris",                                  // 78
    "CNFPT",                                                    // 79
    "CDFPT",                                                    // 80
    "Nombre de mois 1/2 tarif",                                 // 81
    "Montant NBI",                                              // 82
    "Base ATIACL",                                              // 83
    "Brut+Charges Patronale",                                   // 84
    "Base C.P.A",                                               // 85
    "CNRACL sur NBI",                                           // 86
    "Réduction SS <1.2xSMIC)",                                  // 87
    "Base taxe Prévoyance",                                     // 88
    "Retenue prévoyance",                                       // 89
    "Base SS patronale si <> ouvrier",                          // 90
    "Base pondérée indemnité de feu",                           // 91
    "Taux AT ",                                                 // 92
    "Taux Temps partiel",                                       // 93
    "Valeur de l'indice 100",                                   // 94
    "Base CSG taux réduit",                                     // 95
    "Montant CSG au taux réduit",                               // 96
    "Base patronale retraite (<> ouv)",                         // 97
    "Nombre d’heures aide à domicile",                          // 98
    "Base CSG 100%",                                            // 99
    "Retenue pour greve",                                       // 100
    "Redressement manuel RAFP",                                 // 101
    "Exclu de la RAFP",                                         // 102
    "Crédit d'impôt IMPASM",                                    // 103
    "Base de comparaison 1%",                                   // 104
    "Assiette de déclenchement 1%",                             // 105
    "SMICMensuel de référence CAE",                             // 106
    "CSA",                                                      // 107
    "Base CSA",                                                 // 108
    "FNAL Sup",                                                 // 109
    "Base PCME",                                                // 110
    "Ouvrier PCME",                                             // 111
    "Patronal PCME",                                            // 112
    "Deduction 1209",                                           // 113
    "Heures 1209",                                              // 114
    "Deduction 1210",                                           // 115
    "Heures1210",                                               // 116
    "RC heures acquises",                                       // 117
    "RC Heures Prises",                                         // 118
    "RC Solde",                                                 // 119
    "DIF acquis ",                                              // 120
    "DIF Droits",                                               // 121
    "DIF consommés",                                            // 122
    "Transfert Primes Points",                                  // 123
    "Capital Validation remboursé",                             // 124
    "Droits RTT (Jours)",                                       // 125
    "RTT acquis du mois (Heures)",                              // 126
    "Droits RTT (Heures)",                                      // 127
    "RTT pris",                                                 // 128
    "Nb Heures Complémentaires",                                // 129
    "Montant Heures Complémentaires",                           // 130
    "Nombre d’heures aide à Personne",                          // 131
    "Nombre d'heures Sarkozy",                                  // 132
    "Base heures Sarkozy",                                      // 133
    "Montant réduction Sarkozy",                                // 134
    "Réduction patronale Sarkozy",                              // 135
    "Base 1921",                                                // 136
    "Taux 1921",                                                // 137
    "Montant 1921",                                             // 138
    "Base 1922",                                                // 139
    "Taux 1922",                                                // 140
    "Montant 1922",                                             // 141
    "Base 1923",                                                // 142
    "Taux 1923",                                                // 143
    "Montant 1923",                                             // 144
    "Base 1924",                                                // 145
    "Taux 1924",                                                // 146
    "Montant 1924",                                             // 147
    "Taux CSG Non Deductible",                                  // 148
    "Impôt à déduire sur CSG",                                  // 149
    "Réduction FILLON",                                         // 150
    "Base Réduction FILLON",                                    // 151
    "Coefficient réduction FILLON x 100",                       // 152
    "Assiette GREVE",                                           // 153
    "GIPA",                                                     // 154
    "Base ASSEDIC Tranche A",                                   // 155
    "Base ASSEDIC Tranche B",                                   // 156
    "ASSEDIC Tranche A Patronal",                               // 157
    "ASSEDIC Tranche B Patronal",                               // 158
    "ASSEDIC Tranche A Ouvrier",                                // 159
    "ASSEDIC Tranche B Ouvrier",                                // 160
    "Vacations,Heures,Indemnités élus",                         // 161
    "Versement Transport additionnel",                          // 162
    "Base Taxe sur Salaires",                                   // 163
    "Montant Taxe sur Salaires",                                // 164
    "Base 19213",                                               // 165
    "Taux 19213",                                               // 166
    "Montant 19213",                                            // 167
    "Base 19211",                                               // 168
    "Taux 19211",                                               // 169
    "Montant 19211",                                            // 170
    "Base 19221",                                               // 171
    "Taux 19221",                                               // 172
    "Montant 19221",                                            // 173
    "Montant 1925",                                             // 174
    "Montant 19215",                                            // 175
    "Montant 19235",                                            // 176
    "Base CNRACL sur NBI",                                      // 177
    "Retenue CNRACL sur NBI",                                   // 178
    "Part patronale CNRACL sur NBI",                            // 179
    "Base FNAL_Sup déplafonné",                                 // 180
    "FNAL Sup déplafonné ",                                     // 181
    "Validation base ouvrière",                                 // 182
    "Validation base patronale",                                // 183
    "Nbi sur absence",                                          // 184
    "Montant ouvrier Dif Elu",                                  // 185
    "Base ouvrier Dif Elu",                                     // 186
    "Montant prime CET RAFP",                                   // 187
    "RAFP CET Ouvrier",                                         // 188
    "RAFP CET Patronal",                                        // 189
    "Retenue PAS",                                              // 190
    "Nombre d'heures TEPA",                                     // 191
    "Montant TEPA",                                             // 192
    "Montant Indemnité compensatrice de CSG",                   // 193
    "Rappel Indemnité compensatrice CSG",                       // 194
    "ICCSG Revenus 2017 - 2018",                                // 195
    "ICCSG équivalent Tps initial",                             // 196
    "ICCSG Montant à deduire",                                  // 197
    "ICCSG Taux",                                               // 198
    "Base rubrique 2",                                          // 199
    "IFSE",                                                     // 200
    "CIA",                                                      // 201
    "Autres primes exceptionnelles",                            // 202
    "Taux de réduction appliqué aux heures supp défiscaliées",  // 203
};

}  // namespace

// Gives each cumulative cell its label by position in the table above. Cells with no label in the
// table read as an empty text, and calling it again rebuilds the same result.
void Calc::InitLibellesT4() {
  // Every cell is emptied first, so cells 0 and 1 and any cell past 203 read as "" rather than
  // keeping a label from an earlier call.
  mLibT4.fill("");
  // The table has no cell-number column: the first entry belongs to cell 2. The ninth entry,
  // "Salaire Brut", therefore lands in cell 2 + 8 = 10, and entry 72, "Indemnités Journalières SS
  // Nettes", lands in cell 73, the cell CalcIJSS fills with the month's net allowances.
  int cellule = 2;
  // Labels are placed one after another with no gaps. Inserting or removing an entry in the table
  // moves the label of every later cell by one, so a change must keep the entries in cell order.
  for (const char* libelle : kLibellesT4) mLibT4[cellule++] = libelle;
}

}  // namespace remuvax
