#pragma once
// The installer's payload, written into one folder.

#include <QString>

namespace payload {

// Each returns false and prints why when a file cannot be written.
bool writeLessons(const QString& folder);
bool writeSongs(const QString& folder);
bool writeDrumBeats(const QString& folder);

bool writeFile(const QString& path, const QByteArray& bytes);

}  // namespace payload
