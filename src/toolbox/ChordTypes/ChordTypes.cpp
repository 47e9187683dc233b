/*
 * Keeps the table of built-in chord types, writes them one file each into the user's chord-type
 * folder, and reads the first field back from such files. seedBuiltIns does the filling in
 * general: a marker file beside the folder shows that a filling has started but not finished. A
 * folder is therefore filled only when it is new, empty or still marked, and then only with the
 * names it lacks. InitChordTypes drives it with the table and writeChordTypeFile. firstField,
 * readTypeField, isChordTypeMask and chordTypeFlags turn a file's bytes into a checked field and
 * then into one number per interval.
 */
#include "toolbox/ChordTypes/ChordTypes.h"

#include "platform/savefile/SaveFile.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include <stdexcept>

namespace toolbox {

const std::array<BuiltInChordType, kBuiltInChordTypeCount>& builtInChordTypes() {
    // Built on the first call and kept until exit, so the returned reference and the name and mask
    // pointers in it stay valid for every caller.
    static const std::array<BuiltInChordType, kBuiltInChordTypeCount> types{{
        {"Maj", "1000100100000000000000"},    {"m", "1001000100000000000000"},
        {"7", "1000100100100000000000"},      {"m7", "1001000100100000000000"},
        {"maj7", "1000100100010000000000"},   {"sus4", "1000010100000000000000"},
        {"7sus4", "1000010100100000000000"},  {"6", "1000100101000000000000"},
        {"m6", "1001000101000000000000"},     {"+", "1000100010000000000000"},
        {"0", "1001001001000000000000"},      {"7-5", "1000101000100000000000"},
        {"7+5", "1000100010100000000000"},    {"m7-5", "1001001000100000000000"},
        {"m maj7", "1001000100010000000000"}, {"maj7+5", "1000100010010000000000"},
        {"maj7-5", "1000101000010000000000"}, {"9", "1000100100100010000000"},
        {"m9", "1001000100100010000000"},     {"maj9", "1000100100010010000000"},
        {"7+9", "1000100100100001000000"},    {"7-9", "1000100100100100000000"},
        {"7+9-5", "1000101000100001000000"},  {"6 9", "1000100101000010000000"},
        {"9+5", "1000100010100010000000"},    {"9-5", "1000101000100010000000"},
        {"m9-5", "1001001000100010000000"},   {"11", "1000100100100010010000"},
        {"m11", "1001000100100010010000"},    {"11-9", "1000100100100100010000"},
        {"13", "1000100100100010010001"},     {"m13", "1001000100100010010001"},
        {"maj13", "1000100100010010010001"},
    }};
    return types;
}

QString chordTypesFolder() { return platform::userDataFolder(QStringLiteral("My Chord Types")); }

namespace {

// Beside the folder, not in it: every file in the folder is listed as one of its types.
QString unfinishedMarker(const QString& folder) {
    const QFileInfo info(folder);
    // Example: for the folder /data/My Chord Types the marker is /data/.My Chord Types.unfinished,
    // because absolutePath of the folder's QFileInfo names its parent.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".unfinished");
}

bool holdsNothing(const QString& folder) {
    // Hidden and system entries count too, so a folder holding only such a file is not treated as
    // empty.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

}  // namespace

bool seedBuiltIns(const QString& folder, const QString& what, const QStringList& names,
                  const std::function<void(const QString& name)>& write) {
    // With no folder name there is nothing to fill; false is returned before anything is written.
    if (folder.isEmpty())
        return false;
    const QString marker = unfinishedMarker(folder);
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            // Reached only when mkpath fails: a direct mkdir is tried to learn errno for the
            // message, and when that mkdir succeeds the filling goes on.
            const int err = ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 ? 0 : errno;
            if (err != 0)
                throw platform::WriteError(QStringLiteral("The folder for the built-in %1 could not be made. %2")
                                               .arg(what, platform::writeErrorText(err)));
        }
    } else if (!QFileInfo::exists(marker) && !holdsNothing(folder)) {
        // An existing folder with something in it and no marker was filled by an earlier start;
        // returning here keeps the user's deletions and changes.
        return false;
    }
    // Until every file is there, the next start goes on where this one stopped; a seeding that
    // could not go on later does not start.
    if (const QString error = platform::saveWholeFile(marker, {}); !error.isEmpty())
        throw platform::WriteError(QStringLiteral("The built-in %1 could not be written. %2").arg(what, error));
    // wrote tells whether any file was written. failed counts both kinds of exception, and reason
    // keeps only the first WriteError's text.
    bool wrote = false;
    int failed = 0;
    QString reason;
    for (const QString& name : names) {
        const QFileInfo file(QDir(folder).filePath(name));
        // A dangling symlink reports exists() as false, so isSymLink() is checked as well. A name
        // already present, whether the user's file or one from an earlier partial start, is left
        // alone.
        if (file.exists() || file.isSymLink())
            continue;
        try {
            write(name);
            wrote = true;
        } catch (const platform::WriteError& e) {
            // A failure does not stop the loop, so one bad name still leaves the others written.
            ++failed;
            if (reason.isEmpty())
                reason = e.reason();
        } catch (const std::exception&) {
            // Other exceptions, such as the std::runtime_error writeChordTypeFile throws for an
            // unsafe name, count as failures but add no reason.
            ++failed;
        }
    }
    if (failed > 0) {
        // Example: with 33 names tried and 2 failures the text is "2 of the built-in chord types
        // could not be written."; the count is dropped only when every name in the list failed.
        QString text = failed == names.size() ? QStringLiteral("The built-in %1 could not be written.").arg(what)
                                              : QStringLiteral("%1 of the built-in %2 could not be written.")
                                                    .arg(failed)
                                                    .arg(what);
        if (!reason.isEmpty())
            text += u' ' + reason;
        // The throw comes before the marker is removed, so the marker stays and the next start
        // retries just the names still missing.
        throw platform::WriteError(text);
    }
    // Reached only when nothing failed; a false return then means every name was already present.
    QFile::remove(marker);
    return wrote;
}

