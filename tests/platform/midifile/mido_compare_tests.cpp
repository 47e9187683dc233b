/*
 * Checks the platform Midifile reader against the Python mido library, event by event, over every
 * `.mid` file in the openMSX folder. Both sides turn a file into the same text lines: a division
 * line, then one line per event with its track, delta time and decoded fields. The mido side comes
 * from the `mido_dump.py` script in TEST_DATA_DIR, and the two line lists must match exactly. The
 * test skips when there are no `.mid` files or no Python that can import mido.
 */
#include "platform/midifile/Midifile.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char* const kOpenMsxDir = "/usr/share/games/openttd/baseset/openmsx";

// Tries the absolute path first, then whatever PATH finds. A candidate counts only if `import
// mido` exits normally with status 0 within 30 s. An empty result makes the test skip.
QString pythonWithMido() {
    for (const QString& exe : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(exe, {"-c", "import mido"});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return exe;
    }
    return {};
}

// The same lines as the script prints, from our reader.
QStringList ourDump(platform::Midifile& mf) {
    // Track and event numbers are 1-based. Each setTrackNumber/setEventNumber call selects the
    // event the accessors then read, so it must come before them.
    QStringList out{QString("division %1").arg(mf.Division())};
    for (int t = 1; t <= mf.TrackCount(); ++t) {
        mf.setTrackNumber(t);
        for (int e = 1; e <= mf.EventCount(); ++e) {
            mf.setEventNumber(e);
            const int status = mf.EventStatus();
            QString line = QString("%1 %2 ").arg(t).arg(mf.EventDeltaTime());
            if (status == 0xFF) {
                const int type = mf.EventData1();
                line += QString::asprintf("FF %02X", type);
                // Meta type 81 prints the tempo and 88 the time signature, with the denominator as
                // 2 to the exponent (exponent 3 prints "/8"). Types 1 to 9 print their bytes as
                // hex.
                if (type == 81)
                    line += QString(" tempo=%1").arg(mf.EventTempo());
                else if (type == 88)
                    line += QString(" sig=%1/%2").arg(mf.TimeSigNumerator()).arg(1 << mf.TimeSigExponent());
                else if (type >= 1 && type <= 9)
                    line += " text=" + QString::fromLatin1(mf.EventBytes().toHex());
            } else if (status == 0xF0) {
                QByteArray data = mf.EventBytes();
                // A trailing F7 is not counted, so 5 bytes ending in F7 print len=4.
                if (data.endsWith('\xF7'))
                    data.chop(1);
                line += QString("F0 len=%1").arg(data.size());
            } else {
                // Every other status prints two data bytes, even for messages that carry only one.
                line += QString::asprintf("%02X %02X %02X", status, mf.EventData1(), mf.EventData2());
            }
            out << line;
        }
    }
    return out;
}

TEST(ReaderAgainstMido, EveryEventOfEveryOpenMsxFile) {
    // Sorted by name, so files are checked in a fixed order.
    const QStringList files = QDir(kOpenMsxDir).entryList({"*.mid"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "openttd-openmsx is not installed: no .mid files in " << kOpenMsxDir;
    const QString python = pythonWithMido();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-mido is not installed: nothing to compare with";
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir(kOpenMsxDir).filePath(name);
        QProcess p;
        p.start(python, {QString(TEST_DATA_DIR) + "/mido_dump.py", path});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Empty parts are skipped, so a trailing newline adds no line.
        const QStringList theirs = QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        platform::Midifile mf;
        mf.setMidiFileName(path);
        // Opening only after the file name is set is what loads the file.
        mf.setAction(platform::Midifile::ActionOpen);
        const QStringList ours = ourDump(mf);
        // Sizes are compared first, so the loop stays in range. Any ASSERT failing in the loop
        // ends the whole test, not just this file.
        ASSERT_EQ(ours.size(), theirs.size());
        for (qsizetype i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours[i].toStdString(), theirs[i].toStdString()) << "line " << i;
    }
}

}  // namespace
