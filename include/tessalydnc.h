/*
 * tessalydnc.h: the one public header of libtessalydnc.
 *
 * TESSALYDNC connects a shop-floor host application to the numerical
 * controller of a CNC sheet-metal machine over an RS-232 line. Every
 * operation is started by one call and runs modally on the caller's thread:
 * the library opens its own dialog, drives the serial line from inside it,
 * shows progress and messages, and returns when the dialog has closed.
 *
 * Calling order:
 *   1. GetCurrentWorkingDirectory: the exchange files (CNCDIR.DAT, SETUP.DAT,
 *      SCHEDULE.DAT, MAIL.DAT) go into the current directory (or
 *      DncSetWorkingDirectory: into the directory given).
 *   2. SetupConfig: directories, part program extension, floppy drive,
 *      communication type.
 *   3. CheckCommPort as often as you like; fOpenComm once.
 *   4. Transfers, editors and floppy copies, one at a time.
 *   5. fCloseComm.
 *
 * Directories given to SetupConfig are used as prefixes exactly as given:
 * end them with '/'. Paths that begin with a drive letter ("A:\O1.NCP",
 * "C:\KLD7F\PERM\") are placed through the drive map (DncSetDriveRoot).
 *
 * Without a person at a screen, install an automation driver
 * (DncSetAutomation) to answer message boxes and operate dialogs. Without a
 * driver and without a display, message boxes are written to standard error
 * and answered with the safe choice, and dialogs that wait for input close
 * as cancelled.
 *
 * Transfer calls return the dialog's result, 2, whatever the outcome;
 * DncResultOutcome and its companions say after each export whether it
 * completed, failed, was cancelled or refused, what it showed, and how each
 * program of a receive or a delete ended. The ids a driver works with
 * (templates, controls, buttons, message box types) are in
 * tessalydnc_ids.h, with the codes it decides by instead of the library's
 * words: error numbers, questions (DncMessageBoxQuestion) and the
 * communication dialog's step, link status and reply (DncItemCode).
 *
 * One working directory serves one process at a time: fOpenComm, and every
 * export that uses the exchange files or the line, lock it (the file
 * TESSALY.LCK there, held until fCloseComm or the export's end, and dropped
 * by the system when the process ends). While another process holds it,
 * they touch neither the line nor the files: they show "The working
 * directory <dir> is in use by process <pid>." with the advice to give each
 * machine a working directory of its own, and return their failure value;
 * DncPortError and DncWorkingDirectoryHolder say why. Another user's lock
 * file that this process may only read is locked all the same; one it
 * cannot open at all refuses them the same way ("The working directory
 * <dir> cannot be locked (lock file <dir>TESSALY.LCK: Permission
 * denied)."). A lock file removed or replaced while the port holds it is
 * made again by the next such export.
 *
 * Porting: everything that touches the operating system lies in the
 * library's platform layer; the rest is the same on every system.
 */
#ifndef TESSALYDNC_H
#define TESSALYDNC_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TESSALY_API __attribute__((visibility("default")))
#else
#define TESSALY_API
#endif

/* ---- Configuration --------------------------------------------------- */

/* Records the current directory (with a trailing '/') as the home of the
   exchange files and returns it without the separator; NULL when it is longer
   than 80 characters. */
TESSALY_API char* GetCurrentWorkingDirectory(void);

/* Stores the configuration used by every later call: job schedule directory,
   part program directory, part program extension without the dot ("" for
   none), name format (0 cuts the material type of the setup exchange file to
   6 characters), floppy drive (0 A:, 1 B:), communication type (0 and 1
   transfer part programs; others skip them) and controller software
   version (stored only). The machine parameter file is always "VOLK357.PAR". */
TESSALY_API void SetupConfig(const char* job_dir, const char* program_dir, const char* extension,
                             int name_format, int floppy_drive, int comm_type,
                             int software_version);

/* 1 when the path exists (a file or a directory), else 0. */
TESSALY_API int IsDirectoryExist(const char* path);

/* ---- Serial port ----------------------------------------------------- */

