/*
 * Takes a snapshot of the communication dialog: the codes of its step, link status and reply, and
 * its texts trimmed for a person. The step code also decides, through Receives, which way the
 * names line points. Receives and Sends test ranges, so they rely on the step constants of one
 * direction lying next to each other.
 */
#include "comm_view.h"

#include "console_text.h"
#include "window_text.h"

namespace tessaly::host {

CommView ReadCommView(DncWindow* window) {
  CommView view;
  view.step_code = DncItemCode(window, DNC_ID_COMM_CAPTION);
  view.status_code = DncItemCode(window, DNC_ID_COMM_LINK_STATUS);
  view.reply_code = DncItemCode(window, DNC_ID_COMM_REPLY);
  view.caption = Printable(Trim(Text(window, DNC_ID_COMM_CAPTION)));
  view.file = Trim(Text(window, DNC_ID_COMM_FILE_NAME));
  view.cnc = Trim(Text(window, DNC_ID_COMM_CNC_NAME));
  // A receive puts the controller's name on the left, any other step the file's.
  view.names = Printable(Receives(view.step_code) ? Arrow(view.cnc, view.file)
                                                  : Arrow(view.file, view.cnc));
  view.status = Printable(Trim(Text(window, DNC_ID_COMM_LINK_STATUS)));
  view.reply = Printable(Trim(Text(window, DNC_ID_COMM_REPLY)));
  view.counter = Printable(Trim(Text(window, DNC_ID_COMM_COUNTER)));
  view.counter_label = Printable(Trim(Text(window, DNC_ID_COMM_COUNTER_LABEL)));
  view.block = WholeNumber(view.counter).value_or(0);
  return view;
}

bool Receives(int step_code) {
  return step_code >= DNC_STEP_RECEIVING_PROGRAM && step_code <= DNC_STEP_RECEIVING_DIRECTORY;
}

bool Sends(int step_code) {
  return step_code >= DNC_STEP_SENDING_PROGRAM && step_code <= DNC_STEP_SENDING_DIRECTORY;
}

}  // namespace tessaly::host
