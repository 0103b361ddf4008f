/* The smallest host: the controller's directory into CNCDIR.DAT. */
#include <stdio.h>
#include <tessalydnc.h>

int main(int argc, char** argv) {
  if (argc != 2 || GetCurrentWorkingDirectory() == NULL) return 2;
  SetupConfig("./", "./", "NC", 1, 0, 0, 0);
  DncSetTimeScale(0.1);
  if (!fOpenComm(argv[1], 7, 4, 0, 0)) return printf("%s\n", DncPortError()), 1;
  printf("ReceiveDirectory = %d\n", ReceiveDirectory(NULL));
  return fCloseComm() == 1 ? 0 : 1;
}