/* Opens the port for exclusive use and sets its line from the codes. Names:
     "COM1", "COM2", ...     /dev/ttyS0, /dev/ttyS1, ...
     "/dev/ttyUSB0", ...     any other name is a device path
     "socket://HOST:PORT"    a raw TCP connection to a serial device server
     "rfc2217://HOST:PORT"   the same with the Telnet COM-PORT option (RFC
                             2217): baud rate, byte size, parity and stop bits
                             are set on the server's port
   A device is locked the way other Linux serial programs lock it: a UUCP
   lock file "LCK..NAME" of a live process in /run/lock (else /var/lock; the
   environment variable TESSALY_LOCK_DIR names another directory) refuses
   the open, the lock of a process that is gone is taken over, and the
   library keeps its own lock file there until fCloseComm. The codes:
     code        1     2     3     4     5     6     7     8      other
     baud        110   300   600   1200  2400  4800  9600  19200  4800
     byte size   5     6     7     8     8     8     8     8      8
     parity      none  odd   even  none  none  none  none  none   none
     stop bits   one   two   two   two   two   two   two   two    two
   Each code is looked up in its own row. The line is made byte-transparent,
   software flow control (XON/XOFF) off, so that 0x11 and 0x13 pass as data;
   hardware flow control stays as the driver had it. A port held from an
   earlier call is closed first. 1 on success; 0 after
   showing "Invalid Communication Handle", "Fail to setup comm.",
   "Fail to Getcomm State." or "Fail to Setup comm State."; DncPortError
   then says why. 0 too, without touching the port, while another process
   holds the working directory (see above). */
TESSALY_API int fOpenComm(const char* port, int baud_code, int byte_size_code, int parity_code,
                          int stop_bits_code);

/* Discards both queues and closes the port; non-zero when one was closed.
   With no port open: 0, and nothing is shown. */
TESSALY_API int fCloseComm(void);

/* 1 when the port could be opened now (it is closed again at once; for a
   network name, the server accepts a connection), 0 when it is missing or
   held, also by fOpenComm. Shows nothing. */
TESSALY_API int CheckCommPort(const char* port);

/* ---- Transfers (each returns 2 when its dialog ran, -1 when it could not
        be created or was cut short by an exception) ------------------ */

/* Sends the part program <program dir><name><.ext> and then its setup data. */
TESSALY_API int SendProgramAndSetup(const char* program_name);
/* Receives the controller's directory, lets the user pick programs, and
   receives each with its setup data. A name that would leave the part
   program directory (a separator, a drive letter's ':', a control
   character, "." or "..") is not asked for: "Can not Open File" is shown and
   the program skipped. */
TESSALY_API int ReceiveProgramAndSetup(void);
/* Receives the controller's directory into CNCDIR.DAT and shows it. 0 when
   the dialog failed unexpectedly. */
TESSALY_API int ReceiveDirectory(void* parent_window);
/* Asks for a program number and deletes that program on the controller. */
TESSALY_API void DeleteSingleProgramAndSetup(void);
/* Lets the user pick programs from the controller's directory and deletes
   each. */
TESSALY_API void DeleteMutiProgramsAndSetup(void);
/* Asks for a job schedule file number (the job file chooser, template 148)
   and sends <job dir>J<nnnn>.SKD as SCHEDULE.DAT (written in the working
   directory). Cancel in the chooser sends nothing; a missing file shows
   "Can not Open File". With a communication type other than 0 or 1 the file
   is produced but nothing is sent. */
TESSALY_API void SendJobSchedule(void);
/* Receives the controller's job schedule into SCHEDULE.DAT and opens it in
   the job schedule editor (template 149); Save there stores it as
   <job dir><name>.SKD under the name it carries (asking before a file is
   replaced, and for a number when the name is not J and 1 to 4 digits). */
TESSALY_API void ReceiveJobSchedule(void);
/* Lets the operator write a mail message (dialog 140), writes it as MAIL.DAT
   in the working directory and sends it to the controller, whatever the
   communication type. Prompts for an empty field; shows error 30 when
   MAIL.DAT cannot be written (nothing is sent), and the link's message and
   error 36 when the controller does not take the mail. */
TESSALY_API void Mail(void);

