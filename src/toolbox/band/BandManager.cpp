/*
 * Builds and runs the toolbox's Band Manager page: two panels in the same place, switched by the
 * radio buttons, plus link labels whose clicks all go through lblBandOption_Click. On the band
 * panel, each box edit goes through memberChanged straight into the settings store under the keys
 * of CurrentMember. lstMembers_Click sets MemberLoading so that refilling the boxes for another
 * member does not save them back. On the gig panel, the list shows the files of the gig folder,
 * choosing one fills the boxes from its file name and notes, and saving writes a file named from
 * the date and venue boxes, then refreshes the list and resets the date.
 */
#include "toolbox/band/BandManager.h"

#include "platform/inputfile/InputFile.h"
#include "platform/controls/ChoiceList.h"
#include "platform/controls/DropDown.h"
#include "platform/controls/Label.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/printer/PrinterSurface.h"
#include "platform/savefile/SaveFile.h"
#include "platform/settings/Settings.h"
#include "platform/shell/Shell.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "toolbox/shell/ToolLabel.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <stdexcept>

namespace toolbox::band {

namespace {

// All band settings share one application and section name; def is returned when the key is not
// stored.
QString setting(const QString& key, const QString& def) {
    return platform::GetSetting(QString::fromLatin1(kBandApp), QString::fromLatin1(kBandSection), key, def);
}

QLabel* caption(const char* text, QWidget* parent, int x, int y) {
    auto* l = new controls::Label(QString::fromLatin1(text), parent);
    l->move(x, y);
    // The label is sized to its text after moving, so only its top-left corner is fixed.
    l->adjustSize();
    return l;
}

QLineEdit* line(QWidget* parent, const char* name, const QString& text, int max, QRect g) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setMaxLength(max);
    e->setGeometry(g);
    return e;
}

// A box of several lines holding at most max characters, as the text box allows.
QPlainTextEdit* lines(QWidget* parent, const char* name, const QString& text, int max, QRect g) {
    auto* e = new QPlainTextEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(g);
    // Tab goes on to the next control, as from every other box; Enter still starts a line.
    e->setTabChangesFocus(true);
    // Setting the shortened text emits textChanged again, but by then the length is within max, so
    // it stops. A handler connected later, such as memberChanged, reads the box after this one has
    // run and so saves the shortened text.
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [e, max] {
        const QString t = e->toPlainText();
        if (t.size() > max) {
            e->setPlainText(t.left(max));
            // Replacing the text puts the cursor at the start, so it is moved back to the end
            // where the typing was.
            e->moveCursor(QTextCursor::End);
        }
    });
    return e;
}

// Writing only on a difference keeps textChanged, and the save it triggers, from firing for equal
// text.
void setIfDifferent(QLineEdit* e, const QString& t) {
    if (e->text() != t)
        e->setText(t);
}
void setIfDifferent(QPlainTextEdit* e, const QString& t) {
    if (e->toPlainText() != t)
        e->setPlainText(t);
}

QString twoDigits(const QString& s, int width) {
    // Pads on the left with zeros up to width and leaves longer text unchanged: '7' with width 2
    // gives '07', and '2024' with width 4 stays as it is.
    return s.size() < width ? QString(width - s.size(), QLatin1Char('0')) + s : s;
}

}  // namespace

