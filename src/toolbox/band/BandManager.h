/*
 * Declares the Band Manager page, whose widgets are built in the constructor and whose public
 * handlers are its entry points for clicks and loading. The host supplies help display. The two
 * public fields hold which member the boxes show and whether a load is under way, and
 * memberChanged reads both before it saves.
 */
#pragma once
// The Band Manager page of the toolbox: band correspondence (six members kept in the settings
// store, saved on every keystroke) and the gig manager (one file per gig).

#include "platform/controls/Form.h"
#include "toolbox/band/BandStore.h"

#include <QWidget>

#include <array>
#include <functional>

namespace render {
class DrawingSurface;
}

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

namespace toolbox {
class ToolLabel;
}

namespace toolbox::band {

// Callbacks supplied by the page's owner; showHelp takes a topic number and may be left empty, in
// which case the help links do nothing.
struct BandManagerHost {
    std::function<void(int)> showHelp;
};

class BandManager : public controls::Form<QWidget> {
    Q_OBJECT
public:
    explicit BandManager(QWidget* parent = nullptr, BandManagerHost host = {});
    void setHost(BandManagerHost host) { m_host = std::move(host); }

    void LoadMemberNames();
    void LoadFirstMember();
    void InitGigManager();
    void optBandOption_Click(int Index);
    void lstMembers_Click();
    void lblBandOption_Click(int Index);
    void File2_Click();
    void PrintMemberDetails();
    // Draws the member details from the current boxes onto any surface; the overload without
    // arguments makes a printer surface and reports errors itself.
    void PrintMemberDetails(render::DrawingSurface& printer) const;

    // Member number, 1 to 6, under whose setting keys each edited box is saved.
    int16_t CurrentMember = 1;
    // True while lstMembers_Click fills the boxes, so their change signals do not save the values
    // back.
    bool MemberLoading = false;

    // These accessors return the widgets under their object names.
    QComboBox* lstMembers() const { return m_members; }
    QLineEdit* txtMemberName() const { return m_name; }
    QPlainTextEdit* txtMemberAddress() const { return m_address; }
    QLineEdit* txtMemberTelephone() const { return m_phone; }
    QLineEdit* txtMemberEmail() const { return m_email; }
    QLineEdit* txtMemberInstrument() const { return m_instrument; }
    QPlainTextEdit* txtMemberEquipment() const { return m_equipment; }
    QLineEdit* txtname() const { return m_venue; }
    QLineEdit* txtmonth() const { return m_month; }
    QLineEdit* txtday() const { return m_day; }
    QLineEdit* txtyear() const { return m_year; }
    QPlainTextEdit* txtmemo() const { return m_memo; }
    QListWidget* File2() const { return m_gigs; }
    ToolLabel* lblBandOption(int i) const { return m_options.at(size_t(i)); }
    QWidget* picBandManager() const { return m_bandPanel; }
    QWidget* picGigManager() const { return m_gigPanel; }

private:
    void memberChanged(QString (*keyOf)(int16_t), const QString& text);
    void setCaptions(const QString& emailName, const QString& printName);
    void refreshGigs();
    void saveGig();

    BandManagerHost m_host;
    std::array<QRadioButton*, 2> m_opt{};
    QWidget* m_bandPanel = nullptr;
    QWidget* m_gigPanel = nullptr;
    QComboBox* m_members = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_address = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_instrument = nullptr;
    QPlainTextEdit* m_equipment = nullptr;
    QLineEdit* m_venue = nullptr;
    QLineEdit* m_month = nullptr;
    QLineEdit* m_day = nullptr;
    QLineEdit* m_year = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QListWidget* m_gigs = nullptr;
    // Indexed as the link labels are in the constructor: 0 band help, 1 email, 2 gig help, 3
    // delete, 4 save, 5 print.
    std::array<ToolLabel*, 6> m_options{};
};

}  // namespace toolbox::band