bool InitChordTypes() {
    const QString folder = chordTypesFolder();
    QStringList names;
    for (const BuiltInChordType& t : builtInChordTypes())
        names << QString::fromLatin1(t.name);
    // The lambda looks the name up in the table again to find its mask; every name passed in was
    // taken from that same table.
    return seedBuiltIns(folder, QStringLiteral("chord types"), names, [&](const QString& name) {
        for (const BuiltInChordType& t : builtInChordTypes())
            if (name == QLatin1String(t.name))
                writeChordTypeFile(folder, name, QString::fromLatin1(t.mask));
    });
}

void writeChordTypeFile(const QString& folder, const QString& name, const QString& text) {
    // The name is checked before anything is written.
    if (!platform::isSafeFileName(name))
        throw std::runtime_error("invalid chord type name");
    vb::LineWriter w;
    w.line(text);
    platform::saveUserDataFileOrThrow(QDir(folder).filePath(name), w.bytes());
}

QString firstField(const QByteArray& bytes) {
    vb::LineReader reader(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    std::string_view line;
    if (!reader.next(line))
        return {};
    // A lone LF does not end a line for the reader; for a field it does.
    const QString text = vb::fromCp1252(line).section(QLatin1Char('\n'), 0, 0);
    // The trimmed copy only decides whether the field is quoted. The unquoted path splits the
    // untrimmed text, so blanks inside the field stay.
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('"'))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char('"'), 1);
        // Example: '  "a,b" , c' gives a,b. With no closing quote, everything after the opening
        // quote is returned.
        return close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    }
    // Example: ' G7 , x' gives G7, and a line with no comma gives the whole trimmed line.
    return text.section(QLatin1Char(','), 0, 0).trimmed();
}

QString readFirstField(const QString& path) {
    const platform::UserDataBytes file = platform::readUserDataFile(path, kFirstFieldBytes);
    return file.ok() ? firstField(file.bytes) : QString();
}

QString readTypeField(const QString& path, bool (*isValid)(const QString&), TypeRead* status) {
    const platform::UserDataBytes file = platform::readUserDataFile(path, kFirstFieldBytes);
    // A TooLarge read counts as Damaged; any other failed read counts as CannotOpen.
    TypeRead result = file.ok() ? TypeRead::Ok
                      : file.status == platform::UserDataBytes::TooLarge ? TypeRead::Damaged
                                                                          : TypeRead::CannotOpen;
    QString field = file.ok() ? firstField(file.bytes) : QString();
    // The validator runs only on a field that was actually read.
    if (result == TypeRead::Ok && !isValid(field))
        result = TypeRead::Damaged;
    if (result != TypeRead::Ok)
        field.clear();
    // status may be null when only the field is wanted.
    if (status)
        *status = result;
    return field;
}

bool isChordTypeMask(const QString& field) {
    if (field.isEmpty())
        return false;
    // Any digit passes, not only 0 and 1, and the length is not checked here.
    for (QChar c : field)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString damagedTypeText(const char* kind, const QString& name) {
    return QStringLiteral("The %1 '%2' is corrupt and cannot be opened.")
        .arg(QString::fromLatin1(kind), platform::displayText(name));
}

ChordTypeFlags chordTypeFlags(const QString& field) {
    ChordTypeFlags flags{};
    // Example: '10x1' gives 1, 0, 0, 1 followed by zeros for the other 18 positions; a field
    // shorter than 22 leaves the rest at 0.
    for (int i = 0; i < kChordTypeIntervals && i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            flags[static_cast<size_t>(i)] = static_cast<int16_t>(c.unicode() - '0');
    }
    return flags;
}

QStringList listChordTypes(const QString& folder) {
    // An empty folder name, as chordTypesFolder gives when the root cannot be named, lists
    // nothing.
    if (folder.isEmpty())
        return {};
    return platform::listUserDataFiles(folder);
}

}  // namespace toolbox
