/*
 * Shortens the viewport so that it ends with a whole button, and gives the strip left below to a
 * chevron that scrolls on. refit() measures and applies that cut after a resize, a scroll, a
 * change of range or a new layout of the list. snap() lines the list up with a button's top after
 * a drag or a press of the chevron; the scroll it causes runs refit() again.
 */
#include "ui/frame/rail_scroll.h"

#include <QEvent>
#include <QScrollBar>
#include <QScroller>
#include <QToolButton>
#include <algorithm>
#include <climits>

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

namespace {

constexpr int kChevron = 12;  // the least strip under the list, for the chevron
constexpr int kChevronSymbol = 14;

}  // namespace

RailScroll::RailScroll(int pitch, QWidget* parent) : QScrollArea(parent), m_pitch(pitch) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the scroll position that refit() and snap() work with.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(pitch);
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    connect(QScroller::scroller(viewport()), &QScroller::stateChanged, this, [this](QScroller::State state) {
        // Inactive comes once the drag and its glide have ended; snapping earlier would fight the
        // movement.
        if (state == QScroller::Inactive) snap();
    });
    m_more = new QToolButton(this);
    m_more->setObjectName(QStringLiteral("railMore"));
    m_more->setIcon(icons::icon(QStringLiteral("pan-down"), kChevronSymbol, QColor(theme::kRailIcon),
                                QColor(theme::kRailIcon)));
    m_more->setIconSize(QSize(kChevronSymbol, kChevronSymbol));
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->hide();
    connect(m_more, &QToolButton::clicked, this, [this] {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + m_pitch);
        snap();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { refit(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { refit(); });
}

void RailScroll::refit() {
    QWidget* list = widget();
    if (!list) return;
    // The list is given after construction, so the filter is installed by the first refit() that
    // finds it. The property on the list keeps that to once per list.
    if (list->property("railWatched").isNull()) {
        list->setProperty("railWatched", true);
        list->installEventFilter(this);
    }
    // The list's own height is no measure, since a resizable area stretches it to the viewport.
    // The room is the whole area's height, because the viewport's already lacks the margin set
    // below.
    const int content = list->minimumSizeHint().height();
    const int room = height();
    if (content <= room) {
        setViewportMargins(0, 0, 0, 0);
        m_more->hide();
        return;
    }
    // Whole buttons only: the list ends under the last button that fits
    // above the chevron's strip, wherever the list is scrolled to.
    const int top = verticalScrollBar()->value();
    // One button is the least shown, even when none fits. Example: with a room of 300 and buttons
    // ending at 96, 196 and 296, the limit is 300 - 12 = 288, so the list ends at 196 and the
    // strip gets 104.
    int whole = theme::kRailButton;
    for (const QWidget* button : list->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->isHidden()) continue;
        // QRect::bottom() is the last row inside the button, hence the 1; subtracting the scroll
        // position turns it into a height in the viewport.
        const int bottom = button->geometry().bottom() + 1 - top;
        if (bottom <= room - kChevron) whole = std::max(whole, bottom);
    }
    setViewportMargins(0, 0, 0, room - whole);
    m_more->setGeometry(0, whole, width(), room - whole);
    // At the end of the list the chevron goes, but its strip stays empty.
    m_more->setVisible(verticalScrollBar()->value() < verticalScrollBar()->maximum());
}

void RailScroll::snap() {
    QWidget* list = widget();
    if (!list) return;
    QScrollBar* bar = verticalScrollBar();
    int best = bar->value();
    int distance = INT_MAX;
    for (const QWidget* child : list->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden()) continue;
        // With tops at 0, 60 and 120 and the list at 70, the distances are 70, 10 and 50, so it
        // moves to 60. On a tie the first one found stays.
        const int d = std::abs(child->y() - bar->value());
        if (d < distance) {
            distance = d;
            best = child->y();
        }
    }
    // The last buttons' tops can lie beyond the scroll range, so the target is capped. With no
    // visible button `best` is still the current value and nothing moves.
    if (best != bar->value()) bar->setValue(std::min(best, bar->maximum()));
}

void RailScroll::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    refit();
}

bool RailScroll::eventFilter(QObject* watched, QEvent* event) {
    // Buttons shown or hidden change the list's height.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) refit();
    return QScrollArea::eventFilter(watched, event);
}
