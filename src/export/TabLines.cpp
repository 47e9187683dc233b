#include "export/TabLines.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"

namespace exporter {

QString PadWithDashes(const QString &text, int width) {
    // A text of width or more comes back as is, and so does any text when width is zero or
    // negative.
    if (text.size() >= width)
        return text;
    // Example: "5" at width 3 gives "--5", while "12" at width 2 stays "12".
    return QString(width - text.size(), u'-') + text;
}

// A code of any length other than one, or an unlisted character, gives an empty string: padded to
// one it shows as a dash on string lines, and it adds nothing on the technique line.
QString TechniqueLetter(const QString &code) {
    // Exact comparison: "A" is no code, "a" is a bend.
    if (code.size() == 1) {
        switch (code.at(0).unicode()) {
        case u'0':
            return QStringLiteral(">");
        case u'1':
            return QStringLiteral("<");
        case u'2':
            return QStringLiteral("T");
        case u'3':
            return QStringLiteral("S");
        case u'4':
            return QStringLiteral("P");
        case u'5':
            return QStringLiteral("D");
        case u'6':
            return QStringLiteral("V");
        case u'7':
            return QStringLiteral("~");
        case u'8':
            return QStringLiteral("h");
        case u'9':
        case u'a':
        case u'b':
        case u'c':
        case u'd':
        case u'e':
            return QStringLiteral("^");
        case u'f':
        case u'g':
        case u'h':
        case u'i':
        case u'j':
        case u'k':
            return QStringLiteral("|");
        case u'l':
            return QStringLiteral("/");
        case u'm':
            return QStringLiteral(".");
        case u'n':
            return QStringLiteral("A");
        case u'o':
            return QStringLiteral("N");
        default:
            break;
        }
    }
    return {};
}

namespace {

// Lines that carry the upper and lower time-signature numbers, by string count.
bool signatureLines(int strings, int *upper, int *lower) {
    switch (strings) {
    case 4:
        *upper = 1;
        *lower = 2;
        return true;
    case 5:
        *upper = 2;
        *lower = 4;
        return true;
    case 6:
        *upper = 3;
        *lower = 4;
        return true;
    case 7:
        *upper = 3;
        *lower = 5;
        return true;
    default:
        return false;
    }
}

QString head(const Bar &bar, int line, int strings) {
    int upper = 0;
    int lower = 0;
    if (!signatureLines(strings, &upper, &lower))
        return {};
    if (line == upper)
        return QStringLiteral("||-") + PadWithDashes(QString::number(bar.Beats), 2) + QStringLiteral("|-");
    if (line == lower)
        return QStringLiteral("||-") + PadWithDashes(QString::number(bar.BeatUnit), 2) + QStringLiteral("|-");
    return QStringLiteral("||---|-");
}

} // namespace

QString BuildTabLine(int track, int bar, int line, int strings) {
    return BuildTabLine(FileManipulation::trackAt(track), bar, line, strings);
}

QString BuildTabLine(const Track &track, int bar, int line, int strings) {
    if (bar < 0 || size_t(bar) >= track.Bars.size())
        throw vb::RangeError();
    const Bar &b = track.Bars[size_t(bar)];
    if (line > strings || line >= 8 || line < 1) {
        if (line != kTechniqueLine)
            return {};
        // Seven spaces are the width of a bar head such as "||---|-".
        QString out = QStringLiteral("       ");
        for (const Chord &c : b.Chords)
            out += TechniqueLetter(c.Technique);
        return out;
    }
    QString out = head(b, line, strings);
    // Each chord adds four characters and the close adds three; a fret wider than three characters
    // just makes the string grow past the reserve.
    out.reserve(out.size() + int(b.Chords.size()) * 4 + 3);
    for (const Chord &c : b.Chords) {
        const Note &n = c.note(line);
        out += PadWithDashes(n.Fret, 3);
        out += PadWithDashes(TechniqueLetter(n.Technique), 1);
    }
    out += QStringLiteral("--|");
    return out;
}

} // namespace exporter
