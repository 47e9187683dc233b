#include "Ink.h"

#include "document/FileManipulation.h"
#include "import/midiui/frmMidiImport.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/fonts/Fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

// The whole program at twice the scale: set before the application starts.
static const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

namespace {

QString fixture(const char* name) {
    return QStringLiteral(TEST_DATA_DIR "/midi_data/") + QString::fromLatin1(name);
}

// Every caption of every page, the file's read-outs filled, has glyphs that grow with the scale:
// drawn twice as large they carry about four times the ink, where a face of one bitmap size would
// only space its glyphs further apart.
TEST(WizardAtTwiceTheScale, EveryCaptionFillsItsAdvances) {
    ASSERT_TRUE(kScaled);
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), 2.0);
    FileManipulation::ResetDocument();
    platform::RecordingDialogs dialogs;
    dialogs.answerFile(fixture("meter_3_4.mid"));
    frmMidiImport w{midiimport::ImportHost{}};
    ASSERT_TRUE(w.Form_Load());
    ASSERT_FALSE(w.LabelTicks->text().isEmpty());

    int captions = 0;
    for (auto& [page, group] : w.grpImport) {
        group->show();
        QList<QWidget*> texts{group};
        for (QWidget* child : group->findChildren<QWidget*>())
            if (child->isVisibleTo(group))
                texts << child;
        for (QWidget* t : texts) {
            QString text;
            if (auto* l = qobject_cast<QLabel*>(t))
                text = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(t))
                text = b->text();
            else if (auto* g = qobject_cast<QGroupBox*>(t))
                text = g->title();
            else if (auto* e = qobject_cast<QLineEdit*>(t))
                text = e->text();
            // A paragraph beside a radio button is a label of its own.
            if (text.trimmed().isEmpty() || qobject_cast<QAbstractButton*>(t) && t->findChild<QLabel*>())
                continue;
            ++captions;
            EXPECT_GT(inktest::inkGrowth(t), 2.8)
                << "page " << page << ": " << qPrintable(t->objectName()) << " \"" << qPrintable(text)
                << "\" in " << qPrintable(QFontInfo(t->font()).family());
        }
        group->hide();
    }
    EXPECT_GT(captions, 25);
    // The read-outs the issue was seen on, by name.
    for (QLabel* l : {w.Label7, w.Label8, w.Label9, w.LabelTicks})
        EXPECT_GT(inktest::inkGrowth(l), 2.8) << qPrintable(l->text());
}

}  // namespace
