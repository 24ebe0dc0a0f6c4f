/*
 * Shows a dialog as a raised card over a dimmed copy of its surroundings: the dialog is a window
 * of its own, while the dimming and the card's shadow are painted by a Scrim laid over the
 * parent's window. Showing the dialog creates or reuses that scrim and hiding it hides the scrim.
 * Moves and resizes of the dialog repaint the shadow, and an event filter keeps the scrim as large
 * as the page. The style functions at the end only return expanded sheets for callers to set.
 */
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dimmed page behind an open modal, with the card's shadow painted where
// the card stands over it.
class Scrim : public QWidget {
public:
    Scrim(QWidget* page, QWidget* card) : QWidget(page), m_card(card) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), theme::color(QStringLiteral("scrim")));
        if (!m_card || !m_card->isVisible()) return;
        // The card is a separate window, so its position has to go through screen coordinates to
        // reach the scrim's own.
        const QRect card(mapFromGlobal(m_card->mapToGlobal(QPoint(0, 0))), m_card->size());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Rings from the outside in, each a little darker, so that the shadow
        // fades out away from the edge. They stop at the card, which is opaque.
        const QColor edge = theme::color(QStringLiteral("shadow"));
        // A spread below 2 gives no steps: the loop is skipped and nothing is divided by zero.
        const int steps = theme::kShadowSpread / 2;
        const QRect fallen = card.translated(0, theme::kShadowDrop);
        QPainterPath cardShape;
        cardShape.addRect(card);
        for (int i = steps; i >= 1; --i) {
            // With a spread of 24, say, there are 12 steps and the rings grow by 24, 22, down to 2
            // pixels. A point just outside the card can lie under all of them, one far out under
            // the first alone.
            const int grow = i * theme::kShadowSpread / steps;
            QPainterPath ring;
            ring.addRoundedRect(QRectF(fallen.adjusted(-grow, -grow, grow, grow)), grow, grow);
            QColor shade = edge;
            // Rings overlap, so each adds only its share of the edge's darkness.
            shade.setAlphaF(edge.alphaF() / steps);
            painter.fillPath(ring.subtracted(cardShape), shade);
        }
    }

private:
    // Becomes null if the card is destroyed first, which paintEvent checks.
    QPointer<QWidget> m_card;
};

}  // namespace

Modal::Modal(QWidget* parent) : QDialog(parent) {
    setModal(true);
    // A type selector: it reaches every overlay built on this one and none of
    // the widgets inside.
    setStyleSheet(
        theme::sheet(QStringLiteral("Modal { background: @surface; border: @stroke solid "
                                    "@lineCool; border-radius: @radiusL; }")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(theme::kSpace28, theme::kSpace20, theme::kSpace20, theme::kSpace28);
    outer->setSpacing(theme::kSpace16);

    auto* header = new QHBoxLayout();
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("modalTitle"));
    m_title->setWordWrap(true);
    m_title->setStyleSheet(
        theme::sheet(QStringLiteral("font-size: @fontTitle; font-weight: 700;")));
    header->addWidget(m_title, 1);
    m_close = new QPushButton(QStringLiteral("×"), this);
    m_close->setObjectName(QStringLiteral("modalClose"));
    m_close->setFixedSize(theme::kTouchL, theme::kTouchL);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAccessibleName(QStringLiteral("×"));
    m_close->setStyleSheet(theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontScreenTitle; border: none; border-radius: @radiusClose;"
        " background: @canvas; min-height: @touchL; padding: 0; }"
        " QPushButton:pressed { background: @pressed; }")));
    // Escape ends in reject() too, so an overlay that overrides it catches both ways of closing.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Aligned to the top so that × stays in the corner when a long title wraps.
    header->addWidget(m_close, 0, Qt::AlignTop);
    outer->addLayout(header);

    m_body = new QVBoxLayout();
    m_body->setSpacing(theme::kSpace14);
    outer->addLayout(m_body, 1);
}

