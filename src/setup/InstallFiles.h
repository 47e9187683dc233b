#pragma once
// The payload's file lists and the folder and copy steps of the installation run, each
// confined to the folders it may write into.

#include <QString>
#include <QStringList>

#include <array>

namespace setup {

struct Component {
    const char* readAs;
    const char* writtenAs;
};

const QStringList& lessonFiles();
const std::array<Component, 6>& componentFiles();
const QStringList& sampleSongFiles();
const QStringList& drumBeatFiles();

// Where the run may write: inside the chosen folder, and inside the user's home for the
// system-folder copies. A target is allowed when its folder, with every link resolved, lies
// inside an allowed root.
class WriteGuard {
public:
    void allow(const QString& root);
    bool allows(const QString& folder) const;

private:
    QStringList m_roots;
};

// Why a copy was not made when the payload lacks its source, and when its target lies outside
// the folders the run may write.
QString notInPayloadText();
QString outsideText();

// Makes a folder and any folders above it that are missing; "" when it is there, else why not.
QString makePath(const QString& folder);
// Makes one folder; false when it exists already, its parent is missing or it lies outside
// the guard, with the reason in *why when the folder is not there afterwards.
bool makeFolder(const WriteGuard& guard, const QString& path, QString* why = nullptr);
// Copies source into folder/name, replacing a file of that name only once the copy is whole;
// names match ignoring letter case, and a replaced file keeps its own name. "" when the copy is
// made, else why not: the source is missing, the name would leave the folder, the folder is
// outside the guard, or the file could not be written (the old one then stays as it was).
QString copyFile(const WriteGuard& guard, const QString& source, const QString& folder, const QString& name);

}  // namespace setup
