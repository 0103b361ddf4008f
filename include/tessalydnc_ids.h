/*
 * tessalydnc_ids.h: the numbers an automation driver of libtessalydnc
 * works with, so that no host copies them.
 *
 * A driver (DncSetAutomation in tessalydnc.h) learns which dialog opened from
 * DncWindowTemplate and acts on its controls by id:
 *
 *   static void on_dialog(void* context, DncWindow* dialog, int event) {
 *     if (event == DNC_DIALOG_OPENED && DncWindowTemplate(dialog) == DNC_TEMPLATE_PROGRAM_NUMBER) {
 *       DncSetItemText(dialog, DNC_ID_PROGRAM_NUMBER, "42");
 *       DncClick(dialog, DNC_IDOK);
 *     }
 *   }
 *
 * and answers a message box of type `type` with one of its buttons, telling
 * the question on screen by its code (DncMessageBoxQuestion), never by its
 * text, which may change from one version to the next:
 *
 *   static int on_box(void* context, const char* text, unsigned type) {
 *     if (DncMessageBoxQuestion() == DNC_QUESTION_OVERWRITE_PROGRAM) return DNC_IDNO;
 *     return (type & DNC_MB_TYPEMASK) == DNC_MB_YESNO ? DNC_IDYES : DNC_IDOK;
 *   }
 *
 * The communication dialog's step, link status and reply are read as codes
 * too (DncItemCode on its caption, link status and reply controls).
 *
 * Every dialog closes with OK (DNC_IDOK) and Cancel (DNC_IDCANCEL) where it
 * has them. The numbers are plain C enumerators: usable in C, C++ and, copied
 * as integers, from Python's ctypes.
 */
#ifndef TESSALYDNC_IDS_H
#define TESSALYDNC_IDS_H

/* ---- Buttons: what a message box returns, what DncClick pushes ---------- */
enum {
  DNC_IDOK = 1,
  DNC_IDCANCEL = 2,
  DNC_IDYES = 6,
  DNC_IDNO = 7
};

/* ---- Message box types: the buttons in the low four bits, then the icon - */
enum {
  DNC_MB_OK = 0x00,
  DNC_MB_OKCANCEL = 0x01,
  DNC_MB_YESNOCANCEL = 0x03,
  DNC_MB_YESNO = 0x04,
  DNC_MB_TYPEMASK = 0x0F,
  DNC_MB_ICONQUESTION = 0x20,
  DNC_MB_ICONEXCLAMATION = 0x30
};

/* ---- Templates: what DncWindowTemplate gives ----------------------------- */
enum {
  DNC_TEMPLATE_COMM = 130,              /* a transfer under way */
  DNC_TEMPLATE_PROGRAM_NUMBER = 131,    /* which program: a number */
  DNC_TEMPLATE_DIRECTORY_VIEW = 132,    /* the controller's directory, OK only */
  DNC_TEMPLATE_DIRECTORY_SELECT = 133,  /* the directory, programs to mark */
  DNC_TEMPLATE_SETUP_EDITOR = 137,
  DNC_TEMPLATE_MAIL = 140,
  DNC_TEMPLATE_TO_FLOPPY = 141,
  DNC_TEMPLATE_FROM_FLOPPY = 142,
  DNC_TEMPLATE_JOB_FILE = 148,          /* which job schedule file: a number */
  DNC_TEMPLATE_JOB_SCHEDULE = 149,
  DNC_TEMPLATE_JOB_ENTRY = 150
};

/* ---- Controls of the communication dialog (130), all read-only ---------- */
enum {
  DNC_ID_COMM_CAPTION = 1001,        /* "SENDING PART PROGRAM", ... */
  DNC_ID_COMM_LINK_STATUS = 1002,    /* "LINK ACTIVE", " COMPLETED ", ... */
  DNC_ID_COMM_COUNTER_LABEL = 1003,  /* "Block:" or "Line:" */
  DNC_ID_COMM_FILE_NAME = 1004,
  DNC_ID_COMM_CNC_NAME = 1005,
  DNC_ID_COMM_REPLY = 1006,          /* the controller's last answer */
  DNC_ID_COMM_COUNTER = 1007         /* blocks (or lines) so far */
};

