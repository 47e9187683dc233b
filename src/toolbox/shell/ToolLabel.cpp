#include "toolbox/shell/ToolLabel.h"

#include "toolbox/shell/ClickKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace toolbox {

QColor qtColour(uint32_t colour) {
    if (colour & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (colour & 0xFF) {
        case 0x02:
            return pal.color(QPalette::Active, QPalette::Highlight);  // active title bar
        case 0x03:
            return pal.color(QPalette::Inactive, QPalette::Mid);  // inactive title bar
        case 0x09:
            return pal.color(QPalette::Active, QPalette::HighlightedText);
        case 0x0F:
            return pal.color(QPalette::Button);
        case 0x10:
            return pal.color(QPalette::Dark);
        case 0x12:
            return pal.color(QPalette::ButtonText);
        default:
            return pal.color(QPalette::WindowText);
        }
    }
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void runHandler(const std::function<void()>& f) {
    try {
        if (f)
            f();
    } catch (...) {
    }
}

ToolLabel::ToolLabel(const QString& text, QWidget* parent, int index)
    : controls::Label(text, parent), m_index(index) {
    // Page labels show names the user chose: never read as markup.
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, qtColour(m_foreColor));
    setPalette(pal);
}

void ToolLabel::setForeColor(uint32_t colour) {
    if (colour == m_foreColor)
        return;
    m_foreColor = colour;
    ++m_colourChanges;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, qtColour(colour));
    setPalette(pal);
}

bool ToolLabel::isLink() const { return m_link >= 0 ? m_link == 1 : (onClick || onMouseDown); }

void ToolLabel::setLink(bool link) {
    m_link = link ? 1 : 0;
    updateLink();
}

void ToolLabel::updateLink() {
    // Tab reaches a link, a click does not take the keyboard from where the user left it.
    setFocusPolicy(isLink() ? Qt::TabFocus : Qt::NoFocus);
    if (!isLink() && hasFocus())
        focusNextPrevChild(true);
}

bool ToolLabel::event(QEvent* e) {
    // The actions are set after the label is made; by its showing they are all there.
    if (e->type() == QEvent::Show)
        updateLink();
    return controls::Label::event(e);
}

void ToolLabel::click() { runHandler(onClick); }

void ToolLabel::mouseDown(int button) {
    if (onMouseDown)
        runHandler([&] { onMouseDown(button); });
}

void ToolLabel::mouseMove() { runHandler(onMouseMove); }

void ToolLabel::mousePressEvent(QMouseEvent* e) {
    const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
    m_pressed = e->button() == Qt::LeftButton;
    mouseDown(button);
}

void ToolLabel::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        click();
}

void ToolLabel::mouseMoveEvent(QMouseEvent*) { mouseMove(); }

void ToolLabel::keyPressEvent(QKeyEvent* e) {
    if (isLink() && isClickKey(e)) {
        e->accept();
        // A held key acts once, as one click would.
        if (e->isAutoRepeat())
            return;
        if (onClick)
            click();
        else
            mouseDown(1);
        return;
    }
    controls::Label::keyPressEvent(e);
}

void ToolLabel::focusInEvent(QFocusEvent* e) {
    controls::Label::focusInEvent(e);
    const bool wasLit = m_foreColor == kHoverColour;
    runHandler(onFocusLight ? onFocusLight : onMouseMove);
    m_litByFocus = !wasLit && m_foreColor == kHoverColour;
    update();
}

void ToolLabel::focusOutEvent(QFocusEvent* e) {
    controls::Label::focusOutEvent(e);
    // What the keyboard lit goes out with it; what the pointer lit keeps the pointer's rule.
    if (m_litByFocus && m_foreColor == kHoverColour && !underMouse())
        setForeColor(kBlack);
    m_litByFocus = false;
    update();
}

void ToolLabel::paintEvent(QPaintEvent* e) {
    controls::Label::paintEvent(e);
    // A focused link that shows no light (a cross, a picture, an empty name) has an outline instead.
    const bool lightShows = m_foreColor == kHoverColour && !text().isEmpty();
    if (hasFocus() && !lightShows) {
        QPainter p(this);
        p.setPen(QPen(qtColour(kHoverColour), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void tabChain(const std::vector<QWidget*>& controls) {
    QWidget* before = nullptr;
    for (QWidget* w : controls) {
        if (!w)
            continue;
        // Qt orders only controls that take the focus.
        if (auto* l = qobject_cast<ToolLabel*>(w))
            l->updateLink();
        if (before)
            QWidget::setTabOrder(before, w);
        before = w;
    }
}

namespace {

class PopUpKeys : public QObject {
public:
    PopUpKeys(QWidget* list, std::function<ToolLabel*()> opener, std::function<void()> close)
        : QObject(list), m_list(list), m_opener(std::move(opener)), m_close(std::move(close)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_list)
            return false;
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            m_list->isVisible()) {
            runHandler([this] {
                if (m_close)
                    m_close();
                else
                    m_list->hide();
            });
            return true;
        }
        if (e->type() == QEvent::Hide) {
            // Qt would hand the keyboard to whatever follows the list in the Tab chain.
            QWidget* focus = QApplication::focusWidget();
            if (focus && (focus == m_list || m_list->isAncestorOf(focus))) {
                ToolLabel* opener = nullptr;
                runHandler([&] { opener = m_opener ? m_opener() : nullptr; });
                if (opener && opener->isVisible())
                    opener->setFocus(Qt::OtherFocusReason);
            }
        }
        return false;
    }

private:
    QWidget* m_list;
    std::function<ToolLabel*()> m_opener;
    std::function<void()> m_close;
};

}  // namespace

void popUpKeys(QWidget* list, std::function<ToolLabel*()> opener, std::function<void()> close) {
    if (!list)
        return;
    list->installEventFilter(new PopUpKeys(list, std::move(opener), std::move(close)));
}

}  // namespace toolbox
