// Every text MORVA shows, in one place. "\n" leaves as CR LF (the console writer
// is in text mode); "%" fields are filled by the caller.
#pragma once

namespace morva::text {

// Start-up and the help screen.
inline constexpr char BANNER[] = "\nMORVA version 0.4 beta [FEB 93]\nData compression archiving utility\n\n";
inline constexpr char USAGE_LINE[] = "Usage: MORVA command [options] archive[.MRV] [filelist]\n";
// Tabs line up the two columns, so a longer entry can shift its neighbour. The command words
// mirror COMMAND_TABLE in program.cpp and have to be kept in step by hand. Brackets mark the long
// form, not free abbreviation: E and EXTRACT are accepted, EXTR is not.
inline constexpr char USAGE_BODY[] =
    "command:\t\t\t\t[default= help]\n"
    "   a[dd]     add files to archive\te[xtract] extract files in archive\n"
    "   c[reate]  create new archive\t\tt[est]    test files in archive\n"
    "   del       delete files in archive\tl[ist]    list files in archive\n"
    "   rd        remove directories\t\ti[nfo]\t  archive info\n"
    "   h[elp]    help (this screen)\n"
    "\n"
    "options: - or / prefix\t\t\t[default= -m1 -c300 -d.]\n"
    "  -d<dest path> destination path\t-m[ethod]0   zero compression\n"
    "  -s\t\textract to screen\t-m[ethod]1   default compression\n"
    "\t\t\t\t\t-c1..9999    compression/speed index\n"
    "\t\t\t\t   \t\t     1=fastest, 9999=slowest\n";
inline constexpr char USAGE_WARNING[] =
    "Warning: This is a test version and archives created by this program may\n"
    "not be supported by future versions of MORVA. But please try it out and\n"
    "send your comments and suggestions to the author at morva@example.org.\n";
inline constexpr char NOT_IMPLEMENTED[] = "Sorry, not implemented yet!\n";
// No line end, so the answer appears behind the question.
inline constexpr char CONFIRM_ARCHIVE_NAME[] = "Archive name='%s' [Y/N]? ";
inline constexpr char YES[] = "Yes\n";
inline constexpr char NO[] = "No\n";

// The messages of the error numbers (errors.h).
inline constexpr char BREAK_DETECTED[] = "Control Break detected.\n";
// Also the reply to a valid command other than list when --json is given.
inline constexpr char INVALID_COMMAND[] = "Invalid command: %s\n";
// The slash belongs to the text, so the field has to be the switch without its prefix.
inline constexpr char UNKNOWN_SWITCH[] = "Unknown switch: /%s\n";
inline constexpr char NO_ARCHIVE[] = "Archive not specified!\n";
// Extraction gives the target path here; add and create give an archive name that is a device
// name.
inline constexpr char CREATE_FAILED[] = "Error creating file: %s\n";
inline constexpr char OPEN_FAILED[] = "Error opening file: %s\n";
inline constexpr char CLOSE_FAILED[] = "Error closing file!\n";
inline constexpr char SEEK_FAILED[] = "Error moving file pointer!\n";
inline constexpr char READ_FAILED[] = "Error reading file!\n";
inline constexpr char WRITE_FAILED[] = "Error writing file!\n";
inline constexpr char DELETE_FAILED[] = "Error deleting file!\n";
inline constexpr char RENAME_FAILED[] = "Error renaming file!\n";
// The field needs an unsigned long argument.
inline constexpr char NO_MEMORY[] = "Insufficient memory! Memory left=%lu\n";
inline constexpr char TOO_MANY_FILES[] = "Too many files!\n";
// Test and extract warn with this when no entry was selected, in place of the closing counts.
inline constexpr char FILE_NOT_FOUND[] = "File not found!\n";
inline constexpr char DIRECTORY_NOT_FOUND[] = "Directory not found!\n";
inline constexpr char NOT_MRV[] = "This is not a MRV archive!\n";
// Also shown when names did match but each was skipped as a temporary archive or a device.
inline constexpr char ARCHIVE_NOT_FOUND[] = "Archive not found!\n";
inline constexpr char DAMAGED[] = "Archive is damaged!\n";
inline constexpr char NAME_CLASH[] = "Directory and file have the same name: %s\n";
// Starts with a line end because it can break into an unfinished progress line, such as that of
// EXTRACTING.
inline constexpr char DISK_FULL[] = "\nDisk full!\n";
// The limit is written out in the text here and in the next message, so a changed limit needs a
// changed text.
inline constexpr char TOO_MANY_NAMES[] = "Too many file names (at most 40)!\n";
inline constexpr char TOO_MANY_OPTIONS[] = "Too many options (at most 21)!\n";
inline constexpr char BAD_DESTINATION[] = "Invalid destination path: %s\n";
inline constexpr char NAME_TOO_LONG[] = "Name too long: %s\n";
inline constexpr char FILE_TOO_LARGE[] = "File too large (4 GB or more): %s\n";
// The field is the command-line argument that was refused.
inline constexpr char NOT_CODE_PAGE_437[] = "Name not in code page 437: %s\n";
inline constexpr char TEMPORARY_IN_USE[] = "Temporary archive in use by another run: %s\n";
inline constexpr char UNKNOWN_ERROR[] = "Unknown error!\n";

// Add and create.
inline constexpr char CREATING_ARCHIVE[] = "Creating archive: %s\n";
inline constexpr char UPDATING_ARCHIVE[] = "Updating archive: %s\n";
// Thirteen columns hold a full 8.3 name of twelve characters and one space, so whatever follows
// starts in the same column for each file.
inline constexpr char ADDING[] = " Adding: %-13s";
// Test and extract to files also end an entry's line with this once its CRC matches.
inline constexpr char OK[] = " OK.\n";
// Leaves the line open for a second count to follow.
inline constexpr char DIRECTORIES_CREATED[] = "%u directories created, ";
inline constexpr char FILES_ADDED[] = "%u file(s) added.\n";
inline constexpr char DEVICE_NOT_ADDED[] = "Device name, not added: %s\n";

// Delete and remove directories.
inline constexpr char DIRECTORY_HEADING[] = "Directory: \\%s\n";
inline constexpr char DELETING[] = " Deleting: %-13s \n";
inline constexpr char CONFIRM_DELETE_ALL[] = "All files are deleted! Are you sure [Y/N]?";
inline constexpr char FILES_DELETED[] = "\n %u file(s) deleted.\n";
inline constexpr char REMOVING_DIRECTORY[] = " Removing directory: \\%s \n";
inline constexpr char DIRECTORY_NOT_EMPTY[] = "Directory is not empty!\n";
inline constexpr char DIRECTORIES_REMOVED[] = "\n %u directories removed.\n";

// Extract and test.
inline constexpr char TESTING_ARCHIVE[] = "Testing archive: %s    ";
inline constexpr char EXTRACTING_ARCHIVE[] = "Extracting archive: %s    ";
inline constexpr char UNKNOWN_TYPE[] = "%-13s: Unknown type.\n";
inline constexpr char NOT_A_DOS_NAME[] = "%-13s: Not a DOS file name, not extracted.\n";
inline constexpr char ARCHIVE_ITSELF[] = "%-13s: This is the archive itself, not extracted.\n";
// Path and name are joined with nothing between them, just as extraction builds its target, so the
// path must bring its own separator.
inline constexpr char CONFIRM_OVERWRITE[] = "%s%-13s: Overwrite [Y/N]? ";
inline constexpr char TESTING[] = " Testing: %-13s ";
inline constexpr char EXTRACTING[] = " Extracting: %-13s ";
// Ends its line, unlike TESTING and EXTRACTING, since the file's own text comes next and no OK
// follows it.
inline constexpr char EXTRACTING_TO_SCREEN[] = " Extracting to standard output: %-13s\n";
inline constexpr char CRC_FAILED[] = "CRC test failed!\n";
// ERRORS_FOUND or ALL_OK finishes this line, as in "3 file(s), ok."
inline constexpr char FILES_PROCESSED[] = "\n%u file(s), ";
inline constexpr char ERRORS_FOUND[] = "%u error(s)!\n";
inline constexpr char ALL_OK[] = "ok.\n";

// List and info.
inline constexpr char DEVICE_NOT_READ[] = "Device name, not read: %s\n";
inline constexpr char LISTING_ARCHIVE[] = "Listing archive: %s    ";
inline constexpr char ARCHIVE_INFO[] = "Archive info: %s    ";
// The order is month, day, year, then the time and the two halves of the version byte.
inline constexpr char ARCHIVE_DATE[] = "Date: %02d-%02d-%02d %02d:%02d:%02d [ver %d.%d]\n";
// The columns follow the widths of LIST_NAME, LIST_SIZES and LIST_REST; a change to one of them
// needs a change here.
inline constexpr char LIST_HEADING[] = " Filename       Original  Packed  Attr    Date    Time   Type  CRC\n";
inline constexpr char LIST_NAME[] = " %-8s %-3s ";
// Seventeen characters, the width of LIST_SIZES (8 + 1 + 8), so the attributes line up for
// directories and files alike.
inline constexpr char LIST_DIRECTORY[] = "   <DIR>         ";
inline constexpr char LIST_SIZES[] = "%8lu %8lu";
// The five letters come in the order directory, archive, system, hidden, read-only, the last shown
// as o. The CRC is eight hex digits with leading zeros and needs an unsigned long.
inline constexpr char LIST_REST[] = "  %c%c%c%c%c  %02d-%02d-%02d %02d:%02d:%02d %02d %08lX\n";
// The count and its label fill fourteen columns, as LIST_NAME does, which puts the sums under the
// size columns. A sum of more than eight digits widens its column and is not cut.
inline constexpr char LIST_TOTALS[] = "%4u file(s)  %8llu %8llu\n";
inline constexpr char INFO_COUNTS[] = " %d directories, %d file(s)\n";
inline constexpr char INFO_SIZES[] = " Original size: %llu   Compressed size: %llu\n";

}  // namespace morva::text
