// Every text UNKAVRO shows: banner, help screens, messages, listing headings and
// the names it uses for devices, the default extension and pattern.
//
// Kept together so that the wording can be read and changed in one place. Line
// ends are CR LF because the program writes its bytes unchanged.
#pragma once

namespace unkavro::text {

// ---- banner and help screens ------------------------------------------------

inline constexpr char BANNER[] =
    "UNKAVRO  ZIP archive extractor  Version 1.10  15 March 1991\r\n"
    "Lists, tests and extracts stored, shrunk, reduced and imploded members.\r\n"
    "Type UNKAVRO -h for options, -l for more\r\n";
// sizeof counts the closing NUL as well, so 1 comes off. The three lines hold 61 + 73 + 42 = 176
// characters, each CR LF counted as two. Any change of wording that alters the length stops the
// build until this number is changed too.
static_assert(sizeof(BANNER) - 1 == 176, "the banner is 176 characters");

// The adjacent literals join into one string of 18 lines, the first of them blank. Each line stays
// under 80 columns, so none wraps on a standard text screen; keep to that when adding an option.
inline constexpr char USAGE_SCREEN[] =
    "\r\n"
    "Usage:  UNKAVRO [options] archive[.ZIP] [destination/] [file...] [@list]\r\n"
    "\r\n"
    "  -c[m]        extract to the console ([m] stop at each screen and member)\r\n"
    "  -d           keep the stored paths and make the directories they need\r\n"
    "  -e[cdenps]   extract in order of crc, date, extension, name, percent, size\r\n"
    "  -f           freshen: only replace existing files that are older\r\n"
    "  -n           extract only members newer than the files on disk\r\n"
    "  -o           overwrite existing files without asking\r\n"
    "  -J[hrs]      restore the hidden, read-only, system attribute (-j: don't)\r\n"
    "  -p[abc1234]  extract to the printer: a cooked, b raw, c serial, 1-4 port\r\n"
    "  -q[-]        show the archive comment with escape codes (-q-: without)\r\n"
    "  -s<password> decrypt encrypted members with the password\r\n"
    "  -t           test the members\r\n"
    "  -v[bcdenprs] list the members: b brief, r reverse, other letters sort\r\n"
    "  -$           restore volume labels      -3  no 32-bit processor code\r\n"
    "  -^           echo the command line      -#  messages to NUL (first only)\r\n"
    "  -h           this screen                -l  file names and list files\r\n";

// The doubled backslash shows as one. The .ZIP and *.* named here are typed out again, not taken
// from DEFAULT_EXTENSION and DEFAULT_PATTERN, so a change to either constant needs the same change
// here.
inline constexpr char NAMES_SCREEN[] =
    "\r\n"
    "File names\r\n"
    "\r\n"
    "  The archive name may hold wildcards: every matching archive is read.\r\n"
    "  Without an extension the archive name gets .ZIP.\r\n"
    "\r\n"
    "  A destination ends in / or \\, starts with one, holds a drive, or names\r\n"
    "  an existing directory. Output goes there instead of the current one.\r\n"
    "\r\n"
    "  Member names are matched with ? and *; with -d a name without a path\r\n"
    "  matches the last part of the stored name. Without names, *.* is used.\r\n"
    "\r\n"
    "  @LIST reads member names from the file LIST, one per line, up to 79\r\n"
    "  characters each. Several list files may be given.\r\n";

// These numbers are plain text, so nothing keeps them in step with the codes the program returns.
// The 50, for example, is the short write described at MemberOutput::is_file.
inline constexpr char CLOSING_SCREEN[] =
    "\r\n"
    "Exit codes: 0 done, 1 warnings, 4 or 8 out of memory, 9 archive or list\r\n"
    "not found, 10 help shown, 11 nothing to do, 50 disk full.\r\n";

// ---- message channel --------------------------------------------------------

inline constexpr char PREFIX[] = "UNKAVRO: ";
inline constexpr char WARNING[] = "Warning! ";

// The closing space lets a name follow directly. Texts here that end without one, such as
// OUT_OF_MEMORY, read as complete messages.
inline constexpr char CANT_OPEN[] = "Can't open ";
inline constexpr char ARCHIVE_NOT_FOUND[] = "No archive matches ";
inline constexpr char NOTHING_DONE[] = "No members found to extract, test or list";
inline constexpr char OUT_OF_MEMORY[] = "Not enough memory";
inline constexpr char NAME_TOO_LONG[] = "Name too long: ";
// convert_utf8_name sets lossy for such a name, and by then the name already holds "?" for each
// character the code page lacks.
inline constexpr char NOT_CODE_PAGE_437[] = "Name not in code page 437: ";
inline constexpr char ECHO_COMMAND_LINE[] = "Command line:";
inline constexpr char INTERRUPTED[] = "Interrupted";

// ---- archive directory ------------------------------------------------------

inline constexpr char SEARCHING[] = "Searching ZIP archive ";
inline constexpr char COMMENT_LEAD[] = "\r\nArchive comment:\r\n";
// The leading space is for a name in front. The two parts join as "X.ZIP is not a ZIP archive, or
// it is damaged".
inline constexpr char NOT_ZIP_1[] = " is not a ZIP archive";
inline constexpr char NOT_ZIP_2[] = ", or it is damaged";

// ---- extraction -------------------------------------------------------------

inline constexpr char UNSUPPORTED[] = "Unsupported method or version, skipping ";
inline constexpr char NEEDS_PASSWORD[] = "Encrypted, no password given, skipping ";
// Unlike the messages around it, this one does not say that the member is skipped.
inline constexpr char LOCAL_HEADER[] = "Local header does not match directory: ";
inline constexpr char LOCAL_NAME[] = "Local header names another member, skipping ";
inline constexpr char OVERLAPPING[] = "Member overlaps another or the directory, skipping ";
inline constexpr char WRONG_PASSWORD[] = "Wrong password, skipping ";
inline constexpr char UNSAFE_PATH[] = "Unsafe path, skipping ";
inline constexpr char NAME_NOT_DOS[] = "Name has characters DOS cannot hold, skipping ";
inline constexpr char CANT_CREATE[] = "Can't create ";
inline constexpr char OVERWRITE_1[] = "";
inline constexpr char OVERWRITE_2[] = " exists. Overwrite (y/n)? ";
inline constexpr char CRC_ERROR[] = "CRC error";
inline constexpr char TEST_OK[] = "OK";
inline constexpr char CRC_SUMMARY[] = " has members with CRC errors";
inline constexpr char BAD_DATA[] = "Bad compressed data";
inline constexpr char WRITE_FAILED[] = "Disk full, removed ";

inline constexpr char EXTRACTING[] = " Extracting: ";
inline constexpr char UNSHRINKING[] = " Unshrinking: ";
inline constexpr char UNREDUCING[] = " Unreducing: ";
// explode() announces its action before it reads the trees, so a member whose trees are bad has
// already been announced when the bad data is reported.
inline constexpr char EXPLODING[] = " Exploding: ";
inline constexpr char TESTING[] = " Testing: ";
inline constexpr char CONSOLE_HEADING[] = "to console";
inline constexpr char PRINTER_HEADING[] = "to printer";

// ---- console pager ----------------------------------------------------------

inline constexpr char MORE[] = "--More-- ";
// With the 9 characters of MORE this makes 46, before the percentage is added. wipe_prompt has to
// blank the whole line, so a longer text here needs a wider wipe there. END_OF_MEMBER, at 32,
// stays within that width.
inline constexpr char MORE_CLOSE[] = "  Enter: line  Space: page  Esc: skip";
inline constexpr char END_OF_MEMBER[] = "-- End of member, press a key --";

// ---- listing ----------------------------------------------------------------

inline constexpr char HEADING_1[] = " Length  Method    Size Ratio   Date    Time ";
// The closing space keeps the Time column apart from HEADING_2. Method starts at offset 9, and the
// names below it are 8 characters wide.
inline constexpr char HEADING_2[] = "CRC-32  Attr";
inline constexpr char HEADING_3[] = "  Name";
inline constexpr char METHOD_STORED[] = "Stored  ";
inline constexpr char METHOD_SHRUNK[] = "Shrunk  ";
// Seven characters where the other method names have eight: the digit fills the last place, as in
// "Reduced4", and keeps the columns after it in line.
inline constexpr char METHOD_REDUCED[] = "Reduced";  // followed by the factor digit
inline constexpr char METHOD_IMPLODED[] = "Imploded";
inline constexpr char METHOD_UNKNOWN[] = "Unknown ";
// Indexed by a value of 0 to 15, so a byte takes two lookups, high half first: 0xA5 gives "A",
// then "5". Index 16 would give the closing NUL.
inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// ---- names ------------------------------------------------------------------

inline constexpr char DEFAULT_EXTENSION[] = ".ZIP";
inline constexpr char DEFAULT_PATTERN[] = "*.*";
inline constexpr char PRINTER_DEVICE[] = "PRN";
// The array is constant, so another port needs a changed copy: "2" at index 3 gives LPT2.
inline constexpr char PORT_DEVICE[] = "LPT1";         // the fourth character is the port number
inline constexpr char SECOND_PORT_DEVICE[] = "COM1";  // the same for the serial ports
inline constexpr char MESSAGE_DEVICE[] = "NUL";       // where -# sends the messages
inline constexpr char NO_32BIT_VARIABLE[] = "UNKAVRO_NO386";
// The carriage return brings the print position back to the left margin before the form feed ends
// the page.
inline constexpr char PAGE_END[] = "\r\f";

}  // namespace unkavro::text
