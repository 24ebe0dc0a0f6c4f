#pragma once
// The selling page: the search box a barcode scanner types into, the result
// grid, and the ticket. Enter looks the text up as a code in the local
// catalogue, then (online) in the server's catalogue, where an IMEI or serial
// number finds its unit; touching a tile adds it. Only the latest search may
// change the grid or the notice.
//
// Charge opens the pay dialog on a copy of the cart; a sale charged empties
// the cart and opens the done view. Both dialogs belong to the page, so they
// survive moving to another view of the till and back.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "base/json.h"
#include "selling/cart.h"
#include "selling/charge.h"
#include "engine/card_step.h"

class DoneView;
class Engine;
class PayDialog;
class PictureCache;
class TerminalBanner;
class QLabel;
class QNetworkAccessManager;
class QLineEdit;
class QPushButton;
class QTimer;
class SerialDialog;
namespace update {
class UpdateFlags;
}
class TicketPanel;

class SellingPage : public QWidget {
    Q_OBJECT
public:
    explicit SellingPage(Engine& engine, QWidget* parent = nullptr);

    // While the pay dialog is open nothing is added to the cart.
    void setPayDialogOpen(bool open);
    bool payDialogOpen() const { return m_payOpen; }
    // Charging is also allowed by the page's owner (no update being
    // installed); the page itself refuses it while a pending charge or an
    // unanswered card terminal attempt exists.
    void setChargeAllowed(bool allowed);
    // The window's update flags: the page says when a sale is open (lines in
    // the cart or the pay dialog open), and while an update is being
    // installed it adds nothing and refuses Charge.
    void setUpdateFlags(update::UpdateFlags* flags);
    // Empties the cart (after a sale) or puts lines back (a sale that was not made).
    void setCart(selling::Cart cart);
    void setNotice(const QString& text);
    // The application's one network manager, through which the tiles fetch
    // the articles' pictures. Without it tiles show the title's letters.
    void setPictureNetwork(QNetworkAccessManager* network);

    // What the page shows, and whether a search is running.
    QString noticeText() const;
    const std::vector<Json>& results() const { return m_results; }
    bool searching() const { return m_running > 0; }
    // No refresh of the grid after a scan is still to come.
    bool gridSettled() const { return m_gridChecksDue == 0; }

signals:
    // Charge pressed with lines in the cart: the cart to pay.
    void chargeRequested(const selling::Cart& cart);

protected:
    void changeEvent(QEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Running;
    static QCoro::Task<void> enter(QPointer<SellingPage> self, QString text, int sequence);
    static QCoro::Task<void> touch(QPointer<SellingPage> self, Json item,
                                   QPointer<QPushButton> tile);
    // `tile`, when the article came from one, shows that it is at work meanwhile.
    static QCoro::Task<void> refreshAndAdd(QPointer<SellingPage> self, Json item,
                                           QPointer<QPushButton> tile = {});
    static QCoro::Task<void> findUnit(QPointer<SellingPage> self, Json item, QString serial,
                                      QPointer<SerialDialog> dialog);

    void runSearch();
    // Empties the search box after a scan; the grid follows the repaint.
    void clearAfterScan();
    // New results in the grid: a refresh after a scan still to come gives way to them.
    void showResults(std::vector<Json> results);
    // The same results drawn again (pictures on or off, another language):
    // not new ones, so a refresh after a scan still comes.
    void drawTiles();
    void add(const Json& item, const std::optional<selling::SerialUnit>& unit);
    void openSerialDialog(const Json& item);
    void keepScannerFocus();
    void retranslate();
    bool canAskServer() const;
    // The tile's picture when online and the article has one (fetched once
    // and kept), else the first two letters of its title.
    void showTilePicture(QPushButton* tile, const Json& item);
    // As many tile columns as the width takes.
    void reflowTiles();
    void openPayDialog(const selling::Cart& cart);
    void openDoneView(const selling::ChargeResult& result);
    void refreshCharge();
    void takeOutcome();

    Engine& m_engine;
    bool m_payOpen = false;
    update::UpdateFlags* m_updateFlags = nullptr;
    void reportSaleOpen();
    int m_sequence = 0;  // of the latest Enter search
    int m_running = 0;
    int m_gridFills = 0;  // how many times the grid was filled
    int m_gridChecksDue = 0;  // refreshes after a scan posted or timed, not yet handled
    bool m_clearingAfterScan = false;
    // Set after a scan until the window's next repaint: the grid fills then.
    std::optional<int> m_gridAfterPaint;
    std::vector<Json> m_results;
    const void* m_shownCatalog = nullptr;  // the index the grid was filled from
    QLineEdit* m_search;
    QLabel* m_notice;
    QWidget* m_grid;
    std::vector<QPushButton*> m_tiles;
    PictureCache* m_pictures;  // by address, while the page lives; failed ones keep their letters
    bool m_shownOnline = false;
    int m_columns = 0;
    TicketPanel* m_ticket;
    QTimer* m_focusTimer;
    bool m_ownerAllows = true;
    bool m_takingOutcome = false;
    QPointer<PayDialog> m_payDialog;
    QPointer<DoneView> m_doneView;
    std::optional<selling::ChargeResult> m_doneNext;  // shown once the pay dialog has closed
    TerminalBanner* m_terminalBanner;
};