/* ---- The program number dialog (131) and the directory dialogs (132, 133) */
enum {
  DNC_ID_PROGRAM_NUMBER = 1010,      /* 0 to 9999 */
  DNC_ID_PROGRAM_LETTER = 1011,      /* the "O" box */
  DNC_ID_PROGRAM_LIST = 1012,        /* lines "name\tnumber\tcomment\tsize" */
  DNC_ID_PROGRAM_COUNT = 1013,
  DNC_ID_PROGRAMS_REMAINING = 1014,
  DNC_ID_MEMORY_REMAINING = 1015,
  DNC_ID_MEMORY_FEET = 1016,
  DNC_ID_INSTRUCTION_1 = 1017,
  DNC_ID_INSTRUCTION_2 = 1018
};

/* ---- The setup editor (137) ---------------------------------------------- */
enum {
  DNC_ID_SETUP_CUSTOMER = 1020,
  DNC_ID_SETUP_PROGRAMMER = 1021,
  DNC_ID_SETUP_PART = 1022,
  DNC_ID_SETUP_PROGRAM = 1024,
  DNC_ID_SETUP_DUE_DATE = 1025,
  DNC_ID_SETUP_NEXT_OPERATION = 1026,
  DNC_ID_SETUP_CLAMP_1 = 1027,
  DNC_ID_SETUP_CLAMP_2 = 1028,
  DNC_ID_SETUP_CLAMP_3 = 1029,
  DNC_ID_SETUP_CLAMP_4 = 1030,
  DNC_ID_SETUP_CLAMP_TYPE = 1031,     /* combo box */
  DNC_ID_SETUP_SIZE_X = 1032,
  DNC_ID_SETUP_SIZE_Y = 1033,
  DNC_ID_SETUP_THICKNESS = 1034,
  DNC_ID_SETUP_MATERIAL = 1035,
  DNC_ID_SETUP_COMMENTS = 1036,
  DNC_ID_SETUP_REQUIRED_PARTS = 1037,
  DNC_ID_SETUP_PARTS_PER_SHEET = 1038,
  DNC_ID_SETUP_REQUIRED_SHEETS = 1039,
  DNC_ID_SETUP_MULTI_PART = 1040,     /* combo box */
  DNC_ID_SETUP_UNIT = 1041,           /* combo box */
  DNC_ID_SETUP_HOURS = 1042,
  DNC_ID_SETUP_MINUTES = 1043,
  DNC_ID_SETUP_SECONDS = 1044,
  DNC_ID_SETUP_BLOCK_DELETE = 1045,   /* check boxes from here on */
  DNC_ID_SETUP_OPTIONAL_STOP = 1046,
  DNC_ID_SETUP_REPOSITION = 1047,
  DNC_ID_SETUP_OVERRIDE = 1048
};

/* ---- The mail composer (140): OK is "&Send" ----------------------------- */
enum {
  DNC_ID_MAIL_FROM = 1050,
  DNC_ID_MAIL_TO = 1051,
  DNC_ID_MAIL_SUBJECT = 1052,
  DNC_ID_MAIL_MESSAGE = 1053,
  DNC_ID_MAIL_DATE = 1054,
  DNC_ID_MAIL_TIME = 1055
};

/* ---- The floppy copies: to the floppy (141), from it (142) --------------- */
enum {
  DNC_ID_FLOPPY_STATUS = 1060,
  DNC_ID_FLOPPY_SOURCE = 1061,
  DNC_ID_FLOPPY_TARGET = 1062,
  DNC_ID_FLOPPY_DRIVE = 1063,            /* combo box: "A:", "B:" */
  DNC_ID_FLOPPY_FILES = 1064,            /* multiple-selection list */
  DNC_ID_FLOPPY_TRANSFER_STATUS = 1065   /* not empty while a copy runs */
};

/* ---- The job schedule dialogs: the file chooser (148), the schedule editor
        (149), the entry editor (150) --------------------------------------- */