/* ---- Editors ---------------------------------------------------------- */

/* Edits the setup data of a part program. */
TESSALY_API void EditSetup(const char* program_name);
/* Lets the user choose a job schedule file (template 148), then edits it
   (template 149, the entry editor 150); Save writes <job dir>J<nnnn>.SKD
   once the job list was touched, through a file beside it renamed into
   place. */
TESSALY_API void EditJobSchedule(void);

/* ---- Floppy exchange with the CAD/CAM system --------------------------- */

/* Copies a part program onto the floppy as <target>.NCP in the drive's root
   (drive 0 A:, others B:), with CR LF line ends, showing dialog 141. The
   floppy file is replaced only by a whole copy. Shows "Can not Open File:
   <path>." for a source that does not open or a name with a separator,
   the same with "\nCheck If Drive Ready." for a target that cannot be
   written, and error 38 for a read error. */
TESSALY_API void RenameToVeldaii(const char* source_path, const char* target_name,
                                 int drive_index);
/* Lists the .NCP files of the configured floppy drive (dialog 142) and copies
   the ones the user marks into the part program directory, in name order,
   each replaced only by a whole copy. Shows "Can not Open File: <path>." for
   a target that cannot be written (the transfer stops), the same with
   "\nCheck If Drive Ready." for a floppy file that does not open (it is
   skipped), and error 38 for a read error. */
TESSALY_API void RenameFromVeldaii(void);
/* Shows "Require MS-DOS velda.pif file." and copies nothing; the box's
   result. */
TESSALY_API int VeldaFrom(void);

/* ---- Extras of this platform ------------------------------------------ */

/* Where a drive letter's root lies ('A' /media/floppy0/, 'B' /media/floppy1/,
   'C' / by default); case-insensitive. 1 on success, 0 for a bad letter or an
   empty directory. */
TESSALY_API int DncSetDriveRoot(char letter, const char* directory);

/* The path on this machine of a path as the library names it: a drive
   letter's path goes through the drive map ("A:\PARTS\O0042.NCP" is
   "/media/floppy0/PARTS/O0042.NCP" by default), any other path stays as it
   is. A host that reads the library's files (a program's size, what a copy
   to floppy wrote) asks here instead of keeping a drive map of its own.
   Writes the path into buf, cut to size - 1 characters, and returns its
   length; with no room (buf NULL or size 0), the length a buffer needs. */
TESSALY_API int DncNativePath(const char* path, char* buf, int size);

/* Multiplies every timer period and pause of the library by `factor`
   (default 1); factors of 0 or less are ignored. */
TESSALY_API void DncSetTimeScale(double factor);

/* Makes `directory` the home of the exchange files in place of the current
   directory that GetCurrentWorkingDirectory records (a relative name is
   taken from the current directory). Give each machine's host a directory of
   its own. 1 on success, 0 when it is not a directory, or is relative while
   the current directory cannot be read (nothing changes). */
TESSALY_API int DncSetWorkingDirectory(const char* directory);

/* The process that held the working directory when the last fOpenComm or
   export that needed it was refused: its pid, -1 when its lock file names
   none or cannot be opened; 0 when that call was not refused. */
TESSALY_API long DncWorkingDirectoryHolder(void);

/* Why the last fOpenComm or CheckCommPort could not open its port, as the
   system said it, e.g. "/dev/ttyUSB0: No such file or directory",
   "/dev/ttyUSB0: Permission denied", "/dev/ttyUSB0: held by process 4711
   (lock file /run/lock/LCK..ttyUSB0)" or "127.0.0.1:2001: Connection
   refused"; "" when the last one opened its port. After an export refused
   for its working directory, why: "/srv/press1/: the working directory is
   held by process 4711 (lock file /srv/press1/TESSALY.LCK)" or "/srv/press1/:
   the working directory cannot be locked (lock file /srv/press1/TESSALY.LCK:
   Permission denied)". After DncCheckOpenPort, why the open port has gone
   ("" while it is there). The text stays valid until the next of those
   calls. */
TESSALY_API const char* DncPortError(void);

