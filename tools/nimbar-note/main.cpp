// nimbar-note: appends a note ("door opened") to the notes file of its day in the logger's data
// directory, where the logger, the data browser and the exports find it. Exit status: 0 the
// note was written, 1 it could not be written, 2 wrong usage.
#include "recording/NotesFile.h"
#include "settings/BoardConfig.h"
#include "settings/ProgramPaths.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"

#include "ProgramIdentity.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <optional>

using namespace nimbar;

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "Usage: nimbar-note [--home DIR | --data DIR] [--board L] [--time ISO] TEXT...\n"
    "  or:  nimbar-note --help | --version\n";

constexpr char kHelp[] =
    "\n"
    "Appends a note to the timeline: one line in YYYYMMDD.notes (UTF-8) in the day directory\n"
    "of the data directory, beside the day's event log. The logger publishes it, and the data\n"
    "browser, its report and its exports show it at its time.\n"
    "\n"
    "  TEXT...      the note; several words are joined by blanks. Tabs and line breaks become\n"
    "               blanks, and the text is cut to 1000 bytes\n"
    "  --home DIR   the logger's home: the data directory is the one its settings file names\n"
    "               (default: the home the logger uses without --home)\n"
    "  --data DIR   the data directory itself\n"
    "  --board L    the board the note is about, A..D (default: none)\n"
    "  --time ISO   when it happened, as 2026-12-13T14:05[:SS[.mmm]] with an optional Z or\n"
    "               +HH:MM; local time without one (default: now)\n"
    "\n"
    "A line is YYYY-MM-DDTHH:MM:SS.mmm+HH:MM, a tab, the board letter or -, a tab and the text.\n"
    "It is appended whole and put on the disk before the program ends.\n"
    "\n"
    "Exit status: 0 the note was written; 1 it could not be written; 2 wrong usage.\n";

// Writes the reason and then the short usage to stderr, and returns 2, so every parse failure in
// main ends with the same exit status.
int usageError(const QString& why) {
    std::fprintf(stderr, "nimbar-note: %s\n", qPrintable(why));
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// The data directory as the logger takes it from its home's settings file.
QString loggerDataDirectory(const std::optional<QString>& home) {
    const ProgramPaths paths(BuildKind::Logger,
                             ProgramPaths::homeDirectory(BuildKind::Logger, home));
    // The settings are read into a fresh set of board configs, and the data directory is taken
    // from the first board's entry; the default text is passed so a missing or partial file still
    // yields a value.
    BoardConfigs boards{};
    loadBoardSettings(paths.settingsFile(), boards, paths.defaultDataDirText().constData());
    QString stored = fieldText(boards[0].dataDir);
    // An empty stored field falls back to the logger's default data directory text, and the result
    // is expanded against the home.
    if (stored.isEmpty())
        stored = decodeCp949(paths.defaultDataDirText().constData(), 81);
    return expandDataDirectory(stored, paths.home());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // These flags are checked across all arguments before parsing, so "--help" wins even after
    // other options, after "--" or as an option's value.
    if (arguments.contains("--help") || arguments.contains("-h")) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return kExitWritten;
    }
    if (arguments.contains("--version")) {
        std::printf("nimbar-note Ver %s\n", kProgramVersion);
        return kExitWritten;
    }
    std::optional<QString> home;
    QString data;
    Note note;
    // Set before parsing so that a later --time replaces it; without --time the note carries the
    // moment the tool started.
    note.time = QDateTime::currentDateTime();
    QStringList words;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Everything after "--" is text, so a note may begin with "--", as in "-- --reset done".
        if (a == "--") {
            words << arguments.mid(i + 1);
            break;
        }
        // Any argument not starting with "--" is a word of the note, including "-5" or "-v"; only
        // "-h" is taken as an option, by the check above.
        if (!a.startsWith("--")) {
            words << a;
            continue;
        }
        // Every "--" option, known or not, consumes the next argument, so an unknown option given
        // last reports "needs a value" rather than "unknown option".
        if (i + 1 >= arguments.size())
            return usageError(a + " needs a value");
        const QString v = arguments[++i];
        if (a == "--home") {
            home = v;
        } else if (a == "--data") {
            data = v;
        } else if (a == "--board") {
            // Upper-casing lets "b" mean board B; "AB", "" and "E" are rejected.
            const QString board = v.toUpper();
            if (board.size() != 1 || board[0] < 'A' || board[0] > 'D')
                return usageError("--board is one of A, B, C, D");
            note.board = board[0].toLatin1();
        } else if (a == "--time") {
            note.time = parseNoteTime(v);
            if (!note.time.isValid())
                return usageError("--time is YYYY-MM-DDTHH:MM[:SS[.mmm]][Z|+HH:MM], not " + v);
        } else {
            return usageError("unknown option " + a);
        }
    }
    if (home && !data.isEmpty())
        return usageError("give either --home or --data, not both");
    // Words are joined by single blanks before noteText cleans them, so "door" "opened" becomes
    // "door opened"; text that cleans to empty is refused.
    note.text = noteText(words.join(' '));
    if (note.text.isEmpty())
        return usageError("the note has no text");
    // The settings file is read only after all usage checks have passed, and only when no --data
    // was given.
    if (data.isEmpty())
        data = loggerDataDirectory(home);
    const NoteAppend result = appendNote(data, note);
    // On failure, the path and error from appendNote are reported and the exit status is 1.
    if (!result.written) {
        std::fprintf(stderr, "nimbar-note: the note could not be written to %s: %s\n",
                     qPrintable(result.path), qPrintable(result.error));
        return kExitFailed;
    }
    return kExitWritten;
}