enum {
  DNC_ID_JOB_FILE_NUMBER = 1071,
  DNC_ID_JOB_FILE_COMPLAINT = 1072,
  DNC_ID_JOB_FILE_BROWSE = 3,

  DNC_ID_SCHEDULE_FILE_NAME = 1071,
  DNC_ID_SCHEDULE_JOBS = 1073,           /* multiple-selection list */
  DNC_ID_SCHEDULE_REMAINING_SHEETS = 1074,
  DNC_ID_SCHEDULE_EDIT_DATE = 1075,
  DNC_ID_SCHEDULE_CURRENT_DATE = 1076,
  DNC_ID_SCHEDULE_EDIT_JOBS = 3,         /* opens the entry editor */

  DNC_ID_ENTRY_FILE_NAME = 1071,
  DNC_ID_ENTRY_PROGRAM = 1076,
  DNC_ID_ENTRY_PRIORITY = 1077,
  DNC_ID_ENTRY_SHEETS_REQUIRED = 1078,
  DNC_ID_ENTRY_SHEETS_DONE = 1079,
  DNC_ID_ENTRY_STOP = 1080,              /* combo box */
  DNC_ID_ENTRY_TIME_ACTUAL = 1081,
  DNC_ID_ENTRY_HOURS = 1083,
  DNC_ID_ENTRY_MINUTES = 1084,
  DNC_ID_ENTRY_SECONDS = 1085,
  DNC_ID_ENTRY_STATUS = 1086
};

/* ---- Errors: what DncResultMessageCode gives for an error of the
        library's table, whatever words it shows (13, 14 and 29 are never
        shown) ------------------------------------------------------------ */
enum {
  DNC_ERROR_BAD_APP_STATE = 0,
  DNC_ERROR_BAD_SEND_STATE = 1,
  DNC_ERROR_BAD_RECEIVE_STATE = 2,
  DNC_ERROR_BAD_DELETE_STATE = 3,
  DNC_ERROR_BAD_MAIL_STATE = 4,
  DNC_ERROR_BAD_EDIT_STATE = 5,
  DNC_ERROR_BAD_SEND_LOOP_STATE = 6,
  DNC_ERROR_BAD_RECEIVE_LOOP_STATE = 7,
  DNC_ERROR_BAD_DELETE_LOOP_STATE = 8,
  DNC_ERROR_BAD_COMM_STATUS = 9,
  DNC_ERROR_APP_BUFFER_OVERFLOW = 10,
  DNC_ERROR_INVALID_DIRECTORY = 11,
  DNC_ERROR_INVALID_PORT = 12,
  DNC_ERROR_CNC_FAILS_TO_RESPOND = 15,
  DNC_ERROR_UNDEFINED_CNC_RESPONSE = 16,
  DNC_ERROR_CNC_DEL_NOT_SENT = 17,
  DNC_ERROR_UNKNOWN_CHARACTER_ON_LINE = 18,
  DNC_ERROR_LINK_STATE_UNDEFINED = 19,
  DNC_ERROR_LINK_BUFFER_OVERFLOW = 20,
  DNC_ERROR_NOT_READY_FOR_LINK = 21,
  DNC_ERROR_NOT_READY_FOR_HEADER = 22,
  DNC_ERROR_NOT_READY_FOR_SEND_DATA = 23,
  DNC_ERROR_NOT_READY_FOR_END_LINK = 24,
  DNC_ERROR_CNC_DATA_NOT_SENT = 25,
  DNC_ERROR_CNC_NAK_RESPONSE = 26,
  DNC_ERROR_CNC_EOT_RESPONSE = 27,
  DNC_ERROR_CHECK_SUM_ERROR = 28,
  DNC_ERROR_CAN_NOT_OPEN_FILE = 30,
  DNC_ERROR_NO_FILES_IN_DIRECTORY = 31,
  DNC_ERROR_NO_PROGRAM_EDITOR = 32,
  DNC_ERROR_BAD_NAME = 33,
  DNC_ERROR_DATA_NOT_RECEIVED = 34,
  DNC_ERROR_DATA_NOT_DELETED = 35,
  DNC_ERROR_DATA_NOT_SENT = 36,
  DNC_ERROR_CAN_NOT_FLUSH_TRANSMIT_QUEUE = 37,
  DNC_ERROR_CAN_NOT_READ_FILE = 38,
  DNC_ERROR_CAN_NOT_CLOSE_FILE = 39,
  DNC_ERROR_CNC_FAILS_TO_RESPOND_TO_BLOCK = 40,
  DNC_ERROR_CNC_FAILS_TO_RESPOND_FOR_ENQ = 41,
  DNC_ERROR_CNC_FAILS_TO_RESPOND_FOR_CHAR = 42,
  DNC_ERROR_CNC_FAILS_TO_RESPOND_FOR_RECEIVE = 43,
  DNC_ERROR_TRANSMIT_QUEUE_FULL = 44,
  DNC_ERROR_RECEIVE_QUEUE_OVERFLOW = 45
};