Modal::~Modal() {
    // The scrim belongs to the page, not to this dialog, and would otherwise stay there. The
    // pointer is null if the dialog was never shown or the page went first, and deleting null does
    // nothing.
    delete m_scrim;
}

void Modal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    dimPage();
}

void Modal::hideEvent(QHideEvent* event) {
    if (m_scrim) m_scrim->hide();
    QDialog::hideEvent(event);
}

// The scrim itself stays put, but its shadow is drawn from the card's position and must follow it.
void Modal::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (m_scrim) m_scrim->update();
}

void Modal::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_scrim) m_scrim->update();
}

bool Modal::eventFilter(QObject* watched, QEvent* event) {
    if (m_scrim && watched == m_scrim->parentWidget() && event->type() == QEvent::Resize)
        m_scrim->setGeometry(m_scrim->parentWidget()->rect());
    // The resize is only observed here; the page still handles it.
    return QDialog::eventFilter(watched, event);
}

void Modal::dimPage() {
    // The whole window is dimmed, not just the parent widget. Without a parent there is nothing to
    // dim.
    QWidget* page = parentWidget() ? parentWidget()->window() : nullptr;
    if (!page) return;
    if (!m_scrim) {
        m_scrim = new Scrim(page, this);
        m_scrim->setObjectName(QStringLiteral("modalScrim"));
        // Installed together with the scrim, so once however often the dialog is shown.
        page->installEventFilter(this);
    }
    m_scrim->setGeometry(page->rect());
    // Widgets added to the page since the last showing would otherwise lie above the scrim.
    m_scrim->raise();
    m_scrim->show();
}

void Modal::setTitle(const QString& title) {
    m_title->setText(title);
    setWindowTitle(title);
}

QString Modal::title() const {
    return m_title->text();
}

namespace modal_style {

// A token name that the theme lacks stays in the sheet as written, with a warning logged.
QString error() {
    return theme::sheet(QStringLiteral(
        "font-size: @fontLead; color: @error; background: @errorBg; border-radius: @radiusS;"
        " padding: @space10 @space14;"));
}

QString warning() {
    return theme::sheet(QStringLiteral(
        "font-size: @fontLead; color: @pending; background: @pendingBg; border-radius: @radiusS;"
        " padding: @space10 @space14;"));
}

QString success() {
    return theme::sheet(QStringLiteral(
        "font-size: @fontLead; color: @paidInk; background: @paidBg; border-radius: @radiusS;"
        " padding: @space10 @space14;"));
}

QString hint() {
    return theme::sheet(QStringLiteral("font-size: @fontControl; color: @muted;"));
}

// Pressed and disabled states need a selector, so the button sheets name QPushButton, unlike the
// plain declarations above.
QString button() {
    return theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontControl; font-weight: 600; border: @stroke solid @line;"
        " border-radius: @radiusM; background: @raised; color: @ink; min-height: @touchXxl;"
        " padding: 0 @space20; }"
        " QPushButton:pressed { background: @pressed; }"
        " QPushButton:disabled { color: @disabledInk; border-color: @lineSoft; }"));
}

// There is no border to recolour here, so the disabled state fades the background instead.
QString dangerButton() {
    return theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontControl; font-weight: 700; border: none; border-radius: "
        "@radiusM;"
        " background: @danger; color: @onAccent; min-height: @touchXxl; padding: 0 @space20; }"
        " QPushButton:pressed { background: @dangerPressed; }"
        " QPushButton:disabled { background: @dangerFaded; }"));
}

// Looks like text, yet keeps the height of a touch target.
QString linkButton() {
    return theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontLead; border: none; background: transparent; color: @accent;"
        " text-decoration: underline; min-height: @touch; padding: 0 @space8; }"
        " QPushButton:pressed { color: @accentStrong; }"
        " QPushButton:disabled { color: @disabledInk; }"));
}

}  // namespace modal_style
