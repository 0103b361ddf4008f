/* A host that holds its line and waits on the library, for the fleet
   benchmark: it asks the controller for its directory again and again until
   the given seconds have passed, and the controller (cncsim --answer-delay)
   answers each request late, so nearly all of the time is the library
   waiting on the line for the controller's bid.

     idle_host PORT SECONDS IDLE_MS

   IDLE_MS is the driver's idle interval (DncSetIdleEvents): 10 is the
   default, 0 none. Prints the number of exchanges that completed. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "tessalydnc.h"

enum { kViewDialog = 132 };

static int OnBox(void* context, const char* text, unsigned type) {
  (void)context;
  (void)type;
  fprintf(stderr, "idle_host: %s\n", text);
  return 1;
}

/* The directory's view dialog is closed as soon as it shows. */
static void OnDialog(void* context, DncWindow* window, int event) {
  (void)context;
  if (event == DNC_DIALOG_OPENED && DncWindowTemplate(window) == kViewDialog) DncClick(window, 1);
}

static double Seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: idle_host PORT SECONDS IDLE_MS\n");
    return 2;
  }
  const double seconds = atof(argv[2]);
  GetCurrentWorkingDirectory();
  SetupConfig("", "./", "", 1, 0, 0, 0);
  DncSetAutomation(OnBox, OnDialog, NULL, NULL);
  if (!DncSetIdleEvents(atoi(argv[3]), DNC_NO_CHANGE_EVENTS)) return 2;
  if (!fOpenComm(argv[1], 7, 4, 0, 0)) {
    fprintf(stderr, "idle_host: %s\n", DncPortError());
    return 1;
  }
  int completed = 0;
  const double start = Seconds();
  while (Seconds() - start < seconds) {
    ReceiveDirectory(NULL);
    completed += DncResultOutcome() == DNC_COMPLETED;
  }
  fCloseComm();
  printf("exchanges %d\n", completed);
  return 0;
}