BandManager::BandManager(QWidget* parent, BandManagerHost host) : Form(parent), m_host(std::move(host)) {
    // The object names match the accessor names in the header.
    setObjectName("picTool(2)");
    // The toolbox window's page area.
    resize(440, 330);
    m_opt[0] = new QRadioButton("Band Correspondence", this);
    m_opt[1] = new QRadioButton("Gig Manager", this);
    // Example: button 1 sits at x 176.
    for (int i = 0; i < 2; ++i) {
        m_opt[size_t(i)]->setObjectName(QString("optBandOption(%1)").arg(i));
        m_opt[size_t(i)]->setGeometry(16 + 160 * i, 6, 150, 20);
        connect(m_opt[size_t(i)], &QRadioButton::clicked, this, [this, i] { optBandOption_Click(i); });
    }
    // The band panel shows first, matching the checked button; both panels share the same
    // geometry.
    m_opt[0]->setChecked(true);
    m_bandPanel = new QWidget(this);
    m_bandPanel->setObjectName("picBandManager");
    m_bandPanel->setGeometry(0, 28, 440, 302);
    m_gigPanel = new QWidget(this);
    m_gigPanel->setObjectName("picGigManager");
    m_gigPanel->setGeometry(0, 28, 440, 302);
    m_gigPanel->hide();

    QWidget* b = m_bandPanel;
    caption("Current Member:", b, 16, 8);
    m_members = new controls::DropDown(b);
    m_members->setObjectName("lstMembers");
    m_members->setEditable(true);
    m_members->setGeometry(120, 6, 200, 20);
    m_members->setEditText("Member 1");
    // Only user activation reloads the boxes. Any exception from the load is dropped so the combo
    // box keeps working.
    connect(m_members, &QComboBox::activated, this, [this] {
        try {
            lstMembers_Click();
        } catch (...) {
        }
    });
    const QString none = QString::fromLatin1(kNoneSpecified);
    caption("Member Name:", b, 16, 36);
    m_name = line(b, "txtMemberName", "Member 1", 20, {120, 34, 200, 20});
    caption("Address:", b, 16, 60);
    m_address = lines(b, "txtMemberAddress", none, 500, {120, 58, 200, 40});
    caption("Telephone:", b, 16, 104);
    m_phone = line(b, "txtMemberTelephone", none, 20, {120, 102, 200, 20});
    caption("E-Mail Address:", b, 16, 128);
    m_email = line(b, "txtMemberEmail", none, 50, {120, 126, 200, 20});
    caption("Instrument:", b, 16, 152);
    m_instrument = line(b, "txtMemberInstrument", none, 50, {120, 150, 200, 20});
    caption("Equipment:", b, 16, 176);
    m_equipment = lines(b, "txtMemberEquipment", none, 1000, {120, 174, 200, 40});
    // Each box passes the key function for its field, so one handler serves all six; CurrentMember
    // picks the member at the time the handler runs.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& t) { memberChanged(&MemberNameKey, t); });
    connect(m_address, &QPlainTextEdit::textChanged, this,
            [this] { memberChanged(&MemberAddressKey, m_address->toPlainText()); });
    connect(m_phone, &QLineEdit::textChanged, this,
            [this](const QString& t) { memberChanged(&MemberTelephoneKey, t); });
    connect(m_email, &QLineEdit::textChanged, this, [this](const QString& t) { memberChanged(&MemberEmailKey, t); });
    connect(m_instrument, &QLineEdit::textChanged, this,
            [this](const QString& t) { memberChanged(&MemberInstrumentKey, t); });
    connect(m_equipment, &QPlainTextEdit::textChanged, this,
            [this] { memberChanged(&MemberEquipmentKey, m_equipment->toPlainText()); });

    QWidget* g = m_gigPanel;
    caption("Gig Venue:", g, 16, 8);
    m_venue = line(g, "txtname", QString(), 15, {120, 6, 200, 20});
    caption("Date:", g, 16, 32);
    m_month = line(g, "txtmonth", "01", 2, {120, 30, 28, 20});
    m_day = line(g, "txtday", "01", 2, {152, 30, 28, 20});
    m_year = line(g, "txtyear", "2002", 4, {184, 30, 44, 20});
    caption("(Format = MM DD YYYY)", g, 236, 32);
    caption("Additional notes:", g, 16, 56);
    // The notes box is capped at kGigNotesChars, the same limit readGigNotes uses when reading a
    // file.
    m_memo = lines(g, "txtmemo", " ", kGigNotesChars, {120, 54, 200, 72});
    // Two lines, clear of the list beside it.
    QLabel* stored = caption("Currently Stored Gigs:", g, 16, 134);
    stored->setWordWrap(true);
    stored->setGeometry(16, 134, 100, 30);
    m_gigs = new controls::ChoiceList(g);
    m_gigs->setObjectName("File2");
    m_gigs->setGeometry(120, 134, 200, 80);
    connect(static_cast<controls::ChoiceList*>(m_gigs), &controls::ChoiceList::chosen, this,
            [this] { File2_Click(); });

    static const char* captions[6] = {"Learn to use the Band Correspondence Tool...",
                                      "Email Member 1",
                                      "Learn to use the Gig Manager...",
                                      "Delete the selected Gig",
                                      "Save the current Gig",
                                      "Print Member 1's Details"};
    // Example: index 4, the save link, is on panel 1 row 0 and so at y 226; index 0 is on panel 0
    // row 3 and so at y 280.
    static const int places[6][2] = {{0, 3}, {0, 1}, {1, 2}, {1, 1}, {1, 0}, {0, 2}};  // panel, row
    for (int i = 0; i < 6; ++i) {
        QWidget* panel = places[i][0] == 0 ? m_bandPanel : m_gigPanel;
        auto* l = new ToolLabel(QString::fromLatin1(captions[i]), panel);
        l->setObjectName(QString("lblBandOption(%1)").arg(i));
        l->setCursor(Qt::PointingHandCursor);
        l->move(16, 226 + 18 * places[i][1]);
        l->adjustSize();
        // Each click passes the label's index to lblBandOption_Click, which picks the action from
        // it.
        l->onClick = [this, i] { lblBandOption_Click(i); };
        l->onMouseMove = [this, i] { hoverHighlight(m_options, size_t(i)); };
        m_options[size_t(i)] = l;
    }
    // Each panel's boxes, then its links from the top.
    std::vector<QWidget*> order{m_opt[0], m_opt[1], m_members, m_name, m_address, m_phone, m_email,
                                m_instrument, m_equipment};
    // Walking the rows of each panel puts the links in screen order: for panel 0 that is email
    // (1), print (5), help (0); for panel 1 it is save (4), delete (3), help (2).
    for (int panel = 0; panel < 2; ++panel) {
        if (panel == 1)
            order.insert(order.end(), {m_venue, m_month, m_day, m_year, m_memo, m_gigs});
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < 6; ++i)
                if (places[i][0] == panel && places[i][1] == row)
                    order.push_back(m_options[size_t(i)]);
    }
    tabChain(order);
}