/* Looks at once whether the port that fOpenComm opened is still there,
   without reading from it or touching its queues: for a host that holds its
   line between transfers and wants to know that it dropped before the next
   transfer fails on it. 1 while it is there; 0 when no port is open ("no
   port is open") or it has hung up, and DncPortError says why:
     "127.0.0.1:2001: the device server closed the connection"
     "/dev/ttyUSB0: the line hung up (its other end closed, or the device is
      gone)"
   A port that has gone stays gone: close it (fCloseComm) and open it again.
   Shows nothing. Call it between exports, not from a driver's handler. */
TESSALY_API int DncCheckOpenPort(void);

/* The descriptor of the port that fOpenComm opened, for a host that adds it
   to its own wait to learn of a hang-up without waking for anything else:
   poll it for POLLRDHUP alone, without POLLIN, and it becomes ready only when
   the line hangs up (POLLHUP, POLLERR or POLLRDHUP), never for data; then ask
   DncCheckOpenPort. Valid until fCloseComm or the next fOpenComm, and the
   same whether the line has hung up or not. Never read, write or close it.
   -1 while no port is open, or for a port that has no descriptor. Leave it
   out of the wait while an export runs: the export watches its line itself.
   Shows nothing.

     struct pollfd line = {DncPortDescriptor(), POLLRDHUP, 0};
     if (poll(&line, 1, -1) > 0 && !DncCheckOpenPort()) {
       printf("the line dropped: %s\n", DncPortError());
       fCloseComm();
     }
*/
TESSALY_API int DncPortDescriptor(void);

/* The bytes of its file that the communication dialog's transfer has moved
   so far: for a send, those of the blocks the controller acknowledged; for a
   receive, those written into the file. They are the file's bytes, so a
   program's last count is its file's size (and that of SETUP.DAT counts its
   CR LF line ends). The count rises while the transfer runs, starts at 0
   with each step the dialog shows (a new caption: the program, then its
   setup data) and keeps its last value after the transfer, and after the
   export, until the next step; 0 before the first transfer. A driver that
   follows every change (DncSetIdleEvents with change_ms 0) is told of a
   transfer's last change before the dialog moves on, so it sees each
   transfer's last count:

     if (event == DNC_DIALOG_CHANGED && DncWindowTemplate(dialog) == DNC_TEMPLATE_COMM)
       printf("%lld bytes\n", DncTransferBytes());

   Shows nothing. */
TESSALY_API long long DncTransferBytes(void);

/* Traces the line of every port that fOpenComm opens from now on into the
   file at `path` (created, or emptied): every byte both ways, one line per
   run of bytes in one direction with its seconds since the open, one
   exchange per paragraph, control bytes by name, e.g.
     0.202 PC>CNC <SOH> R N D <STX> <ETX> <BCC 0x59>
     0.403 CNC>PC <DLE> 1
   Words are separated by single spaces: <NAME> for a control byte, <SP> for
   a space, <LT> for '<', <0xNN> for a byte from 0x80 up, <BCC 0xNN> for the
   check character after ETX or ETB, and runs of other printable characters;
   the three letters after SOH stand alone. Lines that begin with '#' are
   remarks: the open with its date, time, port and line
     # opened /dev/ttyS0 2024-05-06 14:03:07, 9600 baud 8N2
   and the close, the export each exchange belongs to
     # exchange of ReceiveDirectory
   and every message the library shows, where it was shown
     # message: Data Not Sent
   and what cut an export short, after the DLE EOT that ended its exchange
     # SendProgramAndSetup was cut short by an exception: ...
   The trace reaches the file at the end of each exchange and of each
   export, and at least once a second while the line is busy, so a process
   that is killed loses at most its last second. NULL or "" ends tracing. 1
   on success, 0 when the file cannot be created (tracing is then off). */
TESSALY_API int DncSetTrace(const char* path);

