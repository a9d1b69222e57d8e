// Connections whose session is lost, closed in the background, and the owner of those closings:
// it counts them (the ODBC layer's own among them: the driver's handles of a connection given up,
// freed once its call returns), and the program that ends waits for them a bounded time.
#ifndef REMUVAX_RUNTIME_DB_FERMETURES_H_
#define REMUVAX_RUNTIME_DB_FERMETURES_H_

#include <chrono>
#include <memory>

#include "runtime/db/odbc.h"

namespace remuvax {

class Fermetures {
 public:
  // Closes `cnx` on a thread of its own, so that the new connection does not wait for it: a
  // driver that reconnects by itself tries to reach the server again for each statement it frees,
  // each try waiting up to the connection's time-out, for as long as the network stays down.
  // `apres` is let go once it is closed.
  static void Ferme(std::unique_ptr<Connection> cnx, std::shared_ptr<void> apres = nullptr);
  // A closing the ODBC layer makes itself (Connection::Surveille: what the driver holds of a
  // connection given up, freed aside once the call given up has returned): counted from Debute
  // until Finit.
  static void Debute();
  static void Finit();
  // Waits up to `limite` for the closings under way; true when none is left.
  static bool Attend(std::chrono::milliseconds limite);
  // Closings under way.
  static int EnCours();
#ifdef REMUVAX_TEST_SEAMS
  // Tests only: each closing begun from now on waits `pause` on its thread before it closes, as a
  // driver still trying to reach the server does.
  static void Retarde(std::chrono::milliseconds pause);
#endif
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_FERMETURES_H_
