/*
 * Checks CreateFileAssociation by the files it writes under the fixture's XDG data folder and the
 * commands it asks the recording shell to start. The tests parse the MIME package XML element by
 * element and search the desktop entry's text line by line. They read RecordingShell.started for
 * the default-application and cache-refresh commands. The last test calls the type, name and
 * command helpers directly.
 */
#include "SetupFixture.h"

#include "setup/modKZ35INSTALL.h"

#include <QFileInfo>
#include <QXmlStreamReader>

using namespace setup;
using setup_test::readAll;

class AssociationTest : public setup_test::SetupFixture {
protected:
    // The program path contains spaces, so the open command has to quote it.
    QString program() const { return tmp() + "/My Songs/Plectrona 3.5/kz350"; }
    QString package() const { return dataHome + "/mime/packages/plectrona-kz4.xml"; }
    QString entry() const { return dataHome + "/applications/kz350.desktop"; }
};

TEST_F(AssociationTest, RegistersTheTypeItsOpenCommandAndTheUsersChoice) {
    CreateFileAssociation("kz4", "Plectrona 3.5 Music", program());

    // The type: its name, glob and the native file's first line.
    QXmlStreamReader xml(readAll(package()));
    QString type, comment, glob, magic, icon;
    while (!xml.atEnd()) {
        // Only start elements are looked at; each wanted value is read from an attribute or, for
        // the comment, from the element's text.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"mime-type")
            type = xml.attributes().value("type").toString();
        else if (xml.name() == u"comment")
            comment = xml.readElementText();
        else if (xml.name() == u"glob")
            glob = xml.attributes().value("pattern").toString();
        else if (xml.name() == u"match")
            magic = xml.attributes().value("value").toString();
        else if (xml.name() == u"icon")
            icon = xml.attributes().value("name").toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(type, "application/x-kz4");
    EXPECT_EQ(comment, "Plectrona 3.5 Music Document");
    EXPECT_EQ(glob, "*.kz4");
    EXPECT_EQ(magic, "Plectrona 3.5");
    EXPECT_EQ(icon, "plectrona");

    // The open command: one quoted program path, the document as one argument.
    const QString text = QString::fromUtf8(readAll(entry()));
    // The \n on both sides makes each check match a whole line of the entry.
    EXPECT_TRUE(text.contains("\nExec=\"" + program() + "\" %f\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nMimeType=application/x-kz4;\n"));
    EXPECT_TRUE(text.contains("\nNoDisplay=true\n"));
    EXPECT_TRUE(text.contains("\nName=kz350\n"));
    EXPECT_TRUE(text.contains("\nIcon=plectrona\n"));

    // The user's choice and the caches, each started with an argument list.
    ASSERT_EQ(shell.started.size(), 3u);
    EXPECT_EQ(shell.started[0].program, "xdg-mime");
    // Arguments are passed as a list, so no command line is parsed by a shell.
    EXPECT_EQ(shell.started[0].args, (QStringList{"default", "kz350.desktop", "application/x-kz4"}));
    EXPECT_EQ(shell.started[1].program, "update-mime-database");
    EXPECT_EQ(shell.started[1].args, QStringList{dataHome + "/mime"});
    EXPECT_EQ(shell.started[2].program, "update-desktop-database");
    EXPECT_EQ(shell.started[2].args, QStringList{dataHome + "/applications"});
}

TEST_F(AssociationTest, RunningTwiceKeepsOneSetOfEntriesWithTheLatestData) {
    // The second call must replace the first one's files under the same names, not add to them.
    CreateFileAssociation("kz4", "Plectrona 3.5 Music", tmp() + "/first/kz350");
    CreateFileAssociation("kz4", "Plectrona 3.5 Music", program());
    EXPECT_EQ(QDir(dataHome + "/mime/packages").entryList(QDir::Files), QStringList{"plectrona-kz4.xml"});
    EXPECT_EQ(QDir(dataHome + "/applications").entryList(QDir::Files), QStringList{"kz350.desktop"});
    const QString text = QString::fromUtf8(readAll(entry()));
    EXPECT_TRUE(text.contains(program()));
    EXPECT_FALSE(text.contains("/first/"));
}

TEST_F(AssociationTest, ARefusedWriteLeavesTheOtherStepsToRun) {
    // The applications folder is a file: the entry cannot be written, the rest still happens.
    setup_test::writeFile(dataHome + "/applications", "not a folder");
    CreateFileAssociation("kz4", "Plectrona 3.5 Music", program());
    EXPECT_TRUE(QFileInfo(package()).isFile());
    EXPECT_EQ(shell.started.size(), 3u);
}

TEST_F(AssociationTest, UnsafeInputWritesNothingThatCouldMisfire) {
    // An extension that is not plain letters and digits names no type.
    for (const char* ext : {"", "kz4/../x", "kz 4", "kz4\n"}) {
        CreateFileAssociation(QString::fromUtf8(ext), "Plectrona 3.5 Music", program());
        EXPECT_TRUE(shell.started.empty()) << ext;
    }
    // No MIME folder is created for any of the rejected extensions.
    EXPECT_FALSE(QFileInfo::exists(dataHome + "/mime"));
    // A program path with a line break gets no open command.
    CreateFileAssociation("kz4", "Plectrona 3.5 Music", tmp() + "/a\nExec=x/kz350");
    EXPECT_FALSE(QFileInfo::exists(entry()));
}

TEST(OpenCommand, NamesAndCommandFromTheProgramPath) {
    // The extension is lowercased in the type name.
    EXPECT_EQ(mimeTypeFor("KZ4"), "application/x-kz4");
    // The application name is the last component of the program path.
    EXPECT_EQ(applicationName("/a b/Plectrona 3.5/kz350"), "kz350");
    EXPECT_EQ(openCommand("/a b/Plectrona 3.5/kz350"), "\"/a b/Plectrona 3.5/kz350\" %f");
}
