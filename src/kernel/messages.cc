// Messages raised during a payslip. A kind-1 message becomes the payslip's comment.
#include <string>

#include "driver/calc.h"
#include "reference/bulletin.h"
#include "runtime/log.h"

namespace remuvax {

int16_t Calc::AjouteMessage(const std::string& message, int16_t type, int16_t noBox) {
  if (message.empty()) return 0;
  // No message box on a server: the log keeps what it would have shown.
  if (noBox == 0 && mNoBox != 1) EcritLog(1, "Message : " + message);
  if (type == 1) {
    if (!mBulletin) mBulletin = std::make_shared<clsBulletin>();
    mBulletin->mCommentaire = message;
  }
  return 0;
}

}  // namespace remuvax
