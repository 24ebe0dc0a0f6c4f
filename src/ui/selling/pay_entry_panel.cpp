/*
 * Builds the pay dialog's entry column and shows one of three parts by mode: cash with quick
 * amounts, the card part, or the amount due alone. It works out no amounts: typed text leaves
 * through signals, a quick button sends only its index, and the owner answers with setState() and
 * setTendered(). setState() fills and shows the quick buttons before arrangeQuick() measures them,
 * an order the layout depends on.
 */
#include "ui/selling/pay_entry_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/kit/keypad.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// The keypad's column: its keys and the quick amounts above them.
constexpr int kPanelWidth = 420;

// The buttons are made once. Fewer amounts hide the rest, and a sixth would have no button to show
// it.
constexpr int kQuickTenders = 5;
constexpr int kEntryLength = 10;

QString quickStyle() {
    return theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontCaption; font-weight: 600; border: @hairline solid "
        "@lineCool;"
        " border-radius: @radiusS; background: @coolSurface; color: @figure; min-height: @touchL;"
        " padding: 0 @space2; }"
        " QPushButton:pressed { background: @accentPressed; }"
        " QPushButton:disabled { color: @disabledInk; }"));
}

QString captionStyle() {
    return theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 600;"));
}

}  // namespace

PayEntryPanel::PayEntryPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("payEntry"));
    // arrangeQuick() shares out this same width, so a side margin or a variable width here would
    // upset its count.
    setFixedWidth(kPanelWidth);
    auto* rightLayout = new QVBoxLayout(this);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(theme::kSpace10);

    m_dueHint = ui::makeLabel(
        QStringLiteral("dueHint"),
        theme::sheet(QStringLiteral("font-size: @fontAmount; font-weight: 800; color: @figure;"
                                    " padding: @space24 0;")),
        this);
    m_dueHint->setAlignment(Qt::AlignCenter);
    ui::keepLeftToRight(m_dueHint);
    rightLayout->addWidget(m_dueHint);

    m_cashColumn = ui::makeBox(QStringLiteral("cashColumn"), this);
    auto* cashColumn = new QVBoxLayout(m_cashColumn);
    cashColumn->setContentsMargins(0, 0, 0, 0);
    cashColumn->setSpacing(theme::kSpace10);
    m_tenderedLabel = ui::makeLabel(QStringLiteral("tenderedLabel"), captionStyle(), m_cashColumn);
    cashColumn->addWidget(m_tenderedLabel);
    m_quickGrid = new QGridLayout();
    m_quickGrid->setSpacing(theme::kSpace5);
    for (int i = 0; i < kQuickTenders; ++i) {
        QPushButton* button =
            ui::makeButton(QStringLiteral("quick%1").arg(i), quickStyle(), m_cashColumn);
        // A press leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ui::keepLeftToRight(button);
        // The index is sent, not the text: the amounts change with the figures, and the dialog
        // looks this one up in its current ones.
        connect(button, &QPushButton::clicked, this, [this, i] { emit quickChosen(i); });
        m_quickGrid->addWidget(button, 0, i);
        m_quick.push_back(button);
    }
    cashColumn->addLayout(m_quickGrid);
    m_tendered = amountKeypad(m_cashColumn, QStringLiteral("tenderedKeypad"));
    connect(m_tendered, &Keypad::textChanged, this, &PayEntryPanel::tenderedChanged);
    cashColumn->addWidget(m_tendered, 1);
    rightLayout->addWidget(m_cashColumn, 1);

    m_cardColumn = ui::makeBox(QStringLiteral("cardColumn"), this);
    auto* cardColumn = new QVBoxLayout(m_cardColumn);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(theme::kSpace10);
    m_cardPartLabel = ui::makeLabel(QStringLiteral("cardPartLabel"), captionStyle(), m_cardColumn);
    cardColumn->addWidget(m_cardPartLabel);
    m_cardPart = amountKeypad(m_cardColumn, QStringLiteral("cardKeypad"));
    connect(m_cardPart, &Keypad::textChanged, this, &PayEntryPanel::cardChanged);
    cardColumn->addWidget(m_cardPart, 1);
    rightLayout->addWidget(m_cardColumn, 1);
    rightLayout->addStretch(0);
    retranslate();
}