void BandManager::optBandOption_Click(int Index) {
    // Any other index changes nothing.
    if (Index == 1) {
        m_gigPanel->show();
        m_bandPanel->hide();
    } else if (Index == 0) {
        m_bandPanel->show();
        m_gigPanel->hide();
    }
}

void BandManager::LoadMemberNames() {
    // Refilled from the settings with one item per member 1 to 6, using 'Member n' for a member
    // with no stored name.
    m_members->clear();
    for (int16_t k = 1; k <= 6; ++k)
        m_members->addItem(setting(MemberNameKey(k), "Member " + QString::number(k)));
    m_members->setEditText(m_members->itemText(0));
}

void BandManager::LoadFirstMember() {
    // Set first so that any change signals fired by the writes below save under member 1.
    CurrentMember = 1;
    const QString none = QString::fromLatin1(kNoneSpecified);
    // Not loading: a stored text that differs from the box runs its change handler.
    setIfDifferent(m_name, setting("member1name", "Member 1"));
    setIfDifferent(m_address, setting("member1address", none));
    setIfDifferent(m_phone, setting("member1telephone", none));
    setIfDifferent(m_email, setting("member1email", none));
    setIfDifferent(m_instrument, setting("member1instrument", none));
    setIfDifferent(m_equipment, setting("member1equipment", none));
    // Both the email and print links take the name box's text here.
    setCaptions(m_name->text(), m_name->text());
}

void BandManager::lstMembers_Click() {
    MemberLoading = true;
    // Combo index 0 is member 1.
    const int16_t n = int16_t(m_members->currentIndex() + 1);
    const QString none = QString::fromLatin1(kNoneSpecified);
    m_name->setText(setting(MemberNameKey(n), "Member " + QString::number(n)));
    m_address->setPlainText(setting(MemberAddressKey(n), none));
    m_phone->setText(setting(MemberTelephoneKey(n), none));
    m_email->setText(setting(MemberEmailKey(n), none));
    m_instrument->setText(setting(MemberInstrumentKey(n), none));
    m_equipment->setPlainText(setting(MemberEquipmentKey(n), none));
    // The email link takes the combo's text and the print link takes the name box's text.
    setCaptions(m_members->currentText(), m_name->text());
    MemberLoading = false;
    // CurrentMember changes only after the boxes are filled and MemberLoading is cleared.
    CurrentMember = n;
}

void BandManager::setCaptions(const QString& emailName, const QString& printName) {
    m_options[1]->setText("Email " + emailName);
    m_options[1]->adjustSize();
    m_options[5]->setText("Print " + printName + "'s Details");
    m_options[5]->adjustSize();
}

