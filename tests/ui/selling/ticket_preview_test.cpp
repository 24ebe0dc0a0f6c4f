// The ticket on screen under each interface: the ticket keeps the store's
// language and reads left to right, the overlay around it follows the
// interface, and it fits the smallest window.

#include <QApplication>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "screenshot.h"
#include "selling/sale_ticket.h"
#include "ticket_samples.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/kit/ticket_paper.h"
#include "ui/selling/ticket_preview.h"

TEST(TicketPreview, AnAlgerianTicketStaysFrenchUnderEveryInterface) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
    const QByteArray job = selling::buildSaleTicket(test::algerianSale());
    for (const char* lang : {"ar", "fr"}) {
        SCOPED_TRACE(lang);
        ui::applyLanguage(QString::fromLatin1(lang));
        QWidget window;
        window.resize(theme::kSmallestWidth, theme::kSmallestHeight);
        window.show();
        TicketPreview preview(QStringLiteral("A-000007"), job, 48, &window);
        preview.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(preview.layoutDirection(), std::string(lang) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(preview.paper()->layoutDirection(), Qt::LeftToRight);
        EXPECT_TRUE(preview.title().startsWith(i18n::t(QStringLiteral("sale.ticket"))));
        EXPECT_TRUE(preview.title().contains(QStringLiteral("A-000007")));
        const QString paper = preview.paper()->text();
        EXPECT_TRUE(paper.contains(QStringLiteral("TICKET DE CAISSE")));
        EXPECT_TRUE(paper.contains(QStringLiteral("Droit de timbre")));
        // Taller than the smallest window: it is cut to the window and scrolls.
        EXPECT_LE(preview.height(), theme::kSmallestHeight);
        EXPECT_GT(preview.paper()->verticalScrollBar()->maximum(), 0);
        test::screenshot(preview, QStringLiteral("ticket_preview_dz_%1_1024x640").arg(QLatin1String(lang)));
    }
    ui::applyLanguage(QStringLiteral("es"));
}
