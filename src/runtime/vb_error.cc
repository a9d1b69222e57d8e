/*
 * Gives each error number its French description. The one-argument constructor delegates to the
 * two-argument one with DescriptionOf's text, so what() and description() always carry the same
 * text, whichever constructor is used.
 */
#include "runtime/vb_error.h"

#include <utility>

namespace remuvax {

VbError::VbError(int number) : VbError(number, DescriptionOf(number)) {}

VbError::VbError(int number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

std::string VbError::DescriptionOf(int number) {
  switch (number) {
    case kErrInvalidArgument:
      return "Argument ou appel de procédure incorrect";
    case kErrOverflow:
      return "Dépassement de capacité";
    case kErrSubscript:
      return "L'indice n'appartient pas à la sélection";
    case kErrDivisionByZero:
      return "Division par zéro";
    case kErrTypeMismatch:
      return "Incompatibilité de type";
    case kErrObjectNotSet:
      return "Variable objet ou variable de bloc With non définie";
    case kErrInvalidNull:
      return "Utilisation incorrecte de Null";
    case kErrOutOfStringSpace:
      return "Espace de chaîne insuffisant";
    case kErrOutOfStack:
      return "Espace pile insuffisant";
    case kErrWrongArgumentCount:
      return "Nombre d'arguments incorrect ou affectation de propriété incorrecte";
    case kErrIllegalAssignment:
      return "Affectation incorrecte";
    case kErrSyntax:
      return "Erreur de syntaxe";
    case kErrNoCurrentRow:
      return "Aucun enregistrement en cours";
    case kErrDatabase:
      return "ODBC--échec de l'appel";
    case kErrItemNotFound:
      return "Élément introuvable dans la collection correspondant au nom ou à l'ordinal demandé";
    case kErrObjectClosed:
      return "L'opération demandée n'est pas autorisée si l'objet est fermé";
    default:
      // A number without a text of its own still gets a description: 3000 gives "Erreur
      // d'exécution 3000".
      return "Erreur d'exécution " + std::to_string(number);
  }
}

}  // namespace remuvax