void BandManager::memberChanged(QString (*keyOf)(int16_t), const QString& text) {
    // Changes made while a member is being loaded are not saved.
    if (MemberLoading)
        return;
    try {
        platform::SaveSetting(QString::fromLatin1(kBandApp), QString::fromLatin1(kBandSection), keyOf(CurrentMember),
                              text);
        // Comparing function pointers singles out a name edit; only a name edit renames the combo
        // item and the link captions.
        if (keyOf == &MemberNameKey) {
            // Combo item CurrentMember - 1 is this member's entry.
            m_members->setItemText(CurrentMember - 1, text);
            m_members->setEditText(text);
            setCaptions(text, text);
        }
    } catch (...) {
        // A keystroke never stops on a store failure.
    }
}

void BandManager::InitGigManager() {
    const QDate today = QDate::currentDate();
    // Today's date is written unpadded; the last step pads it, so day 5 becomes 05.
    m_day->setText(QString::number(today.day()));
    m_month->setText(QString::number(today.month()));
    m_year->setText(QString::number(today.year()));
    // The folder step comes before the list refresh that reads that folder, and padding comes
    // last.
    vb::guardedSteps({
        [] { platform::ensureUserDataFolder(QStringLiteral("My Gigs")); },
        [this] { refreshGigs(); },
        [this] {
            m_day->setText(twoDigits(m_day->text(), 2));
            m_month->setText(twoDigits(m_month->text(), 2));
            m_year->setText(twoDigits(m_year->text(), 4));
        },
    });
}

void BandManager::refreshGigs() {
    m_gigs->clear();
    const QString folder = gigsFolder();
    // When the folder cannot be named, the list stays empty.
    if (!folder.isEmpty())
        m_gigs->addItems(platform::listUserDataFiles(folder));
}

void BandManager::File2_Click() {
    QListWidgetItem* item = m_gigs->currentItem();
    // With nothing chosen, the boxes keep their contents.
    if (!item)
        return;
    // The date and venue come from the file name and the notes from the file; notes that cannot be
    // read come back empty.
    const GigName parts = splitGigFileName(item->text());
    const QString notes = readGigNotes(platform::userDataFile(QStringLiteral("My Gigs"), item->text()));
    m_venue->setText(parts.venue);
    m_day->setText(parts.day);
    m_month->setText(parts.month);
    m_year->setText(parts.year);
    m_memo->setPlainText(notes);
}

void BandManager::saveGig() {
    const QString venue = m_venue->text();
    // With an empty venue the name would hold only the date and separator, so it is refused with a
    // message.
    if (venue.isEmpty()) {
        platform::MsgBox("A Gig name must have at least one character.", platform::vbOKOnly | platform::vbCritical,
                         "Error");
        return;
    }
    // A file the save would refuse is refused before the user is asked anything.
    const QString fileName = gigFileName(m_month->text(), m_day->text(), m_year->text(), venue);
    // The check runs only when the folder is named and the file name is safe; otherwise
    // writeGigFile throws, and the catch-all message below is shown.
    if (const QString folder = gigsFolder(); !folder.isEmpty() && platform::isSafeFileName(fileName))
        if (const QString refused = platform::userDataReplaceRefusal(QDir(folder).filePath(fileName));
            !refused.isEmpty()) {
            platform::MsgBox("The gig '" + venue + "' could not be saved. " + refused,
                             platform::vbOKOnly | platform::vbCritical, "Error");
            return;
        }
    // Gig files are Windows-1252: the user hears of what would be lost before anything is written.
    const QStringList lost = vb::charactersOutsideCp1252(m_memo->toPlainText());
    // The save stops unless the user answers Yes; when no such characters are present, no question
    // is asked.
    if (!lost.isEmpty() &&
        platform::MsgBox("A gig file cannot hold these characters of the notes: " + lost.join(' ') +
                             "\nThey would be saved as '?'. Save the gig anyway?",
                         platform::vbYesNo | platform::vbQuestion,
                         "Confirmation Required") != platform::vbYes)
        return;
    try {
        // gigsFolder is asked again here; an empty result makes writeGigFile throw.
        writeGigFile(gigsFolder(), fileName, m_memo->toPlainText());
        refreshGigs();
        // Resets the date boxes to today and refreshes the list once more; the venue and notes
        // keep their text.
        InitGigManager();
    } catch (const platform::WriteError& e) {
        platform::MsgBox("The gig '" + venue + "' could not be saved. " + e.reason(),
                         platform::vbOKOnly | platform::vbCritical, "Error");
        return;
    } catch (...) {
        // Any other exception, such as the runtime_error for an unsafe name or an unnamed folder,
        // gets this message.
        platform::MsgBox("The gig '" + venue +
                             "' cannot be saved. One of the text fields contains invalid characters. If the "
                             "problem persists, please contact Tech Support.",
                         platform::vbOKOnly | platform::vbInformation, "Validation Error");
        return;
    }
    // The success text names the replaced characters when some were lost.
    platform::MsgBox(lost.isEmpty() ? "The gig '" + venue + "' has been saved successfully."
                                    : "The gig '" + venue + "' has been saved, with '?' in place of " +
                                          lost.join(' ') + ".",
                     platform::vbOKOnly | platform::vbInformation, "Done");
}

