// Sizes of the engine's tables: every table is indexed from 0 and the bound is inclusive.
#ifndef REMUVAX_DRIVER_CAPACITES_H_
#define REMUVAX_DRIVER_CAPACITES_H_

namespace remuvax {

inline constexpr int kDerniereCellule = 250;   // cumulative cells 0..250
inline constexpr int kDerniereLigne = 100;     // computed-line slots 0..100, lines 1..100
inline constexpr int kDernierElement = 40;     // employee columns and standing items 0..40
inline constexpr int kDerniereVariable = 25;   // entered variables 1..25
inline constexpr int kDernierCodeGroupe = 10;  // grouping codes 0..10
inline constexpr int kDerniereLigneElus = 15;  // elected officials' brackets rows 1..15
inline constexpr int kDerniereTabHaut = 100;   // hours pools of the upper pass

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_CAPACITES_H_
