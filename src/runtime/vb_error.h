// The engine's one run-time error: the error number of the original language and its description.
// Routines that "raise to the caller" throw it; routines that trap catch it and report as they
// must.
#ifndef REMUVAX_RUNTIME_VB_ERROR_H_
#define REMUVAX_RUNTIME_VB_ERROR_H_

#include <stdexcept>
#include <string>

namespace remuvax {

// Error numbers the engine raises.
enum VbErrorNumber : int {
  kErrInvalidArgument = 5,
  kErrOverflow = 6,
  kErrSubscript = 9,
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,
  kErrObjectNotSet = 91,
  kErrInvalidNull = 94,
  // Raised by the formula interpreter.
  kErrOutOfStringSpace = 14,
  kErrOutOfStack = 28,
  kErrWrongArgumentCount = 450,
  kErrIllegalAssignment = 501,
  kErrSyntax = 1002,
  // Errors of the database access layer.
  kErrNoCurrentRow = 3021,
  kErrDatabase = 3146,
  kErrItemNotFound = 3265,
  kErrObjectClosed = 3704,
};

class VbError : public std::runtime_error {
 public:
  // An error with the standard French description of its number.
  explicit VbError(int number);
  // An error with a description of its own (database errors, interpreter errors).
  VbError(int number, std::string description);

  int number() const { return number_; }
  const std::string& description() const { return description_; }

  // The standard description of an error number ("Dépassement de capacité" for 6, ...); a generic
  // text for numbers without one.
  static std::string DescriptionOf(int number);

 private:
  int number_;
  std::string description_;
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_VB_ERROR_H_