Keypad* PayEntryPanel::amountKeypad(QWidget* parent, const QString& name) {
    auto* pad = new Keypad(parent);
    pad->setObjectName(name);
    pad->setDecimals(true);
    pad->setMaxLength(kEntryLength);
    // The quick amounts may take two rows above it in a 640-pixel window.
    pad->setCompact(true);
    pad->okButton()->hide();  // the amount counts as it is typed
    return pad;
}

void PayEntryPanel::setTendered(const QString& text) {
    m_tendered->setText(text);
}

// Transfer, cheque and other modes fall through to the large amount due. The dialog calls this at
// each refresh, also from its poll timer, so the keypads' texts are left alone.
void PayEntryPanel::setState(const selling::PayFigures& f, const std::string& mode, bool locked) {
    const bool mixed = mode == selling::kMixed;
    const bool cash = mode == selling::kCash;
    m_cardColumn->setVisible(mixed);
    m_cashColumn->setVisible(cash);
    m_dueHint->setVisible(!mixed && !cash);
    m_dueHint->setText(f.amountDueText);
    for (std::size_t i = 0; i < m_quick.size(); ++i) {
        // With three texts, buttons 0 to 2 are shown; 3 and 4 are hidden and keep their old text,
        // which arrangeQuick() skips.
        const bool shown = i < static_cast<std::size_t>(f.quickTenderTexts.size());
        m_quick[i]->setVisible(shown);
        if (shown)
            m_quick[i]->setText(ui::leftToRightRun(f.quickTenderTexts[static_cast<qsizetype>(i)]));
        m_quick[i]->setEnabled(!locked);
    }
    // Comes after the loop because the width hints depend on the new texts.
    arrangeQuick();
    m_tendered->setEnabled(!locked);
    m_cardPart->setEnabled(!locked);
}

void PayEntryPanel::arrangeQuick() {
    std::vector<QPushButton*> shown;
    int widest = 0;
    for (QPushButton* button : m_quick) {
        m_quickGrid->removeWidget(button);
        // isHidden() tells whether the button itself was hidden. isVisible() would also be false
        // while the dialog or the cash column is not on screen, and the grid would stay empty.
        if (button->isHidden()) continue;
        shown.push_back(button);
        widest = std::max(widest, button->sizeHint().width());
    }
    // std::clamp() below needs an upper bound no lower than 1, so an empty list must stop here.
    if (shown.empty()) return;
    const int count = static_cast<int>(shown.size());
    const int spacing = m_quickGrid->horizontalSpacing();
    // n buttons need n widths and n - 1 gaps, so one gap is added to both sides of the division.
    // With a gap of 5 and a widest button of 100, 425 / 105 gives 4. A button wider than the panel
    // still gets a row, through the lower bound of 1.
    const int fit = std::clamp((kPanelWidth + spacing) / (widest + spacing), 1, count);
    // Rows as even as they can be: five amounts that do not fit on one row
    // go three and two, not four and one.
    const int rows = (count + fit - 1) / fit;
    // Both divisions round up: five amounts with room for four give (5 + 3) / 4 = 2 rows and (5 +
    // 1) / 2 = 3 per row, so index 3 starts the second row. The result never exceeds what fits.
    const int perRow = (count + rows - 1) / rows;
    for (int i = 0; i < count; ++i) m_quickGrid->addWidget(shown[i], i / perRow, i % perRow);
}

// Only the captions are translated here; the amounts arrive as finished text with setState().
void PayEntryPanel::retranslate() {
    m_tenderedLabel->setText(i18n::t(QStringLiteral("pay.tendered")));
    m_cardPartLabel->setText(i18n::t(QStringLiteral("pay.card_part")));
}

void PayEntryPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