void BandManager::PrintMemberDetails() {
    try {
        platform::printer::PrinterSurface printer;
        PrintMemberDetails(printer);
        printer.EndDoc();
        // When the surface printed to a PDF file, the user is told where it went.
        if (printer.toPdf())
            platform::MsgBox("No printer is installed. The details were printed to the file " +
                                 printer.pdfFile() + ".",
                             platform::vbInformation, "Done");
    } catch (const std::exception& e) {
        // Exceptions from making, drawing on or ending the print job are reported with their own
        // text.
        platform::MsgBox(
            "There was an error printing. If the problem persists, please contact Tech Support.\n\n" +
                QString::fromUtf8(e.what()),
            platform::vbOKOnly | platform::vbCritical, "Printing Error");
    }
}

void BandManager::PrintMemberDetails(render::DrawingSurface& printer) const {
    // Font settings apply to every Print after them: a 12-point underlined heading, then a 9-point
    // body.
    printer.FontName = QStringLiteral("tahoma");
    printer.FontSize = 12;
    printer.FontUnderline = true;
    printer.Print(QStringLiteral("Band Member Details - Printed With Plectrona 3.5"));
    printer.FontUnderline = false;
    printer.FontSize = 9;
    printer.Print("Member: " + m_name->text());
    printer.Print(QString());
    // Each line of the address is printed as a line of its own.
    for (const QString& l : m_address->toPlainText().split(QLatin1Char('\n')))
        printer.Print(l);
    printer.Print(QString());
    printer.Print("Tel: " + m_phone->text() + "  --  Email: " + m_email->text());
    printer.Print(QString());
    printer.Print("Owns: " + m_equipment->toPlainText());
    printer.Print(QString());
    printer.Print(QStringLiteral("Thanks for using Plectrona!"));
}

void BandManager::lblBandOption_Click(int Index) {
    try {
        // The indexes match the captions table in the constructor: 0 band help, 1 email, 2 gig
        // help, 3 delete, 4 save, 5 print.
        switch (Index) {
        case 5:
            PrintMemberDetails();
            break;
        case 2:
            if (m_host.showHelp)
                m_host.showHelp(8);
            break;
        case 3:
            // Without a chosen gig, delete does nothing.
            if (QListWidgetItem* item = m_gigs->currentItem()) {
                const QString name = item->text();
                if (platform::MsgBox("Are you sure you want to delete the gig '" + name +
                                         "'? Deleting is not undo-able.",
                                     platform::vbYesNo | platform::vbQuestion,
                                     "Confirmation Required") == platform::vbYes) {
                    // An empty path skips the removal, but the list is still refreshed.
                    const QString path = platform::userDataFile(QStringLiteral("My Gigs"), name);
                    if (!path.isEmpty())
                        platform::removeListedFile(path);
                    refreshGigs();
                }
            }
            break;
        case 4:
            saveGig();
            break;
        case 0:
            if (m_host.showHelp)
                m_host.showHelp(7);
            break;
        case 1:
            // Only a mail link is opened; the address is handed over as a URL, never to a shell.
            platform::openUrl("mailto:" + m_email->text());
            break;
        default:
            break;
        }
    } catch (...) {
        // Printing and mailing report nothing of their own.
    }
}

}  // namespace toolbox::band
