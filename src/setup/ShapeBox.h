#pragma once
// An opaque rectangle with a one-pixel border, like the forms' shape control.

#include <QColor>
#include <QWidget>

namespace setup {

class ShapeBox : public QWidget {
    Q_OBJECT
public:
    ShapeBox(const QColor& fill, const QColor& border, QWidget* parent);
    QColor fillColor() const { return m_fill; }
    QColor borderColor() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_border;
};

}  // namespace setup
