#pragma once
// The file names the program is started with. Qt reaches files by UTF-8 names only; an argument
// in another encoding keeps its original bytes so the file stays reachable.

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

struct CommandLineArgument {
    QString name;      // as the user reads it
    QByteArray bytes;  // as the system passed it
};

// The codeset of the user's LC_CTYPE locale as the environment sets it ("UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968" for the C locale).
QByteArray localeCodeset();
// One path component at a time: valid UTF-8 as it is; else in codeset when that is not UTF-8 and
// decodes cleanly; else as Windows-1252, which decodes any byte.
QString decodeFileName(const QByteArray& bytes, const QByteArray& codeset);
QString decodeFileName(const QByteArray& bytes);  // in localeCodeset()
CommandLineArgument decodeArgument(const QByteArray& bytes);

// The arguments of this run, as main received them.
void setCommandLineArguments(const QList<CommandLineArgument>& arguments);
// Their names joined by blanks.
QString commandLineText();
// The bytes of the file named name on the command line: the whole command line, or the text
// inside its surrounding double quotes. Any other name as Qt encodes it.
QByteArray fileNameBytes(const QString& name);

// The absolute path of an existing file with every link resolved, as bytes; empty when there
// is no such file.
QByteArray longPathBytes(const QByteArray& path);
// Reading the file itself goes through platform/inputfile, by the same bytes.
}  // namespace platform