/* ---- What the last export came to ----------------------------------------
   Every export that can show a message or a dialog (the port calls, the
   transfers, the editors, the floppy copies, VeldaFrom) starts a new record
   of what it did and showed; the record stays readable until the next such
   export, and grows while the export runs (a driver's message box handler
   finds the box it is asked about as the last message). A host learns here
   what happened without reading a message's text:

     ReceiveProgramAndSetup();
     if (DncResultOutcome() != DNC_COMPLETED) {
       char why[256];
       DncResultReason(why, sizeof why);
       printf("not completed: %s\n", why);
     }
     for (int i = 0; i < DncResultProgramCount(); ++i) {
       char name[64], path[1024];
       DncResultProgramName(i, name, sizeof name);
       DncResultProgramPath(i, path, sizeof path);
       printf("%s %d %s %lld\n", name, DncResultProgramOutcome(i), path,
              DncResultProgramBytes(i));
     }
     for (int i = 0; i < DncResultMessageCount(); ++i) {
       char text[256];
       DncResultMessageText(i, text, sizeof text);
       printf("%d %s\n", DncResultMessageCode(i), text);
     }

   Text getters cut the text to size - 1 and return the length written; with
   buf NULL or size 0 they return the whole length, for a buffer of the right
   size; -1 for an index out of range. */

/* Outcomes, of an export and of each of its programs. */
enum {
  DNC_COMPLETED = 0, /* it ran to its end and showed no error */
  DNC_FAILED = 1,    /* an error message was shown (the controller's NAK or
                        silence, a file that could not be written, ...), or
                        an exception cut it short (one thrown by a callback
                        of the host's driver): the exchange under way was
                        aborted with DLE EOT, and the port stays open for
                        the next export */
  DNC_CANCELLED = 2, /* a dialog got Cancel or a question No, from the user,
                        the driver, or nobody (DncResultUnanswered) */
  DNC_REFUSED = 3    /* it did not touch the line or the files: another
                        process holds the working directory, or a transfer
                        was started with no port open */
};

/* The last export's outcome. An error outweighs a Cancel: a transfer that
   failed and was then cancelled failed; a refusal outweighs both, and an
   export cut short by an exception failed, whatever else it met. */
TESSALY_API int DncResultOutcome(void);
/* Why it did not complete: the refusal ("no port is open", or what
   DncPortError says of the working directory), the last error message's
   text, what cut it short ("SendProgramAndSetup was cut short by an
   exception: <its what()>", or "... by an exception of unknown type"),
   "cancelled by the user" or "nobody answered"; "" when it completed. */
TESSALY_API int DncResultReason(char* buf, int size);

/* How many message boxes the last export showed, error messages and
   questions alike, answered or not. */
TESSALY_API int DncResultMessageCount(void);
/* The error number (0 to 45) of the index-th message, as the library's error
   table gives it, e.g. 27 (DNC_ERROR_CNC_EOT_RESPONSE of tessalydnc_ids.h)
   for "Link Fail - CNC EOT Respond"; -1 for a message
   that is not in the table ("Can not Open File: A:\O1.NCP. Check If Drive
   Ready.", a question) and for an index out of range. */
TESSALY_API int DncResultMessageCode(int index);
/* What the index-th message is; -1 for an index out of range. The errors are
   the table's messages and the file and port failures that carry no number
   ("Can not Open File: A:\O1.NCP.", "Invalid Communication Handle"). */
enum { DNC_MESSAGE_INFORMATION = 0, DNC_MESSAGE_ERROR = 1, DNC_MESSAGE_QUESTION = 2 };
TESSALY_API int DncResultMessageKind(int index);
/* The text of the index-th message. */
TESSALY_API int DncResultMessageText(int index, char* buf, int size);
/* How many message boxes and dialogs of the last export got their safe
   answer (OK, No, Cancel) because nobody could be asked: no driver and no
   window, or a driver that did nothing when its dialog waited for input. */
TESSALY_API int DncResultUnanswered(void);

/* The programs of a receive (ReceiveProgramAndSetup) and of a delete
   (DeleteSingleProgramAndSetup, DeleteMutiProgramsAndSetup), one entry per
   program the export began on, in order. A receive names the file it wrote
   as a path of this machine (the drive map applied) with its size in bytes;
   a program that was not received, and every deleted one, has the path ""
   and the size -1. */
