// make_payload <folder>: writes the lessons, sample songs and drum beats into folder.
#include "Payload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

bool payload::writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate keeps no tail from an older, longer file; a short write counts as a failure, just
    // like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Exit code 2 is kept for wrong usage; every write or folder failure returns 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_payload <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath makes missing parent folders too and also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // Catches the runtime_error that pitches() throws while a song is built, so it is reported
    // rather than ending the program.
    try {
        const bool ok = payload::writeLessons(folder) && payload::writeSongs(folder) &&
                        payload::writeDrumBeats(folder);
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
