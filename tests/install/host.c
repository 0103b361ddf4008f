/* The smallest host: the controller's directory into CNCDIR.DAT, its view
   closed with OK, and the outcome read back. */
#include <stdio.h>
#include <tessalydnc.h>
#include <tessalydnc_ids.h>

/* Receives one controller directory over the port named on the command line, with two callbacks
   answering in place of a user. They are installed before the port opens and the receive starts.
   The exit code is 0 only when the receive completed and the port closed. */
static void on_dialog(void* context, DncWindow* dialog, int event) {
  (void)context;
  if (event == 0 && DncWindowTemplate(dialog) == DNC_TEMPLATE_DIRECTORY_VIEW) {
    DncClick(dialog, DNC_IDOK);
  }
}

static int on_box(void* context, const char* text, unsigned type) {
  (void)context;
  printf("message: %s\n", text);
  return (type & DNC_MB_TYPEMASK) == DNC_MB_OK ? DNC_IDOK : DNC_IDNO;
}

int main(int argc, char** argv) {
  if (argc != 2 || GetCurrentWorkingDirectory() == NULL) return 2;
  SetupConfig("./", "./", "NC", 1, 0, 0, 0);
  DncSetTimeScale(0.1);
  DncSetAutomation(on_box, on_dialog, NULL, NULL);
  if (!fOpenComm(argv[1], 7, 4, 0, 0)) return printf("%s\n", DncPortError()), 1;
  printf("ReceiveDirectory = %d\n", ReceiveDirectory(NULL));
  /* Read before the port is closed, so it is the receive's outcome. */
  const int outcome = DncResultOutcome();
  printf("outcome = %d\n", outcome);
  /* The close comes first in the condition, so it runs whatever the outcome. */
  return fCloseComm() == 1 && outcome == DNC_COMPLETED ? 0 : 1;
}
