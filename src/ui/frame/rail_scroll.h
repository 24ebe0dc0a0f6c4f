#pragma once
// The rail's list of view buttons. When they do not all fit (an owner sees
// every back-office view in a short window) the list scrolls by whole
// buttons: it never shows a button cut in half (a cut envelope reads as
// "_"), and a chevron under it says that more buttons follow.

#include <QScrollArea>

class QToolButton;

class RailScroll : public QScrollArea {
    Q_OBJECT
public:
    // `pitch`: a button's height and the spacing after it.
    RailScroll(int pitch, QWidget* parent);
    // Fits the shown part again; also after buttons were shown or hidden.
    void refit();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Scrolls so that the nearest button's top is the list's top.
    void snap();
    int m_pitch;
    QToolButton* m_more;
};
