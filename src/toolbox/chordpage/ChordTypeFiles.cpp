/*
 * Gives the chord page thin wrappers over the shared chord-type helpers: each call forwards to the
 * folder, write, read and list functions of the ChordTypes code.
 */
#include "toolbox/chordpage/ChordTypeFiles.h"

#include "platform/userdata/UserData.h"
#include "toolbox/ChordTypes/ChordTypes.h"

#include <stdexcept>

namespace toolbox::chordpage {

// The page's flag array must hold exactly as many intervals as the shared chord-type flags it is
// filled from.
static_assert(kIntervals == kChordTypeIntervals);

QString typesFolder() { return chordTypesFolder(); }

void createBuiltInTypes(const std::function<void(const QString& name)>& onFailure) {
    toolbox::InitChordTypes(onFailure);
}

void writeType(const QString& name, const QString& text) {
    const QString folder = chordTypesFolder();
    // With no folder nothing is written and the caller gets an exception instead.
    if (folder.isEmpty())
        throw std::runtime_error("no chord type folder");
    writeChordTypeFile(folder, name, text);
}

IntervalFlags readTypeFlags(const QString& name) {
    return chordTypeFlags(readChordTypeField(platform::userDataFile(QStringLiteral("My Chord Types"), name)));
}

QStringList listTypes() { return listChordTypes(chordTypesFolder()); }

}  // namespace toolbox::chordpage
