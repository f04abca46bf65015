// Every text BRENK shows, in one place (the coders print their own progress
// words). Texts are joined with names by the caller; line ends are written by
// the console writers.
#pragma once

namespace brenk::text {

inline constexpr char READ_ERROR[] = "Read error in file: ";
inline constexpr char CANT_OPEN[] = "Can't open: ";
inline constexpr char ADDING[] = "Adding:   ";
inline constexpr char UPDATING[] = "Updating: ";
inline constexpr char FILE_CHANGED[] = "File changed while it was read: ";
inline constexpr char MODE_SEARCHING[] = "Searching";
inline constexpr char MODE_FRESHENING[] = "Freshening";
inline constexpr char MODE_UPDATING[] = "Updating";
inline constexpr char MODE_CREATING[] = "Creating";
inline constexpr char IS_READ_ONLY[] = " is read-only!";
inline constexpr char ARCHIVE_LINE[] = " Archive: ";
inline constexpr char IN_USE[] = " - in use by another program.";
inline constexpr char ERROR_IN_ARCHIVE[] = " - error in archive.";
inline constexpr char WORK_FILE_KEPT[] = " - the new archive is kept as ";
inline constexpr char CANT_CREATE[] = "Can't create: ";
inline constexpr char NO_DISK_SPACE[] = "Insufficient disk space for updated archive ";
inline constexpr char CANT_READ[] = "Can't read: ";
inline constexpr char DISK_FULL[] = "Disk full file: ";
inline constexpr char NO_MEMORY[] = "Insufficient Memory";
inline constexpr char COMMENT_PROMPT[] = "Comment ? ";
inline constexpr char ARCHIVE_PROMPT[] = "Archive ";
inline constexpr char OLD_COMMENT[] = "Old Comment : ";
inline constexpr char NEW_PROMPT[] = "New ";
inline constexpr char CONFIG_WORK_DIR_TOO_LONG[] = "Work directory too long in config file: ";
inline constexpr char CANT_OPEN_CONFIG[] = "Can't open config file: ";
inline constexpr char MESSAGE_PREFIX[] = "BRENK: ";
inline constexpr char DELETING[] = "Deleting: ";
inline constexpr char TOO_MANY_PATHS[] = "Too Many Paths.";
inline constexpr char DEVICE_NOT_ADDED[] = "Device name, not added: ";
inline constexpr char FILE_TOO_LARGE[] = "File too large (4 GB or more): ";
inline constexpr char TOO_MANY_FILES[] = "Too many files.";
inline constexpr char CANT_FIND[] = "Can't find: ";
inline constexpr char CANT_OPEN_LIST[] = "Can't open list file: ";
inline constexpr char WARNING_CANT_FIND[] = " Warning!  Can't find: ";
inline constexpr char PATH_IN_LIST_FILE[] = " - drive/path not allowed in list file name!";
inline constexpr char CANT_DELETE[] = "Can't delete: ";
inline constexpr char NO_FILES_FOUND[] = "No file(s) found.";
inline constexpr char CANT_CLEAR_ARCHIVE_BIT[] = "Can't clear the archive attribute: ";
inline constexpr char PASSWORD_NOT_CP437[] = "Password not in code page 437.";
inline constexpr char NAME_NOT_CP437[] = "Name not in code page 437: ";
inline constexpr char NO_ARCHIVE[] = "No archive specified.";
inline constexpr char NO_FILES_TO_DELETE[] = "No files specified for deletion.";
inline constexpr char SEEK_ERROR[] = "Seek error in file: ";
inline constexpr char BEING_CHANGED[] = " is being changed by another run (work file ";
inline constexpr char TEXT_FILE_CUT[] = "Only the first 32768 bytes are read of: ";
inline constexpr char NO_MEMORY_FOR_LIST[] = "Insufficent memory for list file: ";
inline constexpr char PASSWORD_TOO_LONG[] = "Password too long (at most ";
inline constexpr char PASSWORD_TOO_LONG_END[] = " characters).";
inline constexpr char WORK_DIR_TOO_LONG[] = "Work directory too long: ";
inline constexpr char ARCHIVE_NAME_TOO_LONG[] = "Archive name too long (at most ";
inline constexpr char ARCHIVE_NAME_TOO_LONG_END[] = " characters): ";
inline constexpr char DEVICE_AS_ARCHIVE[] = "Not an archive name (a device): ";
inline constexpr char LIST_FILENAME[] = "Filename";
inline constexpr char LIST_COMMENT[] = "Comment";
inline constexpr char LIST_SIZES[] = "Length   Method     Size   Ratio    ";
inline constexpr char LIST_DATE[] = "Date      Time    CRC";
inline constexpr char WORK_FILE_END[] = ").";
inline constexpr char METHOD_STORED_WORD[] = " Stored ";
inline constexpr char METHOD_PACKED_WORD[] = " Packed ";
inline constexpr char METHOD_SQUEEZED_WORD[] = "Squeezed";
inline constexpr char METHOD_OLD_CRUNCHED_WORD[] = "crunched";
inline constexpr char METHOD_CRUNCHED_WORD[] = "Crunched";
inline constexpr char METHOD_SQUASHED_WORD[] = "Squashed";
inline constexpr char METHOD_UNKNOWN_WORD[] = "Unknown ";
// The pager's prompt shows the Enter key as a left arrow with a corner (code page 437).
inline constexpr char MORE_PROMPT[] = "More: Space for next screen, \x11\xC4\xD9 for next line, Esc to quit";

// The banner, the help text and the information screen.
inline constexpr char BANNER[] = "BRENK 1.0  ARC archiver.  Type BRENK alone for help.";

inline constexpr const char* HELP[] = {
    "",
    "Usage: BRENK [-Q] [options] command archive[.ARC] [files...] [@listfile...]",
    "",
    "Commands (suffixes follow the letter, e.g. AC or MUG):",
    "  A  add files                U  update: new files and newer ones",
    "  F  freshen: newer files only, nothing new",
    "  M  move: add, then delete the files (MA, MF freshen, MU update)",
    "  I  incremental: files with the archive attribute, cleared afterwards",
    "  V  list the archive         D  delete entries",
    "  C  edit file comments       X  edit the archive comment",
    "  L  more information",
    "Suffixes: C  a comment for each file     X  edit the archive comment",
    "          M  page the listing (V)        Gpassword  garble the data",
    "Options before the command:",
    "  B[dir]  build the new archive in dir, then copy it",
    "  OT, NT  the archive gets the time of its newest entry (on, off)",
    "  OC, NC  never squash, always crunch (on, off)",
    "  -Q      no console output (first argument)",
};

// The closing part, shown after the help text and after the information.
inline constexpr const char* HELP_CLOSING[] = {
    "Options start with \"-\" or the switch character; a list file is named with \"@\".",
    "Defaults come from BRENK.CFG (or VOMAR.CFG) in the current directory, or in",
    "the directory named by the environment variable of the file's name.",
    "Temporary files go to BRENKTMP, VOMARTMP, ARCTEMP or TMP (the first set).",
};

inline constexpr const char* INFORMATION[] = {
    "",
    "BRENK keeps files in archives of the ARC format. It tries every method on",
    "each file and keeps the smallest: storing, packing (run-length), squeezing",
    "(Huffman), and crunching (12-bit LZW over packed data) or squashing (13-bit",
    "LZW, for large text files and very large files).",
    "",
    "Entries are kept in name order. A new archive is written beside the old one",
    "and takes its place only when it is complete, so a failed run leaves the",
    "old archive as it was. Comments for files and for the whole archive are",
    "kept in an area behind the archive's end, which other programs skip.",
    "",
    "Configuration keywords, one per line, in any case and spacing:",
    "  SQUASH DISABLE        never squash",
    "  ARCTIME LATEST        the archive gets the time of its newest entry",
    "  FILECHECK RELAXED     a name that finds nothing is only a warning",
    "  CASE LOWER            names are stored in lower case",
    "  TEMPNAMES FIXED       temporary files get fixed names ($BRENK.*)",
    "  ARCCOPY=dir           work directory for the B option",
    "",
};

}  // namespace brenk::text