TESSALY_API int DncResultProgramCount(void);
TESSALY_API int DncResultProgramName(int index, char* buf, int size);
/* DNC_COMPLETED, DNC_FAILED (its message is among the export's), or
   DNC_CANCELLED (Cancel during its exchange, or No when asked whether to
   replace its file); -1 for an index out of range. */
TESSALY_API int DncResultProgramOutcome(int index);
TESSALY_API int DncResultProgramPath(int index, char* buf, int size);
TESSALY_API long long DncResultProgramBytes(int index);

/* ---- Automation ----------------------------------------------------------
   A driver operates the library's dialogs instead of a person. Actions are
   queued as window messages and reach the dialog through its own dispatch,
   in order, exactly as a person's clicks would. Events go to the innermost
   open dialog: DNC_DIALOG_OPENED once, then by default DNC_DIALOG_IDLE at
   most once per 10 ms of library time while its loop is idle
   (DncSetIdleEvents chooses). When a dialog's loop has no timer running and
   no message pending, and the driver was told (by any event) and did
   nothing, the dialog is closed as cancelled. */

typedef struct DncWindow DncWindow;

/* Message box types: MB_OK 0, MB_OKCANCEL 1, MB_YESNOCANCEL 3, MB_YESNO 4,
   plus MB_ICONQUESTION 0x20, MB_ICONEXCLAMATION 0x30. Returns the button
   pressed: 1 OK, 2 Cancel, 6 Yes, 7 No. Which question a box asks is
   DncMessageBoxQuestion's while the handler runs. */
typedef int (*DncMessageBoxHandler)(void* context, const char* text, unsigned type);
/* Called with one of the events below. */
typedef void (*DncDialogHandler)(void* context, DncWindow* dialog, int event);
enum {
  DNC_DIALOG_OPENED = 0,  /* right after a modal dialog opened (initialised and
                             shown) */
  DNC_DIALOG_IDLE = 1,    /* its loop, or a transfer loop running inside it, is
                             idle */
  DNC_DIALOG_CHANGED = 2, /* what it shows changed since it opened or since the
                             last DNC_DIALOG_CHANGED: a control's text, check or
                             choice, a list's lines (the communication dialog's
                             step, link status, block counter and reply) */
  DNC_DIALOG_DESCRIPTOR = 3 /* a descriptor given to DncAddWaitDescriptor is
                             readable */
};
/* A file-open request: write the chosen path into out, return 1; return 0 for
   Cancel. */
typedef int (*DncFileHandler)(void* context, const char* directory, const char* pattern,
                              char* out, int size);

/* Installs a driver; all three NULL removes it (and restores the default
   idle events). */
TESSALY_API void DncSetAutomation(DncMessageBoxHandler message_box, DncDialogHandler dialog,
                                  DncFileHandler file, void* context);

/* Chooses when the dialog handler is woken, in milliseconds of library time
   (the time scale does not apply):
     idle_ms     DNC_DIALOG_IDLE at most this often while a loop is idle; 0
                 for none, so that a transfer runs without one call
     change_ms   DNC_DIALOG_CHANGED at most this often (0: at each change, a
                 later one as soon as the time has come);
                 DNC_NO_CHANGE_EVENTS for none
   The default is (10, DNC_NO_CHANGE_EVENTS). A driver that draws progress
   asks for (0, 0) and redraws on each DNC_DIALOG_CHANGED:

     DncSetAutomation(on_box, on_dialog, on_file, &screen);
     DncSetIdleEvents(0, 0);

   With idle_ms 0, a dialog that waits for nothing but input (no timer
   running) gets DNC_DIALOG_IDLE once after the driver's input was handled,
   so that it can act again; a driver that did nothing since its last event
   is not asked again and the dialog closes as cancelled. 1 on success; 0
   for idle_ms below 0 or change_ms below DNC_NO_CHANGE_EVENTS (nothing
   changes). */
enum { DNC_NO_CHANGE_EVENTS = -1 };
TESSALY_API int DncSetIdleEvents(int idle_ms, int change_ms);

