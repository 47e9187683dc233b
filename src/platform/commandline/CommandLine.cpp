/*
 * Turns raw command-line bytes into QStrings for file names, and keeps both forms so the exact
 * bytes can be given back when the file is opened. Decoding first tries strict UTF-8 on the whole
 * name. Failing that, each path component is tried as UTF-8, then in the locale's codeset through
 * iconv, and finally through vb::fromCp1252. setCommandLineArguments stores the list that
 * commandLineText and fileNameBytes read.
 */
#include "platform/commandline/CommandLine.h"

#include "platform/vb/Vb.h"

#include <QFile>
#include <QStringDecoder>

#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <memory>

namespace platform {

namespace {

// Set by setCommandLineArguments and empty until then; while it is empty, fileNameBytes uses
// QFile::encodeName.
QList<CommandLineArgument> g_arguments;

// Ignores case, dashes and underscores, so utf-8, UTF_8 and UTF8 all match.
bool isUtf8Codeset(const QByteArray& codeset) {
    QByteArray c = codeset.toUpper();
    c.replace("-", "").replace("_", "");
    return c == "UTF8";
}

// hasError reports any invalid sequence, which sends the caller on to the other codesets.
bool decodeUtf8(const QByteArray& bytes, QString& out) {
    // A leading byte-order mark is part of the name, not a marker to drop.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    out = utf8(bytes);
    return !utf8.hasError();
}

bool decodeIconv(const QByteArray& bytes, const QByteArray& codeset, QString& out) {
    const iconv_t cd = iconv_open("UTF-8", codeset.constData());
    // A codeset name that iconv does not know makes iconv_open fail, and the caller moves on to
    // the next decoder.
    if (cd == iconv_t(-1))
        return false;
    // No single character of any codeset takes more than 4 bytes of UTF-8 per input byte.
    QByteArray utf8(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* o = utf8.data();
    size_t outLeft = size_t(utf8.size());
    // Succeeds only when all input was converted and the final flush call, which writes any
    // closing shift sequence, also succeeds.
    const bool clean = iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1) && inLeft == 0 &&
                       iconv(cd, nullptr, nullptr, &o, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (!clean)
        return false;
    // outLeft is the unused tail of the buffer. For example, 10 input bytes get a 44-byte buffer;
    // if 32 bytes are left unused, 12 bytes of UTF-8 remain.
    utf8.truncate(utf8.size() - qsizetype(outLeft));
    // The iconv output is checked once more as UTF-8 before it is accepted.
    return decodeUtf8(utf8, out);
}

QString decodeComponent(const QByteArray& bytes, const QByteArray& codeset) {
    QString s;
    if (decodeUtf8(bytes, s))
        return s;
    // iconv is skipped when the locale is already UTF-8, since strict UTF-8 has just failed on
    // these bytes.
    if (!isUtf8Codeset(codeset) && decodeIconv(bytes, codeset, s))
        return s;
    return vb::fromCp1252(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Joins the arguments with single spaces, the form commandLineText returns and fileNameBytes
// compares against.
QString joinedNames() {
    QStringList names;
    for (const CommandLineArgument& a : g_arguments)
        names << a.name;
    return names.join(' ');
}

QByteArray joinedBytes() {
    QByteArrayList bytes;
    for (const CommandLineArgument& a : g_arguments)
        bytes << a.bytes;
    return bytes.join(' ');
}

}  // namespace

QByteArray localeCodeset() {
    // A locale object of its own: the program's global locale is left as Qt set it.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (!loc)
        loc = newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    // With no locale at all, the ASCII codeset name is returned.
    if (!loc)
        return "ANSI_X3.4-1968";
    // The codeset string is copied before freelocale, because the string nl_langinfo_l returns
    // belongs to the locale.
    const QByteArray codeset(nl_langinfo_l(CODESET, loc));
    freelocale(loc);
    return codeset;
}

QString decodeFileName(const QByteArray& bytes, const QByteArray& codeset) {
    QString s;
    // A name that is valid UTF-8 as a whole is returned as it is; otherwise each component
    // separated by '/' is decoded on its own.
    if (decodeUtf8(bytes, s))
        return s;
    // Folders in UTF-8 stay readable around one component from an old disk.
    QStringList parts;
    for (const QByteArray& part : bytes.split('/'))
        parts << decodeComponent(part, codeset);
    return parts.join('/');
}

QString decodeFileName(const QByteArray& bytes) { return decodeFileName(bytes, localeCodeset()); }

CommandLineArgument decodeArgument(const QByteArray& bytes) { return {decodeFileName(bytes), bytes}; }

void setCommandLineArguments(const QList<CommandLineArgument>& arguments) { g_arguments = arguments; }

QString commandLineText() { return joinedNames(); }

// Gives back the exact argument bytes for a name that came from the command line. For example, the
// arguments "my and song.tab" join to the text "my song.tab" with its quotes, so the name my
// song.tab matches and gets the joined bytes without their first and last byte.
QByteArray fileNameBytes(const QString& name) {
    if (!g_arguments.isEmpty()) {
        const QString text = joinedNames();
        const QByteArray bytes = joinedBytes();
        if (text == name)
            return bytes;
        if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"') &&
            text.mid(1, text.size() - 2) == name)
            return bytes.mid(1, bytes.size() - 2);
    }
    // Any other name uses Qt's file-name encoding.
    return QFile::encodeName(name);
}

// An empty path, or a realpath failure, gives an empty array. realpath's result is allocated with
// malloc, hence the free deleter.
QByteArray longPathBytes(const QByteArray& path) {
    if (path.isEmpty())
        return {};
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.constData(), nullptr),
                                                               &std::free);
    return resolved ? QByteArray(resolved.get()) : QByteArray();
}

}  // namespace platform