/* ---- Questions: what DncMessageBoxQuestion gives inside the message box
        handler, whatever words the box shows --------------------------- */
enum {
  DNC_QUESTION_NONE = 0,              /* a box that only informs (an error, a
                                         complaint about a field) */
  DNC_QUESTION_OVERWRITE_PROGRAM = 1, /* a received program's file exists:
                                         Yes replaces it, No skips the program
                                         (Yes, No) */
  DNC_QUESTION_OVERWRITE_SCHEDULE = 2,/* the job schedule file to save exists:
                                         Yes replaces it, No saves nothing
                                         (Yes, No) */
  DNC_QUESTION_DELETE_PROGRAM = 3,    /* the program number typed: Yes deletes
                                         it on the controller (Yes, No) */
  DNC_QUESTION_MAKE_SETUP = 4,        /* the program has no setup files: Yes
                                         edits new setup data (Yes, No) */
  DNC_QUESTION_OVERWRITE_SETUP = 5    /* the .GMT file is newer than the .SET
                                         file: Yes takes the setup data from the
                                         .GMT file, No from the .SET file,
                                         Cancel edits nothing (Yes, No,
                                         Cancel) */
};

/* ---- What DncItemCode gives for the communication dialog (130): 0 while
        its control shows none of these (blank) ------------------------- */
/* Its caption (DNC_ID_COMM_CAPTION): the step under way. */
enum {
  DNC_STEP_NONE = 0,
  DNC_STEP_RECEIVING_PROGRAM = 1,
  DNC_STEP_RECEIVING_SETUP = 2,
  DNC_STEP_RECEIVING_SCHEDULE = 3,
  DNC_STEP_RECEIVING_MAIL = 4,
  DNC_STEP_RECEIVING_DIRECTORY = 5,
  DNC_STEP_SENDING_PROGRAM = 6,
  DNC_STEP_SENDING_SETUP = 7,
  DNC_STEP_SENDING_SCHEDULE = 8,
  DNC_STEP_SENDING_MAIL = 9,
  DNC_STEP_SENDING_DIRECTORY = 10,   /* the host's program directory */
  DNC_STEP_DELETING_PROGRAM = 11,
  DNC_STEP_DELETING_SETUP = 12
};
/* Its link status (DNC_ID_COMM_LINK_STATUS). */
enum {
  DNC_LINK_NO_RESPONSE = 1,          /* the controller has not answered the bid */
  DNC_LINK_ACTIVE = 2,
  DNC_LINK_COMPLETED = 3,            /* the exchange ended as it should */
  DNC_LINK_INCOMPLETE = 4
};
/* Its reply (DNC_ID_COMM_REPLY): the controller's answer to the last block. */
enum {
  DNC_REPLY_ACKNOWLEDGED = 1,
  DNC_REPLY_NONE_YET = 2,            /* waiting for it */
  DNC_REPLY_NOT_ACKNOWLEDGED = 3     /* a NAK: the block goes again */
};

#endif /* TESSALYDNC_IDS_H */