/* Adds a descriptor of the host's own (a broker's, a pipe that a signal
   handler writes) to the library's one wait: while a dialog of the library
   is open and a driver is installed, the dialog handler is called with
   DNC_DIALOG_DESCRIPTOR, for the innermost dialog, as soon as poll() finds
   the descriptor readable (or hung up), and never because of it otherwise.
   So a host needs no idle events to serve what it waits for during an
   export. The handler reads what woke it; one that leaves the descriptor
   readable is called again for it no sooner than 10 ms later. The library
   never reads, writes or closes it. At most 4 at a time. 1 on success; 0
   for a negative descriptor, one added already, or a fifth (nothing
   changes).

     int stop[2];  (a pipe, O_NONBLOCK; the SIGTERM handler writes stop[1])
     DncAddWaitDescriptor(stop[0]);
     ...
     if (event == DNC_DIALOG_DESCRIPTOR && read(stop[0], &byte, 1) == 1)
       DncClick(dialog, DNC_IDCANCEL);
*/
TESSALY_API int DncAddWaitDescriptor(int fd);
/* Takes it out of the wait again; 1 when it was in, else 0. */
TESSALY_API int DncRemoveWaitDescriptor(int fd);

/* Ends the library's wait under way as a Cancel of the innermost open
   dialog does: a transfer ends its exchange with DLE EOT and its export is
   DNC_CANCELLED; a dialog waiting for input closes as cancelled. A pause
   around an EOT runs to its end first, as it does for a Cancel. With no
   dialog open, the next dialog gets it. Safe to call from a signal handler,
   and from any thread: for a host that has no descriptor to give. Works
   with and without a driver. */
TESSALY_API void DncInterrupt(void);

/* Text results return the length written (without the terminator), cut to
   size - 1. Actions return 0 on success (DncSetItemText: the number of
   characters the input limit accepted) and -1 when the window has no such
   control or line. */
TESSALY_API int DncWindowTemplate(DncWindow* dialog); /* template id, e.g. 130 */
TESSALY_API int DncWindowTitle(DncWindow* dialog, char* buf, int size);
TESSALY_API int DncItemText(DncWindow* dialog, int id, char* buf, int size);
/* As if typed: the input limit applies, the change notification follows. */
TESSALY_API int DncSetItemText(DncWindow* dialog, int id, const char* text);
/* A push button, or a check box click. */
TESSALY_API int DncClick(DncWindow* dialog, int id);
/* Lines of a list or combo box. */
TESSALY_API int DncItemCount(DncWindow* dialog, int id);
TESSALY_API int DncItemLine(DncWindow* dialog, int id, int index, char* buf, int size);
/* List: a click on that line (in a multiple-selection list it toggles);
   combo box: choose it. */
TESSALY_API int DncSelectLine(DncWindow* dialog, int id, int index);
TESSALY_API int DncIsLineSelected(DncWindow* dialog, int id, int index);
TESSALY_API int DncIsChecked(DncWindow* dialog, int id);

/* What a control's text stands for, so that a driver decides by a code and
   never by words, which may change: the communication dialog's caption
   (DNC_ID_COMM_CAPTION) gives its step (DNC_STEP_*), its link status
   (DNC_ID_COMM_LINK_STATUS) DNC_LINK_*, its reply (DNC_ID_COMM_REPLY)
   DNC_REPLY_* (tessalydnc_ids.h); 0 while the control shows none of them,
   and for every other control; -1 when the window has no such control. */
TESSALY_API int DncItemCode(DncWindow* dialog, int id);

/* Inside the message box handler: the question of the box it is asked
   about (DNC_QUESTION_* of tessalydnc_ids.h), so that it answers by the
   question and never by the box's words; DNC_QUESTION_NONE (0) for a box
   that only informs, and outside the handler.

     static int on_box(void* context, const char* text, unsigned type) {
       switch (DncMessageBoxQuestion()) {
         case DNC_QUESTION_OVERWRITE_PROGRAM: return DNC_IDNO;
         case DNC_QUESTION_DELETE_PROGRAM: return DNC_IDYES;
         default: return DNC_IDOK;
       }
     }
*/
TESSALY_API int DncMessageBoxQuestion(void);

#ifdef __cplusplus
}
#endif

#endif /* TESSALYDNC_H */
